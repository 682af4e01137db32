// A store damaged after it was built, converted by the pellitrane program:
// the value that fails its checksum is an error the run log counts, never
// output changed in silence.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ln/store_builder.h"
#include "tests/support/log_text.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

TEST(DamagedStoreConvert, TheDamagedAttachmentIsACountedError) {
  const std::string program = std::string(PELLITRANE_BIN_DIR) + "/pellitrane";
  if (!fs::exists(program)) GTEST_SKIP() << "pellitrane is not built";
  testing_support::ScratchDir dir;
  const std::string store = dir / "mail.nsf";
  ln::BuildStoreFromText(R"json({"documents": [
      {"key": "a", "form": "Memo", "items": {"Subject": "Intact", "From": "CN=Ann Lee/O=Corp"}},
      {"key": "b", "form": "Memo", "items": {"Subject": "With attachment", "From": "CN=Ann Lee/O=Corp"},
       "attachments": [{"name": "report.txt", "text": "ATTACHMENT-CONTENT"}]}],
    "views": [{"name": "($Inbox)", "folder": true, "entries": ["a", "b"]}]})json",
                         store);
  std::string bytes = ReadFileBytes(store);
  const size_t at = bytes.find("ATTACHMENT-CONTENT");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 4] ^= 0x01;
  WriteFileBytes(store, bytes);
  fs::create_directory(dir / "out");
  fs::create_directory(dir / "logs");

  const std::string command = "'" + program + "' convert -q --log-dir '" + (dir / "logs") + "' -o '" +
                              (dir / "out") + "' '" + store + "' 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  std::string output;
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = ::pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 1) << output;

  std::string log;
  for (const auto& entry : fs::directory_iterator(dir / "logs"))
    if (entry.path().extension() == ".txt")
      log = testing_support::Utf16LEToUtf8(ReadFileBytes(entry.path()));
  EXPECT_NE(log.find("Total Errors:\t1"), std::string::npos) << log;
  // The damaged bytes reach no output file.
  const std::string mbox = ReadFileBytes(dir / "out/mail.nsf/Inbox/MboxFile.mbx");
  EXPECT_NE(mbox.find("Subject:"), std::string::npos);
  EXPECT_EQ(mbox.find("report.txt"), std::string::npos);
}

}  // namespace
