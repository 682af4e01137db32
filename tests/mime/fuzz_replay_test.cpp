// Replays the fuzz targets' checks over their seed corpus and over every
// saved crash input (fuzz/mime/regressions), so a fixed crash stays fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/mime/mime_fuzz_checks.h"
#include "tests/mime/test_util.h"

namespace {

namespace fs = std::filesystem;

using Check = std::string (*)(const std::uint8_t*, std::size_t);

// Runs the check on every regular file in the folder and returns how many it ran; a missing folder
// gives 0. The check returns an empty string on success, and any other text is reported together
// with the file's path.
int ReplayFolder(const fs::path& folder, Check check) {
  int count = 0;
  if (!fs::exists(folder)) return 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // The whole file is read as raw bytes.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(check(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "")
        << entry.path();
    ++count;
  }
  return count;
}

struct Target {
  const char* name;
  Check check;
};
// Each entry pairs a folder name under the root with the check that replays it.
constexpr Target kTargets[] = {{"decoders", mime_fuzz::CheckDecoders},
                               {"field_coders", mime_fuzz::CheckFieldCoders},
                               {"entities", mime_fuzz::CheckEntities}};

TEST(FuzzReplay, SeedCorpus) {
  mime_test::EnvironmentGuard guard;
  const fs::path root = fs::path(PELLITRANE_SOURCE_DIR) / "fuzz/mime/corpus";
  // Each target's folder must hold at least one file, so an empty or missing folder fails the
  // test.
  for (const Target& t : kTargets) EXPECT_GT(ReplayFolder(root / t.name, t.check), 0) << t.name;
}

TEST(FuzzReplay, SavedCrashInputs) {
  mime_test::EnvironmentGuard guard;
  const fs::path root = fs::path(PELLITRANE_SOURCE_DIR) / "fuzz/mime/regressions";
  // The saved crash inputs are held to the same rule: each target must have at least one.
  for (const Target& t : kTargets) EXPECT_GT(ReplayFolder(root / t.name, t.check), 0) << t.name;
}

}  // namespace
