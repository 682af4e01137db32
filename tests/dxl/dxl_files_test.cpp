// What the importer does with the file system: it reads only regular
// files (never waiting on a FIFO, never through a link swapped in), refuses
// every file-system error and an output that is one of its inputs by path,
// and leaves no temporary store behind, also none of an earlier run that
// was killed.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "dxl/dxl_error.h"
#include "dxl/xml_stream.h"
#include "tests/dxl/dxl_fixture.h"

namespace {

namespace fs = std::filesystem;
using dxl_testing::Database;
using dxl_testing::DxlTest;
using dxl_testing::Memo;

class NoHandler : public dxl::XmlHandler {
 public:
  void StartElement(std::string_view, const dxl::XmlAttributes&) override {}
  void EndElement(std::string_view) override {}
  void Characters(std::string_view) override {}
};

// The problem of the refusal of `path`, or "" when it was read.
std::string ReadProblem(const std::string& path) {
  NoHandler handler;
  dxl::XmlStream stream(path);
  try {
    stream.ParseFile(path, handler);
  } catch (const dxl::DxlError& e) {
    EXPECT_EQ(e.File(), path);
    return e.Problem();
  }
  return "";
}

TEST_F(DxlTest, OnlyARegularFileIsRead) {
  const std::string file = Write("a.dxl", Database(""));
  const std::string fifo = dir_ / "fifo.dxl";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = dir_ / "link.dxl";
  fs::create_symlink(file, link);
  EXPECT_EQ(ReadProblem(file), "");
  // A FIFO with no writer would block a plain open and read for ever.
  EXPECT_EQ(ReadProblem(fifo), "cannot read: not a regular file");
  EXPECT_EQ(ReadProblem(dir_.Path()), "cannot read: not a regular file");
  EXPECT_EQ(ReadProblem(link), "cannot read: it is a symbolic link");
}

struct Refused {
  std::string file;
  std::string problem;
};

Refused RefusalOf(const dxl::ImportOptions& options) {
  try {
    dxl::ImportDxl(options);
  } catch (const dxl::DxlError& e) {
    return {e.File(), e.Problem()};
  }
  return {"", "imported"};
}

TEST_F(DxlTest, LinksInAFolderAreReadAsTheirTargetsAndALoopIsRefusedByPath) {
  const std::string elsewhere = Write("elsewhere/Inbox.dxl", Database(Memo("")));
  fs::create_directories(dir_ / "export");
  fs::create_symlink(elsewhere, dir_ / "export/Inbox.dxl");
  // A link to a folder is not walked, and a looping link of another name is
  // no input.
  fs::create_directory_symlink(dir_.Path(), dir_ / "export/up");
  fs::create_symlink(dir_ / "export/notes.txt", dir_ / "export/notes.txt");
  dxl::ImportSummary summary = Import({dir_ / "export"});
  EXPECT_EQ(summary.Files, 1u);
  EXPECT_EQ(Views(), "($Inbox) [folder]: 2298\n");

  fs::create_symlink(dir_ / "export/Loop.dxl", dir_ / "export/Loop.dxl");
  dxl::ImportOptions options;
  options.Inputs = {dir_ / "export"};
  options.StorePath = dir_ / "other.nsf";
  Refused refused = RefusalOf(options);
  EXPECT_EQ(refused.file, dir_ / "export/Loop.dxl");
  EXPECT_NE(refused.problem.find("cannot read: Too many levels of symbolic links"),
            std::string::npos)
      << refused.problem;
  EXPECT_FALSE(fs::exists(options.StorePath));
}

TEST_F(DxlTest, AnOutputThatIsAnInputIsRefused) {
  const std::string input = Write("export/Inbox.dxl", Database(Memo("")));
  const std::string text = testing_support::ReadFileBytes(input);
  fs::create_symlink(input, dir_ / "link.nsf");
  const struct {
    const char* what;
    std::string input;
    std::string store;
    const char* problem;
  } cases[] = {
      {"the same path", input, input, "the output is the input"},
      {"the same file by a link", input, dir_ / "link.nsf", "the output is the input"},
      {"a file of the input folder", dir_ / "export", input, "the output is the input"},
      {"a new DXL file inside the input folder", dir_ / "export", dir_ / "export/new/Store.DXL",
       "the output is a DXL file inside the input folder"},
  };
  for (const auto& c : cases) {
    dxl::ImportOptions options;
    options.Inputs = {c.input};
    options.StorePath = c.store;
    Refused refused = RefusalOf(options);
    EXPECT_EQ(refused.file, c.store) << c.what;
    EXPECT_NE(refused.problem.find(c.problem), std::string::npos)
        << c.what << ": " << refused.problem;
    EXPECT_EQ(testing_support::ReadFileBytes(input), text) << c.what;
  }
}

class TemporaryStores : public DxlTest {
 protected:
  // A file named as a temporary store of store.nsf, last changed
  // `age_seconds` ago.
  std::string Leftover(const std::string& suffix, time_t age_seconds) {
    const std::string path = Write(".store.nsf.tmp-" + suffix, "");
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE t (x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    Age(path, age_seconds);
    return path;
  }

  static void Age(const std::string& path, time_t age_seconds) {
    const timespec times[2] = {{std::time(nullptr) - age_seconds, 0},
                               {std::time(nullptr) - age_seconds, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  std::string NotesText(const dxl::ImportSummary& summary) {
    std::string text;
    for (const dxl::ImportNote& note : summary.Notes) text += note.Text + "\n";
    return text;
  }

  // Whether a temporary store of store.nsf other than `kept` exists.
  bool AnyTemporaryBut(const std::vector<std::string>& kept) {
    for (const auto& entry : fs::directory_iterator(dir_.Path())) {
      const std::string path = entry.path().string();
      if (entry.path().filename().string().starts_with(".store.nsf.tmp-") &&
          std::find(kept.begin(), kept.end(), path) == kept.end())
        return true;
    }
    return false;
  }
};

TEST_F(TemporaryStores, OnlyThoseWhoseWriterIsGoneAreRemoved) {
  const std::string killed = Leftover("AbC123", 3600);
  const std::string fresh = Leftover("xYz789", 0);  // its writer may still be setting it up
  const std::string running = Leftover("Run456", 3600);
  const std::string other = Write(".other.nsf.tmp-AbC123", "");
  Age(other, 3600);
  // A writer that still runs holds SQLite's write lock.
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(running.c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  Age(running, 3600);

  dxl::ImportSummary summary = ImportText(Database(Memo("")));
  sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(writer);
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_NE(NotesText(summary).find("removed " + killed +
                                    ", a temporary store left by an import that was killed"),
            std::string::npos)
      << NotesText(summary);
  EXPECT_FALSE(AnyTemporaryBut({fresh, running}));
}

TEST_F(TemporaryStores, AStoppedImportLeavesNoneAndKeepsTheStore) {
  const std::string store = dir_ / "store.nsf";
  testing_support::WriteFileBytes(store, "the old store");
  std::string documents;
  for (int i = 0; i < 2000; ++i)
    documents += Memo("<item name='Body'><text>" + std::string(500, 'x') + "</text></item>");
  dxl::ImportOptions options;
  options.Inputs = {Write("export.dxl", Database(documents))};
  options.StorePath = store;
  // Asked once a piece was read: by then the store's writer has begun.
  int asked = 0;
  options.StopRequested = [&] { return ++asked > 2; };
  EXPECT_THROW(dxl::ImportDxl(options), dxl::ImportStopped);
  EXPECT_GT(asked, 2);
  EXPECT_FALSE(AnyTemporaryBut({}));
  EXPECT_EQ(testing_support::ReadFileBytes(store), "the old store");
}

}  // namespace
