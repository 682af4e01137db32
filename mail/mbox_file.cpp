#include "mail/mbox_file.h"

#include "sys/civil_time.h"
#include "sys/digits.h"
#include "sys/whole_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <iomanip>
#include <locale>
#include <sstream>

namespace mail {
namespace {

constexpr std::string_view kSeparatorStart = "From - ";
constexpr std::string_view kQuotedLineStart = "From ";
constexpr std::string_view kCrLf = "\r\n";

// Hands the bytes of one entry to `put`, piece by piece: the separator line,
// then the message in runs between the lines that need one more ">".
template <class Put>
void PutMboxEntry(std::string_view message, std::string_view date_text, Put&& put) {
  put(kSeparatorStart);
  put(date_text);
  put(kCrLf);
  size_t run_start = 0;
  size_t line = 0;
  while (line < message.size()) {
    size_t text = message.find_first_not_of('>', line);
    if (text != std::string_view::npos &&
        message.compare(text, kQuotedLineStart.size(), kQuotedLineStart) == 0) {
      put(message.substr(run_start, line - run_start));
      put(">");
      run_start = line;
    }
    size_t end = message.find('\n', line);
    if (end == std::string_view::npos) break;
    line = end + 1;
  }
  put(message.substr(run_start));
  if (!message.empty() && message.back() != '\n') put(kCrLf);
}

// Whether the line starting at `line` needs one more ">".
bool NeedsQuote(std::string_view message, size_t line) {
  const size_t text = message.find_first_not_of('>', line);
  return text != std::string_view::npos && message.compare(text, kQuotedLineStart.size(), kQuotedLineStart) == 0;
}

}  // namespace

std::string StandardMboxSeparator(std::string_view sender_address, std::time_t date) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm utc{};
  if (!sys::UtcFields(date, &utc)) sys::UtcFields(0, &utc);
  std::string line = "From ";
  line += sender_address.empty() ? std::string_view("MAILER-DAEMON") : sender_address;
  line += ' ';
  line += kDays[utc.tm_wday % 7];
  line += ' ';
  line += kMonths[utc.tm_mon % 12];
  line += utc.tm_mday < 10 ? "  " : " ";
  sys::AppendDecimal(line, static_cast<unsigned>(utc.tm_mday));
  line += ' ';
  for (const int part : {utc.tm_hour, utc.tm_min}) {
    sys::AppendDecimal(line, static_cast<unsigned>(part), 2);
    line += ':';
  }
  sys::AppendDecimal(line, static_cast<unsigned>(utc.tm_sec), 2);
  line += ' ';
  const int year = utc.tm_year + 1900;
  if (year < 0) line += '-';
  sys::AppendDecimal(line, static_cast<unsigned>(year < 0 ? -year : year));
  return line;
}

std::string StandardMboxEntry(std::string_view message, std::string_view separator) {
  std::string entry;
  entry.reserve(separator.size() + message.size() + 16);
  entry += separator;
  entry += '\n';
  size_t line = 0;
  while (line < message.size()) {
    if (NeedsQuote(message, line)) entry += '>';
    size_t end = message.find('\n', line);
    if (end == std::string_view::npos) {
      entry += message.substr(line);
      entry += '\n';
      break;
    }
    const size_t text_end = end > line && message[end - 1] == '\r' ? end - 1 : end;
    entry += message.substr(line, text_end - line);
    entry += '\n';
    line = end + 1;
  }
  entry += '\n';
  return entry;
}

std::string MboxDateText(const std::tm& local_time, const sys::CodePage& ansi) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << std::put_time(&local_time, "%A, %B %d, %Y");
  return ansi.FromUtf8(text.str());
}

std::string MboxDateText(const sys::CodePage& ansi) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return MboxDateText(local, ansi);
}

void AppendToMbox(std::string& mbox, std::string_view message, std::string_view date_text) {
  mbox.reserve(mbox.size() + kSeparatorStart.size() + date_text.size() + message.size() + 8);
  PutMboxEntry(message, date_text, [&mbox](std::string_view piece) { mbox += piece; });
}

bool AppendToMbox(std::ostream& mbox, std::string_view message, std::string_view date_text) {
  PutMboxEntry(message, date_text, [&mbox](std::string_view piece) {
    mbox.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  });
  mbox.flush();
  return mbox.good();
}

MboxFile::~MboxFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool MboxFile::Open(const std::string& path, bool append) {
  if (fd_ >= 0) Close();
  // A new file is written under its partial name until it is closed; a
  // device or pipe is written as it is.
  struct stat info {};
  const bool special = ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
  const std::string open_path = append || special ? path : path + sys::kPartialSuffix;
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append || special ? O_APPEND : O_TRUNC);
  const int fd = ::open(open_path.c_str(), flags, 0666);
  if (fd < 0) return false;
  const off_t end = ::lseek(fd, 0, SEEK_END);
  fd_ = fd;
  path_ = path;
  open_path_ = open_path;
  end_ = end < 0 ? 0 : end;
  return true;
}

bool MboxFile::Append(std::string_view message, std::string_view date_text) {
  if (fd_ < 0) return false;
  PutMboxEntry(message, date_text, [this](std::string_view piece) {
    if (!piece.empty()) pieces_.push_back(iovec{const_cast<char*>(piece.data()), piece.size()});
  });
  return WriteEntry();
}

bool MboxFile::WriteEntry() {
  bool written = true;
  long long added = 0;
  size_t next = 0;
  while (written && next < pieces_.size()) {
    const int count = static_cast<int>(std::min<size_t>(pieces_.size() - next, IOV_MAX));
    const ssize_t n = ::writev(fd_, pieces_.data() + next, count);
    if (n < 0) {
      written = errno == EINTR;
      continue;
    }
    if (n == 0) {
      written = false;
      continue;
    }
    added += n;
    // Skips what was written; a piece written in part keeps its rest.
    for (size_t left = static_cast<size_t>(n); left > 0;) {
      iovec& piece = pieces_[next];
      if (left >= piece.iov_len) {
        left -= piece.iov_len;
        ++next;
      } else {
        piece.iov_base = static_cast<char*>(piece.iov_base) + left;
        piece.iov_len -= left;
        left = 0;
      }
    }
  }
  pieces_.clear();
  if (written) {
    end_ += added;
    return true;
  }
  // Cut off what reached the file of this entry, so the next entry does not
  // continue a broken one. A device cannot be cut and is left as it is.
  if (added > 0 && ::ftruncate(fd_, end_) == 0) ::lseek(fd_, end_, SEEK_SET);
  return false;
}

bool MboxFile::AppendEntry(std::string_view entry) {
  if (fd_ < 0) return false;
  if (!entry.empty()) pieces_.push_back(iovec{const_cast<char*>(entry.data()), entry.size()});
  return WriteEntry();
}

bool MboxFile::AppendDatedNow(std::string_view message, const sys::CodePage& ansi) {
  // The local day is looked up once a second at most: localtime_r takes
  // the C library's time-zone lock.
  const std::time_t now = std::time(nullptr);
  if (now == date_second_ && &ansi == date_code_page_) return Append(message, date_text_);
  std::tm local{};
  localtime_r(&now, &local);
  date_second_ = now;
  if (local.tm_yday != date_day_ || local.tm_year != date_year_ || &ansi != date_code_page_) {
    date_text_ = MboxDateText(local, ansi);
    date_code_page_ = &ansi;
    date_day_ = local.tm_yday;
    date_year_ = local.tm_year;
  }
  return Append(message, date_text_);
}

bool MboxFile::Close() {
  if (fd_ < 0) return false;
  bool ok = ::close(fd_) == 0;
  fd_ = -1;
  if (open_path_ != path_) ok = std::rename(open_path_.c_str(), path_.c_str()) == 0 && ok;
  return ok;
}

bool AppendToMboxFile(const std::string& path, std::string_view message,
                      std::string_view date_text) {
  MboxFile file;
  if (!file.Open(path, true)) return false;
  bool appended = file.Append(message, date_text);
  return file.Close() && appended;
}

}  // namespace mail
