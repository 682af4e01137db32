// Where the run log's default folder is found, in a scratch home with its
// own user-dirs.dirs, and that looking never makes a folder.
#include "sys/desktop_folder.h"

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using testing_support::ScopedEnv;

// Each case gets a fresh scratch folder holding home and config, so neither the real user's
// folders nor an earlier case take part.
TEST(DesktopFolder, FollowsTheUserDirectoriesAndMakesNoFolder) {
  const struct Case {
    const char* what;
    std::optional<std::string> env;        // XDG_DESKTOP_DIR, relative to the scratch folder
    std::optional<std::string> user_dirs;  // the file's text; nullopt: no file
    const char* make;                      // a folder that exists, or ""
    const char* expected;                  // relative to the scratch folder, or "" for none
  } cases[] = {
      {"the file's $HOME entry",
       {},
       "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n",
       "home/Schreibtisch",
       "home/Schreibtisch"},
      {"an absolute entry, blanks and a comment",
       {},
       "# XDG_DESKTOP_DIR=\"$HOME/old\"\n  XDG_DESKTOP_DIR=\"@desk/\"\r\n",
       "desk",
       "desk"},
      {"the last entry counts",
       {},
       "XDG_DESKTOP_DIR=\"$HOME/first\"\nXDG_DESKTOP_DIR=\"$HOME/second\"\n",
       "home/second",
       "home/second"},
      {"a relative entry is not valid",
       {},
       "XDG_DESKTOP_DIR=\"Desk\"\n",
       "home/Desktop",
       "home/Desktop"},
      {"no file, ~/Desktop exists", {}, {}, "home/Desktop", "home/Desktop"},
      {"the session's variable", "session", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "session",
       "session"},
      {"the file names a folder that does not exist",
       {},
       "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n",
       "",
       ""},
      {"no file and no ~/Desktop", {}, {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ScratchDir dir;
    fs::create_directories(dir / "home");
    fs::create_directories(dir / "config");
    // An empty make string means no folder is created; the first character alone tells the two
    // apart.
    if (*c.make) fs::create_directories(dir / c.make);
    if (c.user_dirs) {
      std::string text = *c.user_dirs;
      // The '@' becomes the scratch path, giving an absolute entry; "@desk/" is expected back as
      // dir / "desk", with no trailing separator.
      if (size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, dir.Path());
      testing_support::WriteFileBytes(dir / "config/user-dirs.dirs", text);
    }
    ScopedEnv home("HOME", dir / "home");
    ScopedEnv config("XDG_CONFIG_HOME", dir / "config");
    ScopedEnv desktop("XDG_DESKTOP_DIR", c.env ? std::optional(dir / *c.env) : std::nullopt);
    // An empty expected string means DesktopFolder itself returns an empty string when no folder
    // is found.
    EXPECT_EQ(sys::DesktopFolder(), *c.expected ? dir / c.expected : "");
    // Looking must create none of these: home/Desk would appear if the relative entry "Desk" were
    // made under home; the case's own made folder is skipped.
    for (const std::string folder : {"home/Schreibtisch", "home/Desktop", "home/Desk"})
      if (folder != c.make) {
        EXPECT_FALSE(fs::exists(dir / folder)) << folder;
      }
  }
}

}  // namespace
