// The pellitrane program run as a user runs it: exit statuses and what the
// commands print and write.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/run_command.h"
#include "tests/support/store_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

using Result = testing_support::CommandResult;

// Runs a shell command, standard error joined to standard output.
Result RunShell(const std::string& shell_command) {
  // Appending 2>&1 puts both streams in result.output, so message checks find text whichever
  // stream the program wrote it to.
  return testing_support::RunCommand(shell_command + " 2>&1");
}

// Runs the program with `arguments` (already quoted), standard error
// joined to standard output.
Result RunProgram(const std::string& arguments) {
  // The binary's folder path is not quoted, so it must hold nothing the shell splits or expands.
  return RunShell(std::string(PELLITRANE_BIN_DIR) + "/pellitrane " + arguments);
}

// Single quotes keep spaces and backslashes literal for the shell; text that itself holds a single
// quote would end the quoting early, so quoted paths and values must not contain one.
std::string Quote(const std::string& text) { return "'" + text + "'"; }

// In the raw string, "\\" is two characters, which JSON reads as one backslash, so the second
// folder is named Projects\2024. The tests expect that name to come out as the nested folders
// Projects/2024, "($Inbox)" as Inbox, and the person document of "My Contacts" as a card named
// from FullNameInput.
const char* kSmallDatabase = R"json({
  "documents": [
    {"key": "m1", "form": "Memo", "items": {"Subject": "Hello", "From": "CN=Ann Lee/O=Corp"}},
    {"key": "p1", "form": "Person", "items": {"FullNameInput": "Bob Roe"}}
  ],
  "views": [
    {"name": "($Inbox)", "folder": true, "entries": ["m1"]},
    {"name": "Projects\\2024", "folder": true, "entries": ["m1"]},
    {"name": "My Contacts", "entries": ["p1"]}
  ]
})json";

// Each test gets a fresh scratch folder holding the store ann.nsf and the empty folders out and
// logs. Tests check these two folders for exact contents or for emptiness.
class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store = testing_support::MakeStore(dir, "ann.nsf", kSmallDatabase);
    fs::create_directory(dir / "out");
    fs::create_directory(dir / "logs");
  }
  // Every convert run is quiet and writes its logs and output only under the scratch folder.
  // `extra` is appended as it is, so callers quote any paths in it.
  std::string Convert(const std::string& extra) {
    return "convert -q --log-dir " + Quote(dir / "logs") + " -o " + Quote(dir / "out") + " " +
           extra;
  }
  ScratchDir dir;
  std::string store;
};

// The cases expect 0 for a clean run, 1 when a database fails, and 2 for usage errors caught
// before any conversion.
TEST_F(CommandsTest, ConvertExitStatuses) {
  testing_support::WriteFileBytes(dir / "text.nsf", "not a database\n");
  const struct {
    const char* what;
    std::string arguments;
    int status;
  } cases[] = {
      {"clean run", Convert(Quote(store)), 0},
      {"a file that is not a store", Convert(Quote(store) + " " + Quote(dir / "text.nsf")), 1},
      {"destination under a file", "convert -o " + Quote(store + "/out") + " " + Quote(store), 2},
      {"no --output", "convert " + Quote(store), 2},
      {"unknown option", Convert("--frobnicate " + Quote(store)), 2},
      {"bad domain", Convert("--smtp-domain a.b.c " + Quote(store)), 2},
  };
  for (const auto& c : cases) {
    Result result = RunProgram(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.what << "\n" << result.output;
  }
}

// A database that cannot be opened is an error and leaves nothing in the
// destination: no folder of its name for a later run to mistake for its
// output.
TEST_F(CommandsTest, ADatabaseThatCannotBeOpenedGetsNoOutputFolder) {
  // Four inputs that cannot be opened: plain text, an empty file, a short byte string and a
  // folder; missing.nsf is never created, which makes a fifth.
  testing_support::WriteFileBytes(dir / "text.nsf", "not a database\n");
  testing_support::WriteFileBytes(dir / "empty.nsf", "");
  testing_support::WriteFileBytes(dir / "domino.nsf", std::string("\x1A\x00\x00\x00", 4));
  fs::create_directory(dir / "folder.nsf");
  for (const char* name : {"text.nsf", "empty.nsf", "domino.nsf", "folder.nsf", "missing.nsf"}) {
    // Each input is tried with and without --resume, because a resumed run looks at what the
    // destination already holds.
    for (const char* resume : {"", "--resume "}) {
      SCOPED_TRACE(std::string(resume) + name);
      // The bad input comes before the good store, so a status of 1 also shows that the run went
      // on to convert the next database.
      Result result = RunProgram(Convert(resume + Quote(dir / name) + " " + Quote(store)));
      EXPECT_EQ(result.status, 1) << result.output;
      std::vector<std::string> folders;
      for (const auto& entry : fs::directory_iterator(dir / "out"))
        folders.push_back(entry.path().filename().string());
      // out is not cleared between the ten runs, so this checks that no folder for any bad name is
      // added next to ann.nsf.
      EXPECT_EQ(folders, std::vector<std::string>{"ann.nsf"});
    }
  }
}

TEST_F(CommandsTest, ConvertWritesTheOutputTreeAndTheLog) {
  Result result = RunProgram(Convert(Quote(store)));
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(fs::exists(dir / "out/ann.nsf/Inbox/MboxFile.mbx"));
  EXPECT_TRUE(fs::exists(dir / "out/ann.nsf/Projects/2024/MboxFile.mbx"));
  EXPECT_TRUE(fs::exists(dir / "out/ann.nsf/My Contacts/Bob Roe0.vcf"));
  // One run log and, beside it, its problems report (a header row only).
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir / "logs"))
    files.push_back(entry.path().filename().string());
  ASSERT_EQ(files.size(), 2u);
  std::sort(files.begin(), files.end());
  // rfind(prefix, 0) returns 0 only when the name starts with the prefix.
  EXPECT_EQ(files[0].rfind("Pellitrane_log_", 0), 0u);
  // The problems report is named after the log with its last four characters, ".txt", dropped:
  // "Pellitrane_log_X.txt" gives "Pellitrane_log_X_problems.csv". The log sorts first because '.'
  // comes before '_'.
  EXPECT_EQ(files[1], files[0].substr(0, files[0].size() - 4) + "_problems.csv");
  // The report is written with CRLF line ends, and a clean run writes only its header.
  EXPECT_EQ(testing_support::ReadFileBytes(dir / ("logs/" + files[1])),
            "Database,Folder,Note ID,Note ID (hex),UNID,Form,Subject,What happened\r\n");
}

TEST_F(CommandsTest, EmlModeWritesOneFilePerMail) {
  Result result = RunProgram(Convert("--eml " + Quote(store)));
  ASSERT_EQ(result.status, 0) << result.output;
  // The file name is built from the Subject and the common name of From, followed by a counter:
  // "Hello" and "CN=Ann Lee/O=Corp" give "Hello[Ann Lee]0.eml".
  EXPECT_TRUE(fs::exists(dir / "out/ann.nsf/Inbox/Hello[Ann Lee]0.eml"));
  EXPECT_FALSE(fs::exists(dir / "out/ann.nsf/Inbox/MboxFile.mbx"));
}

TEST_F(CommandsTest, ScanPrintsTheTreeAndListPrintsTheRows) {
  Result scan = RunProgram("scan --log-dir " + Quote(dir / "logs") + " " + Quote(store));
  ASSERT_EQ(scan.status, 0) << scan.output;
  // The tree is indented two spaces per level. Lines stop at "note " because the note ID that
  // follows is not fixed.
  EXPECT_NE(scan.output.find("[x] ann.nsf  (icon 0)\n"), std::string::npos) << scan.output;
  EXPECT_NE(scan.output.find("  [x] Inbox  (icon 3, note "), std::string::npos) << scan.output;
  EXPECT_NE(scan.output.find("  [x] Projects  (icon 10)\n    [x] 2024  (icon 10, note "),
            std::string::npos)
      << scan.output;

  Result list = RunProgram("list " + Quote(store) + " 'Projects\\2024'");
  ASSERT_EQ(list.status, 0) << list.output;
  // A listed row is tab-separated and holds the sender's common name and the subject.
  EXPECT_NE(list.output.find("\tAnn Lee\tHello\t"), std::string::npos) << list.output;
  // A folder that the store does not hold is a usage error.
  EXPECT_EQ(RunProgram("list " + Quote(store) + " Nowhere").status, 2);
}

TEST_F(CommandsTest, FolderOptionConvertsOnlyTheNamedFolders) {
  // Both ways of naming a nested folder take the checked-folders route.
  for (const char* nested : {"Projects/2024", "Projects\\2024"}) {
    SCOPED_TRACE(nested);
    // The output is removed so the second spelling cannot pass on files made by the first.
    fs::remove_all(dir / "out/ann.nsf");
    Result result =
        RunProgram(Convert("--folder Inbox --folder " + Quote(nested) + " " + Quote(store)));
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(fs::exists(dir / "out/ann.nsf/Inbox/MboxFile.mbx"));
    EXPECT_TRUE(fs::exists(dir / "out/ann.nsf/Projects/2024/MboxFile.mbx"));
    // Views not named with --folder are not converted.
    EXPECT_FALSE(fs::exists(dir / "out/ann.nsf/My Contacts"));
  }
}

// Usage errors of the folder and batch options: exit status 2, a message
// that says what is wrong, and nothing written.
TEST_F(CommandsTest, OptionRefusalsWriteNothing) {
  const std::string other = testing_support::MakeStore(dir, "bob.nsf", kSmallDatabase);
  // empty.txt holds only blank and space-only lines, so the list names no database. print0.txt
  // ends its path with a NUL, the way find -print0 writes it.
  testing_support::WriteFileBytes(dir / "empty.txt", "\n  \n");
  testing_support::WriteFileBytes(dir / "print0.txt", store + std::string(1, '\0'));
  const struct {
    const char* what;
    std::string arguments;
    const char* says;
  } cases[] = {
      {"unknown folder", Convert("--folder Nowhere " + Quote(store)), "Projects/2024"},
      {"two databases", Convert("--folder Inbox " + Quote(store) + " " + Quote(other)),
       "one database"},
      {"share out of range", Convert("--shard 3/3 " + Quote(store)), "count from 0"},
      {"share beyond the shares", Convert("--shard 3/2 " + Quote(store)), "count from 0"},
      {"share not I/N", Convert("--shard 1of3 " + Quote(store)), "expected I/N"},
      {"share of letters", Convert("--shard a/b " + Quote(store)), "--shard \"a/b\": expected I/N"},
      {"no shares", Convert("--shard 1/0 " + Quote(store)), "at least 1"},
      // An empty value (an unset variable in a job script) is no share at all.
      {"empty share", Convert("--shard '' " + Quote(store)), "--shard \"\": expected I/N"},
      {"list missing", Convert("--files-from " + Quote(dir / "none.txt")), "cannot be read"},
      {"list of no name", Convert("--files-from '' " + Quote(store)),
       "needs the name of a file list"},
      {"--null without a list", Convert("--null " + Quote(store)), "give --files-from FILE"},
      {"list of find -print0 read as lines", Convert("--files-from " + Quote(dir / "print0.txt")),
       "read with --null"},
      {"list without paths", Convert("--files-from " + Quote(dir / "empty.txt")), "holds none"},
      {"no database", Convert(""), "no database to convert"},
      {"folder and shard", Convert("--folder Inbox --shard 0/2 " + Quote(store)), "--shard"},
      {"report of no folder", "report " + Quote(dir / "nowhere"), "does not exist"},
      {"report of no logs", "report " + Quote(dir / "logs"), "no run log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Result result = RunProgram(c.arguments);
    EXPECT_EQ(result.status, 2) << result.output;
    EXPECT_NE(result.output.find(c.says), std::string::npos) << result.output;
    // Both folders stay empty, so each of these errors is found before a log or any output is
    // created.
    EXPECT_TRUE(fs::is_empty(dir / "out"));
    EXPECT_TRUE(fs::is_empty(dir / "logs"));
  }
}

TEST_F(CommandsTest, SharesOfAListConvertEachDatabaseOnceAndReportMergesThem) {
  const std::string other = testing_support::MakeStore(dir, "bob.nsf", kSmallDatabase);
  // The list has a CRLF line end and a blank line; both must be read as separators, not as part of
  // a name.
  testing_support::WriteFileBytes(dir / "list.txt", store + "\r\n\n" + other + "\n");
  for (const char* shard : {"0/2", "1/2"}) {
    Result result =
        RunProgram(Convert("--files-from " + Quote(dir / "list.txt") + " --shard " + shard));
    EXPECT_EQ(result.status, 0) << result.output;
    // Each share says which share it is, as "Shard I/N: ".
    EXPECT_NE(result.output.find(std::string("Shard ") + shard + ": "), std::string::npos)
        << result.output;
  }
  EXPECT_TRUE(fs::exists(dir / "out/ann.nsf/.pellitrane-finished"));
  EXPECT_TRUE(fs::exists(dir / "out/bob.nsf/.pellitrane-finished"));
  // The list again from standard input: both finished already.
  Result resumed = RunProgram(Convert("--resume --files-from - < " + Quote(dir / "list.txt")));
  EXPECT_EQ(resumed.status, 0) << resumed.output;
  EXPECT_NE(resumed.output.find("2 databases skipped: already converted"), std::string::npos)
      << resumed.output;

  Result report = RunProgram("report " + Quote(dir / "logs"));
  EXPECT_EQ(report.status, 0) << report.output;
  // Three logs: the two shares and the resumed run. The two skips come from the resumed run.
  EXPECT_NE(
      report.output.find("Total: 3 run logs; databases: 2 converted, 0 not finished, 2 skipped"),
      std::string::npos)
      << report.output;
  // An error in any run makes the report fail.
  testing_support::WriteFileBytes(dir / "text.nsf", "not a database\n");
  // The failing run adds a fourth log, and its error makes the report fail with status 1.
  EXPECT_EQ(RunProgram(Convert(Quote(dir / "text.nsf"))).status, 1);
  Result failed = RunProgram("report " + Quote(dir / "logs"));
  EXPECT_EQ(failed.status, 1) << failed.output;
  EXPECT_NE(
      failed.output.find("Not finished (stopped, failed or with errors): " + dir / "text.nsf"),
      std::string::npos)
      << failed.output;
}

// Two shares given the same databases spelled differently (a list written
// on Windows with a byte-order mark, and find -print0 of the folder):
// every database is converted by exactly one of them.
TEST_F(CommandsTest, SharesOfDifferentlySpelledListsConvertEachDatabaseOnce) {
  std::vector<std::string> names = {"ann.nsf"};
  for (const char* name : {"bob.nsf", "cy.nsf", "dee.nsf", "eve.nsf", "fay.nsf", "gus.nsf"}) {
    testing_support::MakeStore(dir, name, kSmallDatabase);
    names.push_back(name);
  }
  // The list starts with the byte-order mark the comment above describes and uses CRLF line ends.
  std::string list = "\xEF\xBB\xBF";
  for (const std::string& name : names) list += name + "\r\n";
  testing_support::WriteFileBytes(dir / "list.txt", list);
  // Working in the scratch folder makes the list's bare names and find's "./" names resolve, while
  // the log and output paths from Convert stay absolute.
  const std::string in_dir = "cd " + Quote(dir.Path()) + " && ";
  // The macro is joined to the literal at compile time, so it must expand to a string literal.
  const std::string bin = PELLITRANE_BIN_DIR "/pellitrane ";
  Result first = RunShell(in_dir + bin + Convert("--files-from list.txt --shard 0/2"));
  ASSERT_EQ(first.status, 0) << first.output;
  // The second share skips what the first converted: none, when no
  // database is in both shares.
  Result second = RunShell(in_dir + "find . -maxdepth 1 -name '*.nsf' -type f -print0 | " + bin +
                           Convert("--resume -0 --files-from - --shard 1/2"));
  ASSERT_EQ(second.status, 0) << second.output;
  // The second share runs with --resume, so a skip would mean some database fell in both shares
  // despite the two spellings.
  EXPECT_NE(second.output.find("0 databases skipped"), std::string::npos) << second.output;
  for (const std::string& name : names)
    EXPECT_TRUE(fs::exists(dir / ("out/" + name + "/.pellitrane-finished"))) << name;
  // No second output folder is made for the database named right after the byte-order mark.
  EXPECT_FALSE(fs::exists(dir / "out/ann (2).nsf"));
}

// The text of a run log (UTF-16LE after its byte-order mark) for a test
// that cuts or reads it.
std::string Utf16(const std::string& text) {
  // Each byte gets a zero byte after it, so this is only right for ASCII: "AB" becomes "A\0B\0".
  std::string bytes;
  for (char c : text) bytes += std::string{c, '\0'};
  return bytes;
}

// A run that failed and its rerun, begun in the same second: the rerun
// decides the database's state, even when its log's name sorts first.
TEST_F(CommandsTest, ReportTakesTheLaterOfTwoRunsOfOneSecond) {
  const std::string path = dir / "bob.nsf";
  testing_support::WriteFileBytes(path, "not a database\n");
  // The first run fails because bob.nsf is not a database.
  EXPECT_EQ(RunProgram(Convert(Quote(path))).status, 1);
  std::vector<fs::path> logs;
  for (const auto& entry : fs::directory_iterator(dir / "logs"))
    if (entry.path().extension() == ".txt") logs.push_back(entry.path());
  ASSERT_EQ(logs.size(), 1u);
  const fs::path failed_log = logs.front();
  fs::remove(path);
  // The same path now holds a valid store, so the rerun succeeds.
  testing_support::MakeStore(dir, "bob.nsf", kSmallDatabase);
  EXPECT_EQ(RunProgram(Convert(Quote(path))).status, 0);
  fs::path rerun_log;
  for (const auto& entry : fs::directory_iterator(dir / "logs"))
    if (entry.path().extension() == ".txt" && entry.path() != failed_log) rerun_log = entry.path();
  ASSERT_FALSE(rerun_log.empty());

  // The rerun's log gets the failed run's start second and a name that
  // sorts before it; rewriting it also makes it the later written.
  const auto start_line = [&](const std::string& log) {
    // The log is UTF-16LE, so the label and the CRLF are searched for in their two-byte form; the
    // result runs from the label up to the line end.
    const size_t at = log.find(Utf16("Start Processing Time:"));
    return log.substr(at, log.find(Utf16("\r\n"), at) - at);
  };
  const std::string failed = testing_support::ReadFileBytes(failed_log);
  std::string rerun = testing_support::ReadFileBytes(rerun_log);
  const std::string rerun_start = start_line(rerun);
  // The rerun's start time is overwritten with the failed run's, so both logs show the same
  // second.
  rerun.replace(rerun.find(rerun_start), rerun_start.size(), start_line(failed));
  fs::remove(rerun_log);
  fs::remove(rerun_log.string().substr(0, rerun_log.string().size() - 4) + "_problems.csv");
  // The rewritten log is saved under a name chosen to sort before the failed run's log; the report
  // must still prefer the rerun.
  testing_support::WriteFileBytes(dir / "logs/Pellitrane_log_0.txt", rerun);

  Result report = RunProgram("report " + Quote(dir / "logs"));
  // One converted and none not finished means the rerun's success decided the state.
  EXPECT_NE(report.output.find("databases: 1 converted, 0 not finished"), std::string::npos)
      << report.output;
}

// The report's verdict, the first line it prints, for the runs of each
// case: converted by markers, not by log lines; a killed run's log only
// stopped; databases of a list that no run reached named.
TEST_F(CommandsTest, ReportSaysFirstWhetherEveryDatabaseIsConverted) {
  const std::string bob = testing_support::MakeStore(dir, "bob.nsf", kSmallDatabase);
  const std::string text = dir / "text.nsf";
  testing_support::WriteFileBytes(text, "not a database\n");
  testing_support::WriteFileBytes(dir / "list.txt", store + "\n" + bob + "\n");
  const std::string list = " --files-from " + Quote(dir / "list.txt");
  // Convert adds the log and output folders; the lambda checks the status right away and reports
  // the arguments if it differs.
  const auto run = [this](const std::string& arguments, int status) {
    Result result = RunProgram(Convert(arguments));
    EXPECT_EQ(result.status, status) << arguments << "\n" << result.output;
  };
  // Cuts the only run log where the marker line would come, as a run
  // killed before its database was finished leaves it, and takes the
  // marker away.
  const auto kill_last_run = [this] {
    for (const auto& entry : fs::directory_iterator(dir / "logs")) {
      if (entry.path().extension() != ".txt") continue;
      std::string log = testing_support::ReadFileBytes(entry.path());
      // The log is cut at the UTF-16 form of the marker line, so it ends the way a killed run's
      // log would.
      log.resize(log.find(Utf16("Finished-marker written for ")));
      testing_support::WriteFileBytes(entry.path(), log);
    }
    // Only ann.nsf's marker is removed; the cases that use this convert only the store.
    fs::remove(dir / "out/ann.nsf/.pellitrane-finished");
  };
  const struct {
    const char* what;
    std::function<void()> runs;
    std::string options;
    std::string verdict;
    int status;
    // An empty string is always found, so a case with "" checks only the verdict.
    std::string also;  // in the rest of the report
  } cases[] = {
      {"all converted", [&] { run(Quote(store) + " " + Quote(bob), 0); }, "",
       "All 2 databases converted.", 0, "Total: 1 run log; databases: 2 converted"},
      {"one not converted", [&] { run(Quote(store) + " " + Quote(text), 1); }, "",
       "1 of 2 converted; not converted: " + text + ".", 1,
       "Not finished (stopped, failed or with errors): " + text},
      {"never reached", [&] { run(Quote(store), 0); }, list,
       "1 of 2 converted; never reached: " + bob + ".", 1, "Total: 1 run log;"},
      {"an output deleted since",
       [&] {
         run(Quote(store) + " " + Quote(bob), 0);
         // The finished marker stays while an output file is removed, and bob is expected to be
         // reported not converted.
         fs::remove(dir / "out/bob.nsf/Inbox/MboxFile.mbx");
       },
       "", "1 of 2 converted; not converted: " + bob + ".", 1, ""},
      {"killed",
       [&] {
         run(Quote(store), 0);
         kill_last_run();
       },
       "", "0 of 1 converted; not converted: " + store + ".", 1, "Total: 1 run log (1 stopped);"},
      {"killed, then resumed",
       [&] {
         run(Quote(store), 0);
         kill_last_run();
         // The resumed run finishes the database, so the earlier stopped log no longer makes the
         // verdict fail.
         run("--resume " + Quote(store), 0);
       },
       "", "The database is converted.", 0, "Total: 2 run logs (1 stopped);"},
      {"a share, then the rest without shares",
       [&] {
         run(list + " --shard 0/2", 0);
         run(list + " --resume", 0);
       },
       list, "All 2 databases converted.", 0, "Runs without --shard: 1 run log;"},
      {"both shares",
       [&] {
         run(list + " --shard 0/2", 0);
         run(list + " --shard 1/2", 0);
       },
       list, "All 2 databases converted.", 0, "Shard 1/2: 1 run log;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* folder : {"out", "logs"}) {
      // Each case starts from empty out and logs folders, so earlier cases leave no runs or
      // markers behind.
      fs::remove_all(dir / folder);
      fs::create_directory(dir / folder);
    }
    c.runs();
    // The cases that pass --files-from to the report let it name listed databases that no run
    // reached.
    Result report = RunProgram("report " + Quote(dir / "logs") + c.options);
    EXPECT_EQ(report.status, c.status) << report.output;
    // The first line of the report must start with the verdict.
    EXPECT_EQ(report.output.substr(0, report.output.find('\n')).rfind(c.verdict, 0), 0u)
        << report.output;
    EXPECT_NE(report.output.find(c.also), std::string::npos) << report.output;
  }
}

TEST_F(CommandsTest, ReportAsJsonForScripts) {
  testing_support::WriteFileBytes(dir / "text.nsf", "not a database\n");
  testing_support::WriteFileBytes(
      dir / "list.txt", store + "\n" + dir / "text.nsf" + "\n" + dir / "nowhere.nsf" + "\n");
  EXPECT_EQ(
      RunProgram(Convert("--shard 0/1 " + Quote(store) + " " + Quote(dir / "text.nsf"))).status, 1);
  // Standard error is not merged here, so the output is only the JSON, and it must parse as a
  // whole.
  Result report = testing_support::RunCommand(std::string(PELLITRANE_BIN_DIR) +
                                              "/pellitrane report --json --files-from " +
                                              Quote(dir / "list.txt") + " " + Quote(dir / "logs"));
  EXPECT_EQ(report.status, 1) << report.output;
  const nlohmann::json json = nlohmann::json::parse(report.output);
  EXPECT_EQ(json["verdict"], "1 of 3 converted; not converted: " + dir / "text.nsf" +
                                 "; never reached: " + dir / "nowhere.nsf" + ".");
  EXPECT_EQ(json["all_converted"], false);
  // The list names three databases; nowhere.nsf was never run, so it counts as never reached.
  EXPECT_EQ(json["databases"], 3);
  EXPECT_EQ(json["converted"], 1);
  EXPECT_EQ(json["not_converted"], nlohmann::json::array({dir / "text.nsf"}));
  EXPECT_EQ(json["never_reached"], nlohmann::json::array({dir / "nowhere.nsf"}));
  // The one run used --shard 0/1, which gives a single share entry.
  ASSERT_EQ(json["shares"].size(), 1u);
  EXPECT_EQ(json["shares"][0]["shard"], "0/1");
  EXPECT_EQ(json["total"]["run_logs"], 1);
  EXPECT_EQ(json["total"]["errors"], 1);
  // Python's reader takes it too.
  Result python = RunShell(
      std::string(PELLITRANE_BIN_DIR) + "/pellitrane report --json " + Quote(dir / "logs") +
      " | python3 -c 'import json,sys; print(json.load(sys.stdin)[\"converted\"])'");
  EXPECT_EQ(python.output, "1\n");
}

TEST_F(CommandsTest, RepeatableOptionsTakeOneValueEach) {
  // The databases after a repeatable option are not taken as its values.
  const std::string other = testing_support::MakeStore(dir, "bob.nsf", kSmallDatabase);
  // Each option is given in the space-separated or the '=' form before two databases. Status 0 and
  // bob.nsf's output show that neither database was taken as the option's value.
  for (const std::string option :
       {"--range 2000-01-01..2100-01-01", "--range=2000-01-01..2100-01-01",
        "--map-folder Inbox=Received"}) {
    SCOPED_TRACE(option);
    Result result = RunProgram(Convert(option + " " + Quote(store) + " " + Quote(other)));
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(fs::exists(dir / "out/bob.nsf"));
  }
}

}  // namespace
