// Replays a fuzz target outside libFuzzer: calls its LLVMFuzzerTestOneInput
// once for every file of each folder named on the command line (the seed
// corpus and the saved crash inputs). A target reports a fault by crashing
// or aborting, which ends this program with a failure; so does a folder
// that is missing or holds no input, since a replay of nothing proves
// nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

// The regular files of `folder` in name order, so that runs are repeatable.
std::vector<fs::path> InputsOf(const fs::path& folder) {
  std::vector<fs::path> inputs;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) inputs.push_back(it->path());
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

bool Replay(const fs::path& input) {
  std::ifstream in(input, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  // A buffer of exactly the input's size, as libFuzzer gives it, so that a
  // sanitizer build sees a read past the end.
  std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
  std::copy(bytes.begin(), bytes.end(), data.get());
  std::printf("%s\n", input.c_str());
  std::fflush(stdout);
  LLVMFuzzerTestOneInput(data.get(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER...\n", argv[0]);
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const fs::path folder(argv[i]);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
      std::fprintf(stderr, "%s: no such folder\n", argv[i]);
      status = 1;
      continue;
    }
    const std::vector<fs::path> inputs = InputsOf(folder);
    if (inputs.empty()) {
      std::fprintf(stderr, "%s: holds no input\n", argv[i]);
      status = 1;
    }
    for (const fs::path& input : inputs)
      if (!Replay(input)) {
        std::fprintf(stderr, "%s: cannot be read\n", input.c_str());
        status = 1;
      }
    std::printf("%zu inputs replayed from %s\n", inputs.size(), argv[i]);
  }
  return status;
}
