#include "engine/export_options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace engine {

std::optional<app::DateRange> PredefinedPeriodRange(int index, const std::tm& now) {
  const int y = now.tm_year + 1900;
  const int m = now.tm_mon + 1;
  const int dow = now.tm_wday + 1;  // 1 for Sunday to 7 for Saturday
  auto now_ole =
      app::OleDateTime::FromParts(y, m, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
  auto days_before = [&](int days) {
    app::OleDateTime t = now_ole;
    t.Value -= days;
    return t;
  };
  // First day of month m - k, wrapping into the previous year.
  auto month_start = [&](int k) {
    int month = m - k, year = y;
    if (month < 1) {
      month += 12;
      year -= 1;
    }
    return app::OleDateTime::FromParts(year, month, 1);
  };
  app::DateRange range;
  switch (index) {
    case 1:
    case 2:
    case 3:
      range.Start = days_before(dow + 5 + 7 * (index - 1));
      range.End = days_before(dow - 1);
      return range;
    case 4:
    case 5:
    case 6: {
      range.Start = month_start(3 * (index - 3));
      range.End = month_start(0);
      range.End.Value -= 1;
      return range;
    }
    case 7:
    case 8:
    case 9:
      range.Start = app::OleDateTime::FromParts(y - (index - 6), 1, 1);
      range.End = app::OleDateTime::FromParts(y - 1, 12, 31);
      return range;
    default:
      return std::nullopt;
  }
}

std::string ValidateDestination(const std::string& text, std::string& destination) {
  struct stat st;
  if (text.empty() || ::stat(text.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return kInvalidDestinationMessage;
  // A file is made and removed again: the folder's mode alone does not
  // tell a read-only mount, a full disk or a superuser's rights.
  std::string probe = text + (text.back() == '/' ? "" : "/") + ".pellitrane-probe-XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return kUnwritableDestinationPrefix + text;
  ::close(fd);
  ::unlink(probe.c_str());
  destination = text;
  if (destination.back() != '/') destination += '/';
  return "";
}

}  // namespace engine
