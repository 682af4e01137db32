// Environment variables set (or unset) for one scope and put back after.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace testing_support {

class ScopedEnv {
 public:
  // nullopt unsets the variable.
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A home folder of the test's own, with no desktop folder unless the test
// makes one (HOME/Desktop, or what its user-dirs.dirs in HOME/.config
// names), and no XDG_DESKTOP_DIR from the session.
class ScopedHome {
 public:
  explicit ScopedHome(const std::string& home)
      : home_("HOME", home),
        config_("XDG_CONFIG_HOME", home + "/.config"),
        desktop_("XDG_DESKTOP_DIR", std::nullopt) {}

 private:
  ScopedEnv home_, config_, desktop_;
};

}  // namespace testing_support
