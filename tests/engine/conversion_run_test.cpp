/*
 * Runs whole extract-all conversions through engine::JobRunner over stores built from JSON by
 * MakeStore. A FakeConverter records every document it is handed instead of writing real output.
 * The fixture points the log folder at a scratch directory, creates out/, and wires recorders for
 * progress, events and prompts into each JobHost. Convert starts a run and waits for it;
 * ConvertLogged also opens the run log and returns its text with the scratch path masked.
 * Converter subclasses inject failing writes, unfinished MBOX files or a stop, to check counts,
 * locks, owner and finished markers, and resuming.
 */
#include "engine/job_runner.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "sys/folder_lock.h"
#include "sys/utf16.h"
#include "tests/engine/fake_converter.h"
#include "tests/support/log_text.h"
#include "tests/support/recorders.h"
#include "tests/support/store_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ConvertedDocument;
using testing_support::FakeConverter;
using testing_support::ScratchDir;

// The folder names test cleanup of names that cannot be used as paths. "a/b" and "a:b" both become
// "a b" and "a b (2)", ".." becomes "_", and the newline becomes a space. The second ($Inbox) is
// not a folder and adds no second Inbox. The null entry, the Strange form and the unopenable "bad"
// document each exercise a different path in the Inbox.
const char* kMailDatabase = R"json({
  "title": "Mail of Ann Lee",
  "documents": [
    {"key": "m1", "form": "Memo", "items": {"Subject": "A"}},
    {"key": "m2", "form": "Reply", "items": {"Subject": "B"}},
    {"key": "t1", "form": "Task", "items": {"Subject": "T"}},
    {"key": "c1", "form": "Appointment", "items": {"Subject": "Meet"}},
    {"key": "p1", "form": "Person", "items": {"FirstName": "Ann"}},
    {"key": "g1", "form": "Group", "items": {"ListName": "Team"}},
    {"key": "x1", "form": "Strange"},
    {"key": "bad", "form": "Memo", "fault": "open"}
  ],
  "views": [
    {"name": "($Inbox)", "folder": true,
     "entries": ["m1", {"document": "m2", "unread": true}, "x1", "bad", null]},
    {"name": "($Sent)", "entries": ["m2"]},
    {"name": "($Inbox)", "folder": false, "entries": ["m1"]},
    {"name": "Projects\\2024", "folder": true, "entries": ["t1"]},
    {"name": "Projects", "folder": true},
    {"name": "($All)", "entries": ["m1", "m2"]},
    {"name": "($Alarms)", "folder": true, "entries": ["c1"]},
    {"name": "($Meetings)", "entries": ["c1"]},
    {"name": "My Contacts", "entries": ["p1", "g1"]},
    {"name": "Other View", "entries": ["m1"]},
    {"name": "a/b", "folder": true, "entries": ["m1"]},
    {"name": "a:b", "folder": true, "entries": ["m2"]},
    {"name": "..", "folder": true, "entries": ["m1"]},
    {"name": "line\nbreak", "folder": true, "entries": ["m1"]},
    {"name": "%LONG%", "folder": true, "entries": ["m1"]}
  ]
})json";

// Two mails in the Inbox.
const char* kTwoMemos = R"json({
  "documents": [{"key": "a", "form": "Memo"}, {"key": "b", "form": "Memo"}],
  "views": [{"name": "($Inbox)", "folder": true, "entries": ["a", "b"]}]
})json";

// The mail database with a folder name longer than a file name may be.
std::string MailDatabase() {
  // "%LONG%" is 6 characters, so it is replaced whole by 300 'x', which the run must cut to 255.
  std::string text = kMailDatabase;
  text.replace(text.find("%LONG%"), 6, std::string(300, 'x'));
  return text;
}

// Every file below `root`, as paths relative to it.
std::set<std::string> FilesBelow(const std::string& root) {
  // Holds only regular files, so the marker, owner and lock files show up while empty directories
  // do not.
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).string());
  return files;
}

class ConversionRunTest : public ::testing::Test {
 protected:
  // Each test logs into its own scratch folder and converts into out/ below it.
  void SetUp() override {
    app.LogFolder = dir.Path();
    fs::create_directory(dir / "out");
  }

  // Converts the given stores, as "Export" in the main window does;
  // `converter` stands for the writers (by default one that always works).
  void Convert(const std::vector<std::string>& stores,
               std::unique_ptr<FakeConverter> converter = nullptr) {
    // By default documents land in the fixture's `converted`, so tests can read them after the
    // run.
    if (!converter) converter = std::make_unique<FakeConverter>(converted);
    engine::JobRunner runner(app, std::move(converter));
    // A failed ASSERT here returns only from this helper; Wait blocks until the run's work is
    // done, so results can be read afterwards.
    ASSERT_TRUE(runner.StartExtractAll(Files(stores), Host()));
    runner.Wait();
  }

  // The same with the run log open; returns the log, the scratch folder
  // masked as <dir>.
  std::string ConvertLogged(const std::vector<std::string>& stores,
                            std::unique_ptr<FakeConverter> converter = nullptr) {
    // The log is opened before the run and the file is closed after it, so its whole text is on
    // disk before it is read back.
    engine::RunLog log(app);
    EXPECT_TRUE(log.OpenRunLog());
    Convert(stores, std::move(converter));
    app.LogFile.Close();
    return testing_support::MaskedLogText(app.LogFilePath, dir.Path());
  }

  std::vector<engine::NsfFileEntry> Files(const std::vector<std::string>& stores) {
    std::vector<engine::NsfFileEntry> files;
    // Every store gets the same output root, dir/out/, with a trailing slash.
    for (const auto& store : stores) files.push_back({store, "", 1, dir / "out/"});
    return files;
  }

  // The host points at fixture members, which outlive every runner made within one test.
  engine::JobHost Host() {
    engine::JobHost host;
    host.Progress = &target;
    host.Events = &events;
    host.Prompter = &prompter;
    return host;
  }

  ScratchDir dir;
  app::CLotusNotesApp app;
  std::vector<ConvertedDocument> converted;
  testing_support::RecordingTarget target;
  testing_support::RecordingSink events;
  testing_support::ScriptedPrompter prompter;
};

// The set is compared exactly, so any extra or missing file fails. ($Sent) becomes Sent Items, and
// Projects\2024 nests under Projects.
TEST_F(ConversionRunTest, ExportsEveryCataloguedFolderIntoItsOwnDirectory) {
  std::string store = testing_support::MakeStore(dir, "ann.nsf", MailDatabase());
  Convert({store});

  std::set<std::string> expected = {
      "ann.nsf/Inbox/MboxFile.mbx",
      "ann.nsf/Sent Items/MboxFile.mbx",
      "ann.nsf/Projects/2024/MboxFile.mbx",
      "ann.nsf/Projects/MboxFile.mbx",
      "ann.nsf/($All)/MboxFile.mbx",
      "ann.nsf/Calendar/MboxFile.mbx",
      "ann.nsf/Calendar/doc23100.ics",
      "ann.nsf/My Contacts/MboxFile.mbx",
      "ann.nsf/My Contacts/doc23140.vcf",
      "ann.nsf/My Contacts/doc23181.txt",
      "ann.nsf/a b/MboxFile.mbx",
      "ann.nsf/a b (2)/MboxFile.mbx",
      "ann.nsf/_/MboxFile.mbx",
      "ann.nsf/line break/MboxFile.mbx",
      "ann.nsf/" + std::string(255, 'x') + "/MboxFile.mbx",
      // The database's claim on its folder, and the lock of the run.
      "ann.nsf/.pellitrane-owner",
      "ann.nsf/.pellitrane.lock",
  };
  EXPECT_EQ(FilesBelow(dir / "out"), expected);

  // The Inbox: two mails written, the unread flag passed on, the unknown
  // form an error and the unopenable document a warning.
  std::vector<ConvertedDocument> inbox;
  std::copy_if(
      converted.begin(), converted.end(), std::back_inserter(inbox),
      [&](const ConvertedDocument& d) { return d.path.find("/Inbox/") != std::string::npos; });
  ASSERT_EQ(inbox.size(), 2u);
  EXPECT_EQ(inbox[0].is_read, 1);
  EXPECT_EQ(inbox[1].is_read, 0);
  EXPECT_TRUE(inbox[0].into_mbox);
  // Over the whole store, the Strange form gives the one error and the unopenable document the one
  // warning.
  EXPECT_EQ(app.TotalErrors, 1u);
  EXPECT_EQ(app.TotalWarnings, 1u);
  // After Wait no task is marked running, and the prompter has shown only the completion message.
  EXPECT_EQ(app.TaskRunning.load(), 0);
  EXPECT_EQ(prompter.messages,
            std::vector<std::string>{"Conversion from NSF to MBOX file Completed."});
}

// "old" lies one second before the range starts, and "new" lies inside it.
TEST_F(ConversionRunTest, DocumentsOutsideTheDateRangesAreLoggedButNotWritten) {
  std::string store = testing_support::MakeStore(dir, "dated.nsf", R"json({
    "documents": [
      {"key": "old", "form": "Memo", "created": "2010-12-31T23:59:59+00:00"},
      {"key": "new", "form": "Memo", "created": "2011-03-08T00:00:00+00:00"}
    ],
    "views": [{"name": "($Inbox)", "folder": true, "entries": ["old", "new"]}]
  })json");
  app.Settings.DateRanges = {
      {app::OleDateTime::FromParts(2011, 1, 1), app::OleDateTime::FromParts(2011, 12, 31)}};
  const std::string text = ConvertLogged({store});
  ASSERT_EQ(converted.size(), 1u);
  // 0x8FA is 2298, the ID the log gives the first document, so the one written is the document
  // with the ID four above it.
  EXPECT_EQ(converted[0].note_id, 0x8FAu + 4);
  EXPECT_NE(text.find("Item ID:\t2298\r\nItem Type:\tMemo\r\n"), std::string::npos);
  // Both documents are found but only one is dumped, and the skipped one is still logged by ID and
  // type.
  EXPECT_NE(text.find("2\t:items found\r\n\r\n1\t:items Dump\r\n"), std::string::npos);
}

TEST_F(ConversionRunTest, OnlyDocumentsThatReachedTheOutputCountAsDumped) {
  std::string store = testing_support::MakeStore(dir, "full.nsf", kTwoMemos);
  // The second document's writer fails, as on a full disk.
  class FailingConverter : public FakeConverter {
   public:
    using FakeConverter::FakeConverter;
    // Succeeds only on the first document; `&&` short-circuits, so `calls_` counts only the writes
    // the base accepted.
    bool Convert(engine::DocumentKind kind, const LNDocument& document, std::uint8_t is_read,
                 const engine::OutputNamer& name_output) override {
      return FakeConverter::Convert(kind, document, is_read, name_output) && ++calls_ == 1;
    }

   private:
    int calls_ = 0;
  };
  const std::string text = ConvertLogged({store}, std::make_unique<FailingConverter>(converted));
  // Two found but one dumped: a write that fails does not count as dumped.
  EXPECT_NE(text.find("2\t:items found\r\n\r\n1\t:items Dump\r\n"), std::string::npos);
}

// An MBOX file that could not be completed (not renamed, or not on disk
// whole) is logged and counted, so the database is not marked finished.
TEST_F(ConversionRunTest, AnMboxFileThatCannotBeCompletedIsAnError) {
  std::string store = testing_support::MakeStore(dir, "full.nsf", kTwoMemos);
  class UnfinishedMbox : public FakeConverter {
   public:
    using FakeConverter::FakeConverter;
    // Does the base work and then reports failure, as an MBOX file that could not be renamed or
    // finished would.
    bool EndFolder() override {
      FakeConverter::EndFolder();
      return false;
    }
  };
  const std::string text = ConvertLogged({store}, std::make_unique<UnfinishedMbox>(converted));
  EXPECT_NE(
      text.find(
          "ERROR:MBOX file could not be completed: <dir>/out/full.nsf/Inbox/MboxFile.mbx\r\n"),
      std::string::npos)
      << text;
  // The one error is what keeps the finished marker from being written.
  EXPECT_EQ(app.TotalErrors, 1u);
  EXPECT_FALSE(fs::exists(dir / "out/full.nsf/.pellitrane-finished"));
}

// out/one.nsf already holds earlier output and is locked by another run for the whole conversion.
TEST_F(ConversionRunTest, ADatabaseFolderAnotherRunHoldsIsLeftToItAndTheNextFolderTaken) {
  std::string first = testing_support::MakeStore(dir, "one.nsf", MailDatabase());
  std::string second = testing_support::MakeStore(dir, "two.nsf", MailDatabase());
  fs::create_directories(dir / "out/one.nsf");
  testing_support::WriteFileBytes(dir / "out/one.nsf/keep.txt", "earlier output");
  {
    // The lock is held until this block ends, so both stores are converted while it is taken.
    sys::FolderLock other_run(dir / "out/one.nsf/");
    ASSERT_TRUE(other_run.Acquired());
    Convert({first, second});
  }
  // The held folder is left as it was: its lock and the earlier file, with nothing added.
  EXPECT_EQ(FilesBelow(dir / "out/one.nsf"),
            (std::set<std::string>{".pellitrane.lock", "keep.txt"}));
  // one.nsf goes to the next free name, "one (2).nsf".
  EXPECT_TRUE(fs::exists(dir / "out/one (2).nsf/Inbox/MboxFile.mbx"));
  EXPECT_TRUE(fs::exists(dir / "out/two.nsf/Inbox/MboxFile.mbx"));
  // Each converted store adds one error for its Strange document.
  EXPECT_EQ(app.TotalErrors, 2u);  // the unknown form in each
  // The redirected database gets exactly as many documents as the other, so moving it lost
  // nothing.
  EXPECT_EQ(std::count_if(converted.begin(), converted.end(),
                          [](const ConvertedDocument& d) {
                            return d.path.find("/one (2).nsf/") != std::string::npos;
                          }),
            std::count_if(converted.begin(), converted.end(), [](const ConvertedDocument& d) {
              return d.path.find("/two.nsf/") != std::string::npos;
            }));
  // The lock file stays for the next run, never removed while held.
  EXPECT_TRUE(fs::is_regular_file(dir / "out/two.nsf/.pellitrane.lock"));
}

// A lock that cannot be taken refuses the database: nothing written, no
// marker, one error.
TEST_F(ConversionRunTest, ALockThatCannotBeTakenRefusesTheDatabase) {
  // Two lock paths that cannot be taken: a directory, and a symbolic link to a path that does not
  // exist.
  const struct {
    const char* name;
    bool directory;
  } cases[] = {{"a directory", true}, {"a dangling link", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    // Each case uses its own scratch folder and resets the shared counters and records, because
    // the fixture spans both cases.
    app.LogFolder = scratch.Path();
    app.TotalErrors = 0;
    events.rows.clear();
    converted.clear();
    std::string store = testing_support::MakeStore(scratch, "one.nsf", kTwoMemos);
    const std::string folder = scratch / "out/one.nsf/";
    fs::create_directories(folder);
    const std::string lock = folder + sys::FolderLock::kFileName;
    if (c.directory)
      fs::create_directory(lock);
    else
      fs::create_symlink(scratch / "nowhere", lock);
    std::vector<engine::NsfFileEntry> files{{store, "", 1, scratch / "out/"}};
    engine::JobRunner runner(app, std::make_unique<FakeConverter>(converted));
    ASSERT_TRUE(runner.StartExtractAll(files, Host()));
    runner.Wait();
    EXPECT_TRUE(converted.empty());
    EXPECT_EQ(app.TotalErrors, 1u);
    EXPECT_FALSE(fs::exists(folder + ".pellitrane-finished"));
    // The dangling link's target is never created, so the lock is not opened through the link.
    EXPECT_FALSE(fs::exists(scratch / "nowhere"));
    // The error names the lock path and the reason it was refused, and must be one of the event
    // rows.
    const std::string line = "ERROR: Folder path :\t the lock " + lock + " cannot be taken (" +
                             (c.directory ? "is a directory" : "is a symbolic link") +
                             "); the database is not converted";
    EXPECT_NE(std::find(events.rows.begin(), events.rows.end(), line), events.rows.end());
  }
}

// A store that opens but whose views give no folder is not converted.
TEST_F(ConversionRunTest, AStoreShowingNoFolderIsAnErrorAndNotFinished) {
  // The store opens, but its empty view list gives nothing to export.
  std::string store = testing_support::MakeStore(dir, "empty.nsf", R"json({
    "documents": [{"key": "a", "form": "Memo"}], "views": []})json");
  Convert({store});
  EXPECT_EQ(app.TotalErrors, 1u);
  EXPECT_FALSE(fs::exists(dir / "out/empty.nsf/.pellitrane-finished"));
  EXPECT_NE(std::find(events.rows.begin(), events.rows.end(),
                      "ERROR: " + store + " shows no folder or view to convert"),
            events.rows.end());
}

TEST_F(ConversionRunTest, ExcludeAllFolderLeavesOutTheAllView) {
  std::string store = testing_support::MakeStore(dir, "ann.nsf", MailDatabase());
  // With ExportAllView at 0, ($All) gets no folder while the other folders still do.
  app.Settings.ExportAllView = 0;
  Convert({store});
  EXPECT_FALSE(fs::exists(dir / "out/ann.nsf/($All)"));
  EXPECT_TRUE(fs::exists(dir / "out/ann.nsf/Inbox"));
}

TEST_F(ConversionRunTest, OneFileWhichIsNotAStoreDoesNotStopTheOthers) {
  std::string store = testing_support::MakeStore(dir, "ann.nsf", MailDatabase());
  testing_support::WriteFileBytes(dir / "notes.txt", "just text\n");
  // The text file is listed first; the run logs it, goes on, and converts the real store.
  Convert({dir / "notes.txt", store});
  EXPECT_TRUE(fs::exists(dir / "out/ann.nsf/Inbox/MboxFile.mbx"));
  EXPECT_EQ(app.TotalErrors, 2u);  // the file that is not a store, the unknown form
  auto it = std::find(events.rows.begin(), events.rows.end(),
                      dir / "notes.txt" + "\r\nERROR: Database cannot be Opened\r\n");
  EXPECT_NE(it, events.rows.end());
}

TEST_F(ConversionRunTest, StopDuringTheSecondDatabaseSkipsTheThird) {
  std::string first = testing_support::MakeStore(dir, "one.nsf", MailDatabase());
  std::string second = testing_support::MakeStore(dir, "two.nsf", MailDatabase());
  std::string third = testing_support::MakeStore(dir, "three.nsf", MailDatabase());
  // Stop while the second database's first folder is being exported.
  class StoppingConverter : public FakeConverter {
   public:
    // Keeps its own reference to the record so it can look at the document just added.
    StoppingConverter(std::vector<ConvertedDocument>& log, app::CLotusNotesApp& app)
        : FakeConverter(log), log_(log), app_(app) {}
    bool Convert(engine::DocumentKind kind, const LNDocument& document, std::uint8_t is_read,
                 const engine::OutputNamer& name_output) override {
      const bool written = FakeConverter::Convert(kind, document, is_read, name_output);
      // The base appended this document, so `back()` is it; the first document of two.nsf clears
      // ConversionActive.
      if (log_.back().path.find("/two.nsf/") != std::string::npos) {
        app_.ConversionActive = 0;
      }
      return written;
    }

   private:
    std::vector<ConvertedDocument>& log_;
    app::CLotusNotesApp& app_;
  };
  engine::JobRunner runner(app, std::make_unique<StoppingConverter>(converted, app));
  ASSERT_TRUE(runner.StartExtractAll(Files({first, second, third}), Host()));
  runner.Wait();

  EXPECT_TRUE(fs::exists(dir / "out/one.nsf/My Contacts"));
  // The second database stops after the document it was on.
  size_t in_second = std::count_if(converted.begin(), converted.end(), [](const auto& d) {
    return d.path.find("/two.nsf/") != std::string::npos;
  });
  // The run stops right after the document it was writing, so only one from two.nsf is recorded
  // and Sent Items is never made.
  EXPECT_EQ(in_second, 1u);
  EXPECT_FALSE(fs::exists(dir / "out/two.nsf/Sent Items"));
  // The third is never opened; the run still ends with its totals.
  EXPECT_EQ(std::count(events.rows.begin(), events.rows.end(), "Open Database: " + third), 0);
  EXPECT_NE(std::find(events.rows.begin(), events.rows.end(), "All Database's Extracted\r\n"),
            events.rows.end());
  // The run still ends with its totals and exactly one prompt.
  EXPECT_EQ(prompter.messages.size(), 1u);
}

// A document of a form the converter does not know is written as a mail,
// with a counted warning that names its form, in the standard layout when
// it has a subject or a body; otherwise it stays an error, and the classic
// layout keeps that error for every such form.
TEST_F(ConversionRunTest, DocumentsOfOtherFormsWithASubjectOrBodyAreMessagesInTheStandardLayout) {
  // A written document logs a warning naming its form, followed by its processing line; one that
  // is not written logs the error text below.
  const std::string kWarning =
      "Item Type:\tPhone Message\r\n"
      "WARNING:Form Phone Message is not a mail form; written as a message with its items\r\n\r\n"
      "Processing email: doc2298\r\n";
  const std::string kError =
      "Item Type:\tPhone Message\r\nERROR:Item Type not found.Entry cannot be dump in "
      "Database\r\n\r\n";
  struct Case {
    const char* what;
    app::OutputLayout layout;
    std::uint8_t mbox_mode;
    const char* items;
    bool written;
  };
  // A subject, a body alone, or a subject that cannot be read each lead to a write in the standard
  // layout. With none of them, or in the classic layout, the document is an error.
  const Case cases[] = {
      {"a subject", app::OutputLayout::Standard, 1, R"("Subject": "Call back", "Caller": "Bob")",
       true},
      {"a body alone, one file", app::OutputLayout::Standard, 0, R"("Body": {"richtext": ["Hi"]})",
       true},
      {"a subject that cannot be read", app::OutputLayout::Standard, 1,
       R"("Subject": {"raw": "AAEC", "type": 1282})", true},
      {"neither", app::OutputLayout::Standard, 1, R"("Caller": "Bob", "PhoneNumber": "12")", false},
      {"the classic layout", app::OutputLayout::Classic, 1,
       R"("Subject": "Call back", "Body": "Hi")", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The store has the same name in every case, so out/ is recreated to keep earlier output from
    // counting.
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
    converted.clear();
    events.rows.clear();
    app.Settings.OutputLayout = c.layout;
    app.Settings.MboxMode = c.mbox_mode;
    const std::string store = testing_support::MakeStore(dir, "forms.nsf",
                                                         std::string(R"json({
      "documents": [{"key": "o", "form": "Phone Message", "items": {)json") +
                                                             c.items + R"json(}}],
      "views": [{"name": "($Inbox)", "folder": true, "entries": ["o"]}]})json");
    const std::string text = ConvertLogged({store});
    EXPECT_EQ(app.TotalWarnings, c.written ? 1u : 0u);
    EXPECT_EQ(app.TotalErrors, c.written ? 0u : 1u);
    EXPECT_EQ(app.DocumentsWritten, c.written ? 1u : 0u);
    EXPECT_EQ(app.DocumentsFailed, c.written ? 0u : 1u);
    EXPECT_NE(text.find(c.written ? kWarning : kError), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("1\t:items found\r\n\r\n") + (c.written ? "1" : "0") +
                        "\t:items Dump\r\n"),
              std::string::npos)
        << text;
    // Only a database whose run counted no error is finished.
    EXPECT_EQ(fs::exists(dir / "out/forms.nsf/.pellitrane-finished"), c.written);
    if (!c.written) {
      EXPECT_TRUE(converted.empty());
      continue;
    }
    ASSERT_EQ(converted.size(), 1u);
    EXPECT_EQ(converted[0].kind, engine::DocumentKind::OtherForm);
    // With MboxMode 1 the document goes into the folder's MBOX file, and with 0 into its own .eml
    // file.
    EXPECT_EQ(converted[0].path, dir / (c.mbox_mode ? "out/forms.nsf/Inbox/MboxFile.mbx"
                                                    : "out/forms.nsf/Inbox/doc22980.eml"));
    EXPECT_NE(std::find(events.rows.begin(), events.rows.end(),
                        "WARNING:Form Phone Message is not a mail form; written as a message with "
                        "its items\r\n"),
              events.rows.end());
  }
}

// A database that converts without a warning or error.
const char* kCleanDatabase = R"json({
  "documents": [
    {"key": "m1", "form": "Memo", "items": {"Subject": "A"}},
    {"key": "m2", "form": "Memo", "items": {"Subject": "B"}}
  ],
  "views": [
    {"name": "($Inbox)", "folder": true, "entries": ["m1"]},
    {"name": "Projects\\2024", "folder": true, "entries": ["m2"]}
  ]
})json";

// Counts the recorded documents whose path contains `part`, such as "/two.nsf/".
size_t ConvertedBelow(const std::vector<ConvertedDocument>& converted, const std::string& part) {
  return std::count_if(converted.begin(), converted.end(), [&](const ConvertedDocument& d) {
    return d.path.find(part) != std::string::npos;
  });
}

TEST_F(ConversionRunTest, ResumeSkipsFinishedDatabasesAndConvertsTheOthersIntoACleanFolder) {
  std::string one = testing_support::MakeStore(dir, "one.nsf", kCleanDatabase);
  std::string two = testing_support::MakeStore(dir, "two.nsf", kCleanDatabase);
  std::string faulty = testing_support::MakeStore(dir, "faulty.nsf", MailDatabase());
  // The faulty store's errors leave it unfinished, while the two clean stores get markers.
  Convert({one, two, faulty});
  // Only a database converted without an error is finished.
  EXPECT_TRUE(fs::exists(dir / "out/one.nsf/.pellitrane-finished"));
  EXPECT_TRUE(fs::exists(dir / "out/two.nsf/.pellitrane-finished"));
  EXPECT_FALSE(fs::exists(dir / "out/faulty.nsf/.pellitrane-finished"));

  // two.nsf as a stopped run leaves it: no marker, a stale file, and links
  // to files outside the output that must survive.
  fs::remove(dir / "out/two.nsf/.pellitrane-finished");
  testing_support::WriteFileBytes(dir / "out/two.nsf/Projects/2024/old.eml", "stale");
  fs::create_directory(dir / "outside");
  testing_support::WriteFileBytes(dir / "outside/mine.eml", "not output");
  fs::create_directory_symlink(dir / "outside", dir / "out/two.nsf/Projects/linked");
  fs::create_symlink(dir / "outside/mine.eml", dir / "out/two.nsf/Inbox/link.eml");
  converted.clear();
  // With this setting, a database whose marker is in place is skipped.
  app.Settings.SkipFinishedDatabases = true;
  Convert({one, two, faulty});

  // one.nsf is skipped, two.nsf is converted again in full, and faulty.nsf is converted again.
  EXPECT_EQ(ConvertedBelow(converted, "/one.nsf/"), 0u);
  EXPECT_EQ(ConvertedBelow(converted, "/two.nsf/"), 2u);
  EXPECT_GT(ConvertedBelow(converted, "/faulty.nsf/"), 0u);
  // The stale file is gone, while the linked file outside the output and the link itself remain.
  EXPECT_FALSE(fs::exists(dir / "out/two.nsf/Projects/2024/old.eml"));
  EXPECT_TRUE(fs::exists(dir / "out/two.nsf/.pellitrane-finished"));
  EXPECT_EQ(testing_support::ReadFileBytes(dir / "outside/mine.eml"), "not output");
  EXPECT_TRUE(fs::is_symlink(dir / "out/two.nsf/Inbox/link.eml"));
  EXPECT_NE(
      std::find(events.rows.begin(), events.rows.end(), "1 database skipped: already converted"),
      events.rows.end());

  // Other output options make a finished database unfinished.
  converted.clear();
  // Changing MboxMode makes one.nsf's marker no longer match, so it is converted again, and its
  // earlier MBOX file is removed.
  app.Settings.MboxMode = 0;
  Convert({one});
  EXPECT_EQ(ConvertedBelow(converted, "/one.nsf/"), 2u);
  EXPECT_FALSE(fs::exists(dir / "out/one.nsf/Inbox/MboxFile.mbx"));
}

TEST_F(ConversionRunTest, ADatabaseStoppedBetweenTwoFoldersIsNotFinished) {
  std::string store = testing_support::MakeStore(dir, "one.nsf", kCleanDatabase);
  // Stop once the Inbox's only document is written: the run sees it
  // between the Inbox and the next folder.
  class StopAfterInbox : public FakeConverter {
   public:
    StopAfterInbox(std::vector<ConvertedDocument>& log, app::CLotusNotesApp& app)
        : FakeConverter(log), app_(app) {}
    bool Convert(engine::DocumentKind kind, const LNDocument& document, std::uint8_t is_read,
                 const engine::OutputNamer& name_output) override {
      // Clears the flag before each write; the document is still written, and the run notices the
      // stop between the Inbox and Projects.
      app_.ConversionActive = 0;
      return FakeConverter::Convert(kind, document, is_read, name_output);
    }

   private:
    app::CLotusNotesApp& app_;
  };
  {
    engine::JobRunner runner(app, std::make_unique<StopAfterInbox>(converted, app));
    ASSERT_TRUE(runner.StartExtractAll(Files({store}), Host()));
    runner.Wait();
  }
  // Only the Inbox document is written, and stopping leaves no marker.
  ASSERT_EQ(converted.size(), 1u);
  EXPECT_FALSE(fs::exists(dir / "out/one.nsf/.pellitrane-finished"));
  converted.clear();
  app.Settings.SkipFinishedDatabases = true;
  // The resume converts both documents again and then writes the marker.
  Convert({store});
  EXPECT_EQ(converted.size(), 2u);
  EXPECT_TRUE(fs::exists(dir / "out/one.nsf/.pellitrane-finished"));
}

TEST_F(ConversionRunTest, AFolderHoldingAnotherDatabasesOutputIsNeverReplaced) {
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  // Two different stores with the same file name map to the same output folder name.
  std::string first = testing_support::MakeStore(dir, "a/mail.nsf", kCleanDatabase);
  std::string second = testing_support::MakeStore(dir, "b/mail.nsf", kCleanDatabase);
  Convert({first});
  const std::string marker =
      testing_support::ReadFileBytes(dir / "out/mail.nsf/.pellitrane-finished");
  converted.clear();
  Convert({second});  // another run, as another share of a list would be
  // The second store does not touch the first's folder, whose marker stays byte for byte; it goes
  // to "mail (2).nsf".
  EXPECT_EQ(testing_support::ReadFileBytes(dir / "out/mail.nsf/.pellitrane-finished"), marker);
  EXPECT_EQ(ConvertedBelow(converted, "/mail (2).nsf/"), 2u);
  // Each run again finds its own folder.
  converted.clear();
  app.Settings.SkipFinishedDatabases = true;
  // Each store is matched to its own finished folder, so neither order converts anything.
  Convert({second, first});
  EXPECT_TRUE(converted.empty());
}

// Two shares of a list (or two runs) with different databases of one file
// name into one destination: the second never writes into the first's
// folder nor removes its files, finished or not.
TEST_F(ConversionRunTest, ASecondDatabaseOfTheSameNameNeverTakesTheFirstsFolder) {
  // Covers a first folder that was finished and one left stopped without its marker.
  for (const bool first_finished : {true, false}) {
    SCOPED_TRACE(first_finished ? "finished" : "stopped");
    ScratchDir scratch;
    app.LogFolder = scratch.Path();
    fs::create_directories(scratch / "out");
    fs::create_directories(scratch / "share1");
    fs::create_directories(scratch / "share2");
    const std::string first =
        testing_support::MakeStore(scratch, "share1/mail.nsf", kCleanDatabase);
    const std::string second =
        testing_support::MakeStore(scratch, "share2/mail.nsf", kCleanDatabase);
    const auto run = [&](const std::string& store) {
      engine::JobRunner runner(app, std::make_unique<FakeConverter>(converted));
      ASSERT_TRUE(runner.StartExtractAll({{store, "", 1, scratch / "out/"}}, Host()));
      runner.Wait();
    };
    run(first);
    const std::string folder = scratch / "out/mail.nsf/";
    // A stopped run is simulated by removing only the marker.
    if (!first_finished) fs::remove(folder + ".pellitrane-finished");
    const std::set<std::string> first_files = FilesBelow(folder);
    converted.clear();
    run(second);
    // The first folder's file list is unchanged after the second run, so nothing in it was removed
    // or added.
    EXPECT_EQ(FilesBelow(folder), first_files);
    EXPECT_EQ(ConvertedBelow(converted, "/mail (2).nsf/"), 2u);
    // The owner file records the second database's canonical path on a "Database:" line.
    EXPECT_NE(testing_support::ReadFileBytes(scratch / "out/mail (2).nsf/.pellitrane-owner")
                  .find("Database: " + fs::weakly_canonical(second).string() + "\n"),
              std::string::npos);
    // Each database finds its own folder again.
    converted.clear();
    // Converting the first store again goes back to its own folder and not to the other's.
    run(first);
    EXPECT_EQ(ConvertedBelow(converted, "/mail.nsf/"), 2u);
    EXPECT_EQ(ConvertedBelow(converted, "/mail (2).nsf/"), 0u);
  }
}

// --resume trusts a marker only with every output it lists in place.
TEST_F(ConversionRunTest, ResumeConvertsAgainWhenAnOutputTheMarkerListsIsGoneOrCut) {
  // Each case damages the finished folder in one way before the second run.
  const struct {
    const char* name;
    void (*damage)(const std::string& folder);
  } cases[] = {
      {"nothing", [](const std::string&) {}},
      {"removed", [](const std::string& folder) { fs::remove(folder + "Inbox/MboxFile.mbx"); }},
      {"cut", [](const std::string& folder) { fs::resize_file(folder + "Inbox/MboxFile.mbx", 1); }},
      {"old marker",
       [](const std::string& folder) {
         // Keeps the marker up to its first "Output: " line and puts the version 1 header in place
         // of its first line.
         const std::string marker = testing_support::ReadFileBytes(folder + ".pellitrane-finished");
         std::string old = marker.substr(0, marker.find("Output: "));
         old.replace(0, old.find('\n'), "Pellitrane finished-marker 1");
         testing_support::WriteFileBytes(folder + ".pellitrane-finished", old);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    app.LogFolder = scratch.Path();
    app.Settings.SkipFinishedDatabases = true;
    fs::create_directories(scratch / "out");
    const std::string store = testing_support::MakeStore(scratch, "one.nsf", kCleanDatabase);
    const auto run = [&] {
      engine::JobRunner runner(app, std::make_unique<FakeConverter>(converted));
      ASSERT_TRUE(runner.StartExtractAll({{store, "", 1, scratch / "out/"}}, Host()));
      runner.Wait();
    };
    run();
    const std::string folder = scratch / "out/one.nsf/";
    const std::string marker = testing_support::ReadFileBytes(folder + ".pellitrane-finished");
    // The marker lists each output as "Output: <size in bytes> <path relative to the folder>".
    EXPECT_NE(
        marker.find("\nOutput: " + std::to_string(fs::file_size(folder + "Inbox/MboxFile.mbx")) +
                    " Inbox/MboxFile.mbx\n"),
        std::string::npos)
        << marker;
    c.damage(folder);
    converted.clear();
    run();
    // Only the undamaged marker lets the resume skip the store; each damaged case converts both
    // documents again and remakes the MBOX file.
    EXPECT_EQ(converted.size(), std::string(c.name) == "nothing" ? 0u : 2u);
    EXPECT_TRUE(fs::exists(folder + "Inbox/MboxFile.mbx"));
  }
}

}  // namespace

namespace {

// The expected log is compared byte for byte, with the scratch path masked.
TEST_F(ConversionRunTest, LogOfASmallRunMatchesTheGoldenFile) {
  std::string store = testing_support::MakeStore(dir, "small.nsf", R"json({
    "documents": [
      {"key": "m1", "form": "Memo", "items": {"Subject": "Hello"}},
      {"key": "x1", "form": "Strange"},
      {"key": "bad", "form": "Memo", "fault": "open"}
    ],
    "views": [
      {"name": "($Inbox)", "folder": true, "entries": ["m1", "x1", "bad"]},
      {"name": "($Drafts)", "entries": []}
    ]
  })json");
  std::string expected = testing_support::ReadFileBytes(std::string(PELLITRANE_SOURCE_DIR) +
                                                        "/tests/engine/fixtures/small_run.log.txt");
  // The missing second store also has its entry in the golden log.
  EXPECT_EQ(ConvertLogged({store, dir / "missing.nsf"}), expected);
}

}  // namespace
