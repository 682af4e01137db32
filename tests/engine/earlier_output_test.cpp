/*
 * Tests how the engine clears and checks a database's earlier output folder, building real
 * folders, files and links in a scratch directory. ClearEarlierOutput deletes only files the
 * program writes, and keeps links, their targets, the user's files and the owner and lock files.
 * WriteFinishedMarker and ReadFinishedMarker round-trip a line-based marker and reject anything
 * malformed or linked. ListFinishedOutputs records each output file's size so that MissingOutput
 * can later verify it. OutputOptionsKey must change with every setting that alters output and with
 * nothing else.
 */
#include "engine/earlier_output.h"

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "engine/finished_marker.h"
#include "engine/output_folders.h"
#include "sys/folder_lock.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::ScratchDir;
using testing_support::WriteFileBytes;

// Returns every path below root, relative to it; the iterator does not descend into directory
// links, so a linked folder appears as one entry and its target's files never appear.
std::set<std::string> EntriesBelow(const std::string& root) {
  std::set<std::string> entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it)
    entries.insert(it->path().lexically_relative(root).string());
  return entries;
}

TEST(EarlierOutput, RemovesOnlyWhatTheProgramWritesAndNeverFollowsALink) {
  ScratchDir dir;
  const std::string db = dir / "out/mail.nsf/";
  fs::create_directories(db + "Inbox");
  fs::create_directories(db + "Projects/2024");
  fs::create_directories(dir / "outside/deep");
  WriteFileBytes(dir / "outside/deep/mail.eml", "theirs");
  WriteFileBytes(db + "Inbox/MboxFile.mbx", "x");
  WriteFileBytes(db + "Inbox/MboxFile.mbx.partial", "x");
  WriteFileBytes(db + "Projects/2024/doc1.ics", "x");
  WriteFileBytes(db + "Projects/2024/notes.odt", "the user's");
  WriteFileBytes(db + engine::kFinishedMarkerName, "x");
  // A directory link and a file link both point outside the output folder; removing through either
  // would destroy the outside file checked at the end.
  fs::create_directory_symlink(dir / "outside", db + "Inbox/away");
  fs::create_symlink(dir / "outside/deep/mail.eml", db + "Inbox/link.eml");
  // The lock is held while clearing, and its file must survive the clear.
  sys::FolderLock lock(db);
  ASSERT_TRUE(lock.Acquired());
  ASSERT_TRUE(engine::WriteFolderOwner(db, {"85257A3B:00512E1F", "/mail/mail.nsf"}));

  const engine::ClearedOutput cleared = engine::ClearEarlierOutput(db);

  // The four removed files are the mailbox, its partial copy, the calendar file and the finished
  // marker; the user's notes and both links stay.
  EXPECT_EQ(cleared.FilesRemoved, 4u);
  EXPECT_EQ(EntriesBelow(db),
            (std::set<std::string>{".pellitrane-owner", ".pellitrane.lock", "Inbox", "Inbox/away",
                                   "Inbox/link.eml", "Projects", "Projects/2024",
                                   "Projects/2024/notes.odt"}));
  EXPECT_EQ(cleared.Left.size(), 3u);
  EXPECT_EQ(ReadFileBytes(dir / "outside/deep/mail.eml"), "theirs");
}

TEST(EarlierOutput, AFolderThatIsALinkIsLeftAlone) {
  ScratchDir dir;
  fs::create_directories(dir / "elsewhere");
  fs::create_directories(dir / "out");
  WriteFileBytes(dir / "elsewhere/1.eml", "theirs");
  // The database folder is itself a link, so nothing is removed, the folder path is reported in
  // Left, and the linked folder's file is kept.
  fs::create_directory_symlink(dir / "elsewhere", dir / "out/mail.nsf");
  const engine::ClearedOutput cleared = engine::ClearEarlierOutput(dir / "out/mail.nsf/");
  EXPECT_EQ(cleared.FilesRemoved, 0u);
  EXPECT_EQ(cleared.Left, std::vector<std::string>{dir / "out/mail.nsf/"});
  EXPECT_TRUE(fs::exists(dir / "elsewhere/1.eml"));
}

TEST(FinishedMarker, ReadsBackWhatWasWrittenAndNothingElse) {
  ScratchDir dir;
  const std::string folder = dir / "";
  EXPECT_FALSE(engine::ReadFinishedMarker(folder));
  ASSERT_TRUE(engine::WriteFinishedMarker(folder, {"/mail/ann (1).nsf", "00ff"}));
  const auto marker = engine::ReadFinishedMarker(folder);
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->Database, "/mail/ann (1).nsf");
  EXPECT_EQ(marker->Options, "00ff");
  // A successful write leaves no partial file next to the marker.
  EXPECT_FALSE(fs::exists(folder + engine::kFinishedMarkerName + std::string(".partial")));
  // A path that would break the marker's lines is refused.
  EXPECT_FALSE(engine::WriteFinishedMarker(folder, {"/mail/a\nOptions: 1", "00ff"}));

  // An empty file, one without the header line and one without the Options line are each rejected.
  for (const char* text :
       {"", "Database: /a.nsf\nOptions: 1\n", "Pellitrane finished-marker 1\nDatabase: /a.nsf\n"}) {
    WriteFileBytes(folder + engine::kFinishedMarkerName, text);
    EXPECT_FALSE(engine::ReadFinishedMarker(folder)) << text;
  }
  // A link is never read as a marker.
  fs::remove(folder + engine::kFinishedMarkerName);
  fs::create_directories(dir / "other");
  ASSERT_TRUE(engine::WriteFinishedMarker(dir / "other/", {"/a.nsf", "1"}));
  // The link targets a valid marker written in another folder, yet reading through it still fails.
  fs::create_symlink(dir / "other/" + engine::kFinishedMarkerName,
                     folder + engine::kFinishedMarkerName);
  EXPECT_FALSE(engine::ReadFinishedMarker(folder));
}

TEST(FinishedMarker, ListsEachOutputWithItsSizeAndTrustsOnlyWhatIsStillThere) {
  ScratchDir dir;
  const std::string db = dir / "out/mail.nsf/";
  fs::create_directories(db + "Inbox");
  fs::create_directories(db + "Projects/2024");
  WriteFileBytes(db + "Inbox/MboxFile.mbx", "12345");
  WriteFileBytes(db + "Projects/2024/doc1.eml", "ab");
  WriteFileBytes(db + "Projects/2024/doc2.eml.partial", "cut");
  WriteFileBytes(db + "Projects/2024/notes.odt", "the user's");
  WriteFileBytes(dir / "outside.eml", "theirs");
  fs::create_symlink(dir / "outside.eml", db + "Inbox/link.eml");
  ASSERT_TRUE(engine::WriteFolderOwner(db, {"85257A3B:00512E1F", "/mail/mail.nsf"}));
  { sys::FolderLock lock(db); }

  const std::vector<engine::FinishedOutput> outputs = engine::ListFinishedOutputs(db);
  // Only regular files the program writes are listed, with their byte sizes; the partial file, the
  // user's .odt, the link and the owner record are left out.
  EXPECT_EQ(outputs, (std::vector<engine::FinishedOutput>{{"Inbox/MboxFile.mbx", 5},
                                                          {"Projects/2024/doc1.eml", 2}}));
  ASSERT_TRUE(engine::WriteFinishedMarker(db, {"/mail/mail.nsf", "00ff", outputs}));
  const auto marker = engine::ReadFinishedMarker(db);
  ASSERT_TRUE(marker);
  ASSERT_TRUE(marker->Outputs);
  EXPECT_EQ(*marker->Outputs, outputs);
  // An empty string means every listed file is present with its recorded size.
  EXPECT_EQ(engine::MissingOutput(db, *marker), "");

  const struct {
    const char* name;
    void (*damage)(const std::string& db);
    const char* missing;
  } cases[] = {
      {"cut", [](const std::string& db) { fs::resize_file(db + "Inbox/MboxFile.mbx", 0); },
       "Inbox/MboxFile.mbx has 0 bytes instead of 5"},
      {"gone", [](const std::string& db) { fs::remove(db + "Projects/2024/doc1.eml"); },
       "Projects/2024/doc1.eml is missing"},
      {"a link in its place",
       [](const std::string& db) {
         fs::remove(db + "Projects/2024/doc1.eml");
         // The link points to a 5-byte file where 2 bytes are expected, yet the message reports
         // the file as missing rather than as the wrong size, so links are never followed when
         // checking.
         fs::create_symlink(db + "Inbox/MboxFile.mbx", db + "Projects/2024/doc1.eml");
       },
       "Projects/2024/doc1.eml is missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir copy;
    // Each damage runs on a fresh copy, so cases never see each other's damage; copy_symlinks
    // copies link.eml as a link rather than as its target's contents.
    fs::copy(db, copy / "db", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    c.damage(copy / "db/");
    EXPECT_EQ(engine::MissingOutput(copy / "db/", *marker), c.missing);
  }

  // An older marker without the list names its database but proves nothing.
  WriteFileBytes(db + engine::kFinishedMarkerName,
                 "Pellitrane finished-marker 1\nDatabase: /mail/mail.nsf\nOptions: 00ff\n");
  const auto old = engine::ReadFinishedMarker(db);
  ASSERT_TRUE(old);
  EXPECT_EQ(old->Database, "/mail/mail.nsf");
  // A version 1 marker parses, but with no output list it cannot prove that the folder is
  // complete.
  EXPECT_FALSE(old->Outputs);
  EXPECT_EQ(engine::MissingOutput(db, *old), "the marker lists no output files");
  // A cut line makes the whole marker untrusted.
  for (const char* line : {"Output: 5\n", "Output: x Inbox/MboxFile.mbx\n", "Output: 5 \n"}) {
    WriteFileBytes(
        db + engine::kFinishedMarkerName,
        std::string("Pellitrane finished-marker 2\nDatabase: /m.nsf\nOptions: 1\n") + line);
    EXPECT_FALSE(engine::ReadFinishedMarker(db)) << line;
  }
  // An output name containing a newline is refused, just as a database path with one is.
  EXPECT_FALSE(engine::WriteFinishedMarker(db, {"/m.nsf", "1", {{{"a\nb.eml", 1}}}}));
}

TEST(FinishedMarker, EveryOutputOptionChangesTheKey) {
  const app::ConversionSettings base;
  // The key is 16 characters long, and repeated calls on equal settings give the same key.
  const std::string key = engine::OutputOptionsKey(base);
  EXPECT_EQ(key.size(), 16u);
  EXPECT_EQ(engine::OutputOptionsKey(base), key);
  // Each change starts from default settings; some, such as the CSV map or the pattern index, are
  // paired with the switch that makes a writer use them, so their key differs from the switch
  // alone.
  const std::vector<void (*)(app::ConversionSettings&)> changes = {
      [](app::ConversionSettings& s) {
        s.DateRanges.push_back({{1.0}, {2.0}});
      },
      [](app::ConversionSettings& s) { s.TranslateAddresses = 1; },
      [](app::ConversionSettings& s) {
        s.TranslateAddresses = 1;
        s.CsvAddressMap["Ann"] = "ann@example.com";
      },
      [](app::ConversionSettings& s) { s.TranslateAddresses = s.UseSmtpPattern = 1; },
      [](app::ConversionSettings& s) {
        s.TranslateAddresses = s.UseSmtpPattern = 1;
        s.SmtpPatternIndex = 3;
      },
      [](app::ConversionSettings& s) {
        s.TranslateAddresses = s.UseSmtpPattern = 1;
        s.SmtpDomain = "example.com";
      },
      [](app::ConversionSettings& s) {
        s.FolderMappingEnabled = 1;
        s.FolderNameMap["Inbox"] = "Received";
      },
      [](app::ConversionSettings& s) { s.ExportAllView = 0; },
      [](app::ConversionSettings& s) { s.RemoveEncryption = 1; },
      [](app::ConversionSettings& s) { s.SaveDocLink = 1; },
      [](app::ConversionSettings& s) { s.SaveInternetHeader = 1; },
      [](app::ConversionSettings& s) { s.MboxMode = 0; },
      [](app::ConversionSettings& s) { s.OutputLayout = app::OutputLayout::Classic; },
      [](app::ConversionSettings& s) { s.AnsiCodePage = sys::CodePage("ISO-8859-1"); },
      [](app::ConversionSettings& s) { s.VcardVersion = 4; },
      [](app::ConversionSettings& s) { s.CombineFiles = true; },
      [](app::ConversionSettings& s) { s.MailDestination = app::MailDestinationKind::Maildir; },
      [](app::ConversionSettings& s) { s.Tree = app::OutputTree::Thunderbird; },
  };
  std::set<std::string> keys = {key};
  for (auto change : changes) {
    app::ConversionSettings settings;
    change(settings);
    keys.insert(engine::OutputOptionsKey(settings));
  }
  // One distinct key per change plus the base key means no two changes collide.
  EXPECT_EQ(keys.size(), changes.size() + 1);
  // Resuming is not an output option, and values no writer uses change
  // nothing.
  const std::vector<void (*)(app::ConversionSettings&)> unused = {
      [](app::ConversionSettings& s) { s.SkipFinishedDatabases = true; },
      [](app::ConversionSettings& s) { s.SmtpPatternIndex = 3; },
      [](app::ConversionSettings& s) { s.CsvAddressMap["Ann"] = "ann@example.com"; },
      [](app::ConversionSettings& s) { s.FolderNameMap["Inbox"] = "Received"; },
      [](app::ConversionSettings& s) {
        // Turning folder mapping on with only an empty mapped name leaves the key unchanged.
        s.FolderMappingEnabled = 1;
        s.FolderNameMap["Inbox"] = "";
      },
  };
  for (auto change : unused) {
    app::ConversionSettings settings;
    change(settings);
    EXPECT_EQ(engine::OutputOptionsKey(settings), key);
  }
}

}  // namespace
