#include "engine/earlier_output.h"

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "engine/finished_marker.h"
#include "sys/folder_lock.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::ScratchDir;
using testing_support::WriteFileBytes;

std::set<std::string> EntriesBelow(const std::string& root) {
  std::set<std::string> entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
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
  fs::create_directory_symlink(dir / "outside", db + "Inbox/away");
  fs::create_symlink(dir / "outside/deep/mail.eml", db + "Inbox/link.eml");
  sys::FolderLock lock(db);
  ASSERT_TRUE(lock.Acquired());

  const engine::ClearedOutput cleared = engine::ClearEarlierOutput(db);

  EXPECT_EQ(cleared.FilesRemoved, 4u);
  EXPECT_EQ(EntriesBelow(db), (std::set<std::string>{".pellitrane.lock", "Inbox", "Inbox/away",
                                                     "Inbox/link.eml", "Projects",
                                                     "Projects/2024", "Projects/2024/notes.odt"}));
  EXPECT_EQ(cleared.Left.size(), 3u);
  EXPECT_EQ(ReadFileBytes(dir / "outside/deep/mail.eml"), "theirs");
}

TEST(EarlierOutput, AFolderThatIsALinkIsLeftAlone) {
  ScratchDir dir;
  fs::create_directories(dir / "elsewhere");
  fs::create_directories(dir / "out");
  WriteFileBytes(dir / "elsewhere/1.eml", "theirs");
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
  EXPECT_FALSE(fs::exists(folder + engine::kFinishedMarkerName + std::string(".partial")));
  // A path that would break the marker's lines is refused.
  EXPECT_FALSE(engine::WriteFinishedMarker(folder, {"/mail/a\nOptions: 1", "00ff"}));

  for (const char* text : {"", "Database: /a.nsf\nOptions: 1\n",
                           "Pellitrane finished-marker 1\nDatabase: /a.nsf\n"}) {
    WriteFileBytes(folder + engine::kFinishedMarkerName, text);
    EXPECT_FALSE(engine::ReadFinishedMarker(folder)) << text;
  }
  // A link is never read as a marker.
  fs::remove(folder + engine::kFinishedMarkerName);
  fs::create_directories(dir / "other");
  ASSERT_TRUE(engine::WriteFinishedMarker(dir / "other/", {"/a.nsf", "1"}));
  fs::create_symlink(dir / "other/" + engine::kFinishedMarkerName,
                     folder + engine::kFinishedMarkerName);
  EXPECT_FALSE(engine::ReadFinishedMarker(folder));
}

TEST(FinishedMarker, EveryOutputOptionChangesTheKey) {
  const app::ConversionSettings base;
  const std::string key = engine::OutputOptionsKey(base);
  EXPECT_EQ(key.size(), 16u);
  EXPECT_EQ(engine::OutputOptionsKey(base), key);
  const std::vector<void (*)(app::ConversionSettings&)> changes = {
      [](app::ConversionSettings& s) { s.DateRanges.push_back({{1.0}, {2.0}}); },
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
  };
  std::set<std::string> keys = {key};
  for (auto change : changes) {
    app::ConversionSettings settings;
    change(settings);
    keys.insert(engine::OutputOptionsKey(settings));
  }
  EXPECT_EQ(keys.size(), changes.size() + 1);
  // Resuming is not an output option, and values no writer uses change
  // nothing.
  const std::vector<void (*)(app::ConversionSettings&)> unused = {
      [](app::ConversionSettings& s) { s.SkipFinishedDatabases = true; },
      [](app::ConversionSettings& s) { s.SmtpPatternIndex = 3; },
      [](app::ConversionSettings& s) { s.CsvAddressMap["Ann"] = "ann@example.com"; },
      [](app::ConversionSettings& s) { s.FolderNameMap["Inbox"] = "Received"; },
      [](app::ConversionSettings& s) {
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
