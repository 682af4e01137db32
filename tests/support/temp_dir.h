// A scratch directory for one test, removed with its contents afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "sys/temp_folder.h"

namespace testing_support {

// The folder lives exactly as long as this object, since it is the sys::TempFolder member;
// operator/ joins by plain concatenation and adds no separator of its own.
class ScratchDir {
 public:
  ScratchDir() : folder_() {}
  const std::string& Path() const { return folder_.Path(); }
  std::string operator/(const std::string& name) const { return folder_.Path() + name; }

 private:
  sys::TempFolder folder_;
};

// A file that cannot be opened yields an empty string, because the failed stream gives the
// iterators nothing to read.
inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

}  // namespace testing_support
