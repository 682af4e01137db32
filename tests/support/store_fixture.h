// Builds NSF stores for tests from database descriptions given as text.
#pragma once

#include <string>

#include "ln/store_builder.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

// Builds `dir/name` from the description and returns its path.
inline std::string MakeStore(const ScratchDir& dir, const std::string& name,
                             const std::string& description) {
  std::string path = dir / name;
  ln::BuildStoreFromText(description, path, dir.Path());
  return path;
}

}  // namespace testing_support
