/*
 * Checks that sys::TempFolder creates a folder with mode 0700, gives out distinct file paths
 * inside it, and removes the folder along with a file written there once it goes out of scope.
 */
#include "sys/temp_folder.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace {

TEST(TempFolder, IsPrivateAndRemovedWithItsFiles) {
  std::string path;
  {
    sys::TempFolder folder;
    path = folder.Path();
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::string a = folder.NewFilePath(".ndl");
    std::string b = folder.NewFilePath(".ndl");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind(path, 0), 0u);
    std::ofstream(a) << "x";
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
