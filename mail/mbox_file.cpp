#include "mail/mbox_file.h"

#include "sys/whole_file.h"

#include <sys/stat.h>
#include <unistd.h>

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
  gmtime_r(&date, &utc);
  char when[64];
  std::snprintf(when, sizeof when, "%s %s %2d %02d:%02d:%02d %d", kDays[utc.tm_wday % 7], kMonths[utc.tm_mon % 12],
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, utc.tm_year + 1900);
  std::string line = "From ";
  line += sender_address.empty() ? std::string_view("MAILER-DAEMON") : sender_address;
  line += ' ';
  line += when;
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
  if (file_) std::fclose(file_);
}

bool MboxFile::Open(const std::string& path, bool append) {
  if (file_) Close();
  // A new file is written under its partial name until it is closed; a
  // device or pipe is written as it is.
  struct stat info {};
  const bool special = ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
  const std::string open_path = append || special ? path : path + sys::kPartialSuffix;
  std::FILE* file = std::fopen(open_path.c_str(), append ? "ab+" : "wb+");
  if (!file) return false;
  // Unbuffered: every write reaches the file or fails at once, so a failed
  // entry never leaves bytes behind in a buffer to be written later.
  if (std::setvbuf(file, nullptr, _IONBF, 0) != 0 || std::fseek(file, 0, SEEK_END) != 0) {
    std::fclose(file);
    return false;
  }
  file_ = file;
  path_ = path;
  open_path_ = open_path;
  end_ = ftello(file_);
  if (end_ < 0) end_ = 0;
  return true;
}

bool MboxFile::Append(std::string_view message, std::string_view date_text) {
  if (!file_) return false;
  bool written = true;
  PutMboxEntry(message, date_text, [this, &written](std::string_view piece) { written = written && Put(piece); });
  return Finish(written);
}

bool MboxFile::Put(std::string_view piece) {
  return piece.empty() || std::fwrite(piece.data(), 1, piece.size(), file_) == piece.size();
}

bool MboxFile::Finish(bool written) {
  if (written && std::fflush(file_) == 0) {
    long long end = ftello(file_);
    if (end >= 0) {
      end_ = end;
      return true;
    }
  }
  // Cut off what reached the file of this entry, so the next entry does not
  // continue a broken one.
  std::clearerr(file_);
  if (ftruncate(fileno(file_), end_) == 0) fseeko(file_, end_, SEEK_SET);
  std::clearerr(file_);
  return false;
}

bool MboxFile::AppendEntry(std::string_view entry) {
  if (!file_) return false;
  return Finish(Put(entry));
}

bool MboxFile::AppendDatedNow(std::string_view message, const sys::CodePage& ansi) {
  return Append(message, MboxDateText(ansi));
}

bool MboxFile::Close() {
  if (!file_) return false;
  bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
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
