// MBOX files. In the classic layout each message goes behind a "From - "
// separator line that carries the day it was written, with CR LF line
// ends. In the standard layout (RFC 4155) the separator names the sender
// and the mail's date, lines end in LF and an empty line ends each entry.
// In both, a message line that begins with "From " after any number of ">"
// gets one more ">" (mboxrd quoting), so a reader never splits a message
// at a line of its body.
#pragma once

#include <sys/uio.h>

#include <ctime>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sys/code_page.h"
#include "sys/write_behind.h"

namespace mail {

// The separator's date: `local_time` as "%A, %B %d, %Y" with English names
// whatever the process locale (Saturday, March 07, 2009), in the ANSI code
// page `ansi`.
std::string MboxDateText(const std::tm& local_time, const sys::CodePage& ansi);

// MboxDateText of the current local time.
std::string MboxDateText(const sys::CodePage& ansi);

// Appends one MBOX entry to the bytes in `mbox`: "From - ", `date_text`,
// CR LF, then the message with its "From " lines quoted. A message that
// does not end with a line break gets CR LF, so the next separator starts a
// line of its own.
void AppendToMbox(std::string& mbox, std::string_view message, std::string_view date_text);

// The same entry written to `mbox` and flushed. False when the bytes did
// not reach the stream (or it had failed before).
bool AppendToMbox(std::ostream& mbox, std::string_view message, std::string_view date_text);

// The standard separator line without its line end (RFC 4155):
// "From " + the sender's address (MAILER-DAEMON when empty) + " " + `date`
// in UTC in asctime form ("From ann@example.com Mon Mar  7 08:05:00 2011").
std::string StandardMboxSeparator(std::string_view sender_address, std::time_t date);

// A stretch of a message: whole LF lines without a CR, none beginning with
// "From " (base64 lines made for an LF output), which a standard entry
// holds unchanged, so it is not looked at.
struct PlainSpan {
  size_t Offset = 0;
  size_t Size = 0;
};

// One standard MBOX entry: `separator` and LF, the message with every
// CR LF made LF and its "From " lines quoted, a line end when the message
// lacks one, and an empty line. `plain` lists, in order, stretches of the
// message known to need no change (spans outside the message are ignored).
std::string StandardMboxEntry(std::string_view message, std::string_view separator,
                              std::span<const PlainSpan> plain = {});

// An MBOX file open for writing, owned for the time a folder is exported.
// Every append is checked; an append that fails (disk full, write error)
// is cut off again, so the file holds only whole entries.
class MboxFile {
 public:
  MboxFile() = default;
  ~MboxFile();
  MboxFile(const MboxFile&) = delete;
  MboxFile& operator=(const MboxFile&) = delete;

  // Creates the file empty under its partial name (path + ".partial"),
  // renamed to `path` by Close, or with `append` opens `path` itself to add
  // to its end (creating it when missing). False when it cannot be opened.
  bool Open(const std::string& path, bool append = false);

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

  // Appends one entry (see AppendToMbox). False when the file is not open
  // or the bytes did not reach the disk; the file then ends after the last
  // entry that did.
  bool Append(std::string_view message, std::string_view date_text);

  // Appends one standard entry: the bytes StandardMboxEntry makes of
  // `message` and `separator`, written without a copy of the message's
  // long runs. The same checks as Append.
  bool AppendStandardEntry(std::string_view message, std::string_view separator,
                           std::span<const PlainSpan> plain = {});

  // Appends one entry dated now, in the ANSI code page `ansi`. The date's
  // text is made once per day, not once per entry.
  bool AppendDatedNow(std::string_view message, const sys::CodePage& ansi);

  // Closes the file and gives a new file its name; false when it was not
  // open, the close or the renaming failed, or the system said earlier
  // entries did not reach the disk.
  bool Close();

 private:
  // Writes the pieces gathered in `pieces_` with as few system calls as
  // the system's vector limit allows. Ends the entry: keeps it when every
  // byte was written, else cuts the file back to the end of the last whole
  // entry. Clears `pieces_`.
  bool WriteEntry();

  // Unbuffered descriptor: every write reaches the file or fails at once,
  // so a failed entry never leaves bytes behind to be written later.
  int fd_ = -1;
  std::string path_;       // the final name
  std::string open_path_;  // the name while open (partial for a new file)
  // Where the file ends after the last whole entry.
  long long end_ = 0;
  // Hands the written entries to the disk as the file grows, so a large
  // folder does not fill the page cache.
  sys::WriteBehind write_behind_;
  // The pieces of the entry being written, pointing into its message.
  std::vector<iovec> pieces_;
  // The short runs of the standard entry being written, and its pieces
  // before they become iovecs (a short run is kept by its offset, as
  // short_runs_ may grow meanwhile).
  std::string short_runs_;
  struct StagedPiece {
    const char* Data;  // null: at `Offset` in short_runs_
    size_t Offset;
    size_t Size;
  };
  std::vector<StagedPiece> staged_;
  // The separator date of AppendDatedNow and the day and code page it was
  // made for.
  std::string date_text_;
  std::time_t date_second_ = -1;
  int date_day_ = -1;
  int date_year_ = -1;
  const sys::CodePage* date_code_page_ = nullptr;
};

// The file-path form: appends one entry to the MBOX file at `path`,
// creating the file when it is missing. False when it fails.
bool AppendToMboxFile(const std::string& path, std::string_view message,
                      std::string_view date_text);

}  // namespace mail
