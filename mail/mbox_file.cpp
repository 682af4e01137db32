#include "mail/mbox_file.h"

#include "sys/civil_time.h"
#include "sys/digits.h"
#include "sys/whole_file.h"
#include "sys/write_failure.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The position of the first CR or LF in `bytes` from `from` on; the size
// when there is none. Sixteen bytes per step where SSE2 is there (always
// on x86-64), so long lines pass fast.
size_t FindLineEnd(std::string_view bytes, size_t from) {
  const char* const p = bytes.data();
  const size_t n = bytes.size();
  size_t i = from;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; i + 64 <= n; i += 64) {
    int masks[4];
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16 * k));
      masks[k] = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    }
    if ((masks[0] | masks[1] | masks[2] | masks[3]) == 0) continue;
    for (int k = 0; k < 4; ++k)
      if (masks[k] != 0)
        return i + 16 * static_cast<size_t>(k) + static_cast<size_t>(__builtin_ctz(masks[k]));
  }
#endif
  for (; i < n; ++i)
    if (p[i] == '\r' || p[i] == '\n') return i;
  return n;
}

// Whether the line that starts at `line` begins with "From " after any
// number of ">".
bool IsFromLine(std::string_view message, size_t line) {
  while (line < message.size() && message[line] == '>') ++line;
  return message.compare(line, 5, "From ") == 0;
}

// Hands the bytes of one standard entry to `put`, piece by piece: the
// separator and LF, then the message in runs between the CRs of its CR LF
// line ends (left out) and the lines that need one more ">" (after any
// number of ">" they begin with "From "), a line end when the message lacks
// one, and an empty line. One scan finds both, looking only at CRs and LFs.
// The stretches in `plain` (LF base64 lines) hold neither a CR nor a
// "From " line and are stepped over; only the line after one is looked at.
template <class Put>
void PutStandardMboxEntry(std::string_view message, std::string_view separator,
                          std::span<const PlainSpan> plain, Put&& put) {
  put(separator);
  put("\n");
  size_t span = 0;
  // The next CR or LF at or after `from` outside the plain stretches, or
  // the last LF of a stretch, after which a line starts.
  const auto next = [&](size_t from) {
    for (;;) {
      while (span < plain.size() && (plain[span].Offset + plain[span].Size <= from ||
                                     plain[span].Offset + plain[span].Size > message.size()))
        ++span;
      const size_t limit = span < plain.size() ? plain[span].Offset : message.size();
      if (from < limit) {
        const size_t at = FindLineEnd(message.substr(0, limit), from);
        if (at < limit) return at;
      }
      if (span == plain.size()) return message.size();
      const size_t end = plain[span].Offset + plain[span].Size;
      if (end - 1 >= from && message[end - 1] == '\n') return end - 1;
      from = std::max(from, end);
    }
  };
  size_t run = 0;
  const auto quote_line_at = [&](size_t line) {
    if (!IsFromLine(message, line)) return;
    put(message.substr(run, line - run));
    put(">");
    run = line;
  };
  quote_line_at(0);
  for (size_t at = next(0); at < message.size(); at = next(at + 1)) {
    if (message[at] == '\n') {
      quote_line_at(at + 1);
    } else if (at + 1 < message.size() && message[at + 1] == '\n') {
      // The CR of a CR LF: left out, and the line after it looked at.
      put(message.substr(run, at - run));
      run = at + 1;
      quote_line_at(at + 2);
      ++at;
    }
  }
  put(message.substr(run));
  if (!message.empty() && message.back() != '\n') put("\n");
  put("\n");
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
  sys::AppendSignedDecimal(line, utc.tm_year + 1900LL);
  return line;
}

std::string StandardMboxEntry(std::string_view message, std::string_view separator,
                              std::span<const PlainSpan> plain) {
  std::string entry;
  entry.reserve(separator.size() + message.size() + 16);
  PutStandardMboxEntry(message, separator, plain,
                       [&entry](std::string_view piece) { entry += piece; });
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
  const std::string open_path = append || special ? path : sys::PartialPath(path);
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append || special ? O_APPEND : O_TRUNC);
  const int fd = ::open(open_path.c_str(), flags, 0666);
  if (fd < 0) {
    sys::NoteWriteFailure(path, errno);
    return false;
  }
  const off_t end = ::lseek(fd, 0, SEEK_END);
  fd_ = fd;
  path_ = path;
  open_path_ = open_path;
  end_ = end < 0 ? 0 : end;
  if (!special) write_behind_.Follow(fd, end_);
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
  int error = 0;
  long long added = 0;
  size_t next = 0;
  while (written && next < pieces_.size()) {
    const int count = static_cast<int>(std::min<size_t>(pieces_.size() - next, IOV_MAX));
    const ssize_t n = ::writev(fd_, pieces_.data() + next, count);
    if (n < 0) {
      error = errno;
      written = error == EINTR;
      continue;
    }
    if (n == 0) {
      error = EIO;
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
    write_behind_.Grown(end_);
    return true;
  }
  // Cut off what reached the file of this entry, so the next entry does not
  // continue a broken one. A device cannot be cut and is left as it is.
  if (added > 0 && ::ftruncate(fd_, end_) == 0) ::lseek(fd_, end_, SEEK_SET);
  write_behind_.CutTo(end_);
  sys::NoteWriteFailure(path_, error);
  return false;
}

bool MboxFile::AppendStandardEntry(std::string_view message, std::string_view separator,
                                   std::span<const PlainSpan> plain) {
  if (fd_ < 0) return false;
  // Long runs are written from the message where they are; short ones
  // (header lines, text lines) are gathered in `short_runs_`, which may
  // grow meanwhile, so its pieces are kept as offsets until the end.
  constexpr size_t kLongRun = 4096;
  std::vector<StagedPiece>& staged = staged_;
  staged.clear();
  short_runs_.clear();
  PutStandardMboxEntry(message, separator, plain, [&](std::string_view run) {
    if (run.empty()) return;
    if (run.size() >= kLongRun) {
      staged.push_back(StagedPiece{run.data(), 0, run.size()});
      return;
    }
    if (staged.empty() || staged.back().Data)
      staged.push_back(StagedPiece{nullptr, short_runs_.size(), 0});
    short_runs_ += run;
    staged.back().Size += run.size();
  });
  for (const StagedPiece& piece : staged) {
    char* data = piece.Data ? const_cast<char*>(piece.Data) : short_runs_.data() + piece.Offset;
    pieces_.push_back(iovec{data, piece.Size});
  }
  const bool written = WriteEntry();
  // A large message's short runs are not kept for the next entry.
  if (short_runs_.capacity() > (1u << 20)) std::string().swap(short_runs_);
  return written;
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
  errno = 0;
  const bool reached_disk = write_behind_.Stop();
  bool ok = ::close(fd_) == 0 && reached_disk;
  int error = ok ? 0 : errno != 0 ? errno : EIO;
  fd_ = -1;
  if (open_path_ != path_ && std::rename(open_path_.c_str(), path_.c_str()) != 0) {
    if (ok) error = errno;
    ok = false;
  }
  if (!ok) sys::NoteWriteFailure(path_, error);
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
