// The writer of mails and tasks: one record made into one MIME message
// (header fields as UTF-8 encoded words, the body as the first part, the
// document's links and attachments as base64 parts), and the message
// handed to the folder's MBOX file or an EML file of its own.
#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/conversion_settings.h"
#include "app/log_writer.h"
#include "mail/mail_record.h"
#include "mail/mbox_file.h"
#include "sys/write_behind.h"

namespace mail {

// The run-log lines of a mail and of a task that could not be written.
inline constexpr std::string_view kMailNotWrittenLine = "ERROR:Mail Entry is Not Dump \r\n";
inline constexpr std::string_view kTaskNotWrittenLine = "ERROR:Task Entry is Not Dump \r\n";

// The name of the part that carries the item dump.
inline constexpr std::string_view kItemDumpFileName = "InternetHeaders.txt";

// The bytes of one serialised message.
struct MessageBytes {
  std::unique_ptr<char[]> Data;
  std::size_t Size = 0;
  // With LF base64 lines: where they are, so that an LF output need not
  // look at them.
  std::vector<PlainSpan> Base64Spans;
  std::string_view View() const { return {Data.get(), Size}; }
};

// Where a written message goes: it takes the whole message and answers
// whether every byte reached the output.
struct MessageSink {
  MessageSink() = default;
  // An output that keeps the message's CR LF line ends.
  template <class Function,
            class = std::enable_if_t<std::is_invocable_r_v<bool, Function&, std::string_view>>>
  MessageSink(Function write)
      : Write([write = std::move(write)](std::string_view message,
                                         std::span<const PlainSpan>) mutable {
          return write(message);
        }) {}

  explicit operator bool() const { return static_cast<bool>(Write); }
  bool operator()(std::string_view message) const { return Write(message, {}); }

  // Writes the message. `base64_spans` says where its base64 lines are
  // when they end in LF alone (see LfLineEnds), so that the output need
  // not look at them; it is empty otherwise.
  std::function<bool(std::string_view message, std::span<const PlainSpan> base64_spans)> Write;
  // Whether the output makes every line end LF (a standard MBOX file): the
  // message's base64 lines are then made with LF alone, so the output need
  // not rewrite them.
  bool LfLineEnds = false;
};

// Appends to `mbox` behind a "From - " line dated now in the ANSI code page
// `ansi`; fails when `mbox` is null or not open.
MessageSink MboxSink(MboxFile* mbox, const sys::CodePage& ansi);

// The folder's MBOX file in the entry form of the settings' layout
// (MessageFormat::Mbox): the "From - " entry dated now, or the standard
// entry (StandardMboxEntry) whose separator names the first sender address
// of `content` and its date.
MessageSink MboxSink(MboxFile* mbox, const MessageContent& content,
                     const app::ConversionSettings& settings);

// The time a date text of the readers names (local time); now when it
// does not parse.
std::time_t MessageTime(std::string_view date_text);

// A new EML file at `path`; an existing file is replaced. A large file is
// handed to `behind` (see sys::WriteBehindFiles) when given.
MessageSink EmlFileSink(std::string path, sys::WriteBehindFiles* behind = nullptr);

// Builds the message of `content` in the format the settings' layout
// selects (MessageFormat: kClassicFormat or kStandardFormat) and returns
// its bytes, writing the message's lines of the run log as it goes:
//   "Item Name:\t" + From + " " + Subject (each when not empty) CR LF;
//   when the body's document links are listed:
//     "Link Documents :\t" + "1.ndl," + "2.ndl," ... CR LF;
//   when the message takes attached files (in the classic format: when the
//   document has any):
//     "Attachments:\t" + each carried name + "," ... CR LF, with
//     "ERROR: " + name + " is not dump.\r\n" (one error counted) for a file
//     whose bytes cannot be had, or whose size is 31,457,280 bytes or more
//     (a message cannot carry it).
//
// The message, field by field: Date (when DateText parses as
// month/day/year hour:minute:second), From, To, Cc, Bcc (each when not
// empty; one encoded word of the text, or the address lists), Subject,
// then what the format adds (Message-ID, In-Reply-To and References when
// the record has them; MIME-Version 1.0; Status "RO" or "O" and
// X-Mozilla-Status 0001 or 0000 from IsRead), Content-Type multipart/mixed
// with a boundary. The first part holds the body (text/plain or text/html,
// charset UTF-8, in the format's body text; an empty body gives an empty
// part in the classic format); an HTML body with pictures makes it a
// multipart/related of the text/html part and one inline part per picture
// with its Content-ID. Then one base64 part per document link (its NDL
// file in the settings' ANSI code page, named 1.ndl, 2.ndl ...) and per
// attached file (named after the file), and the item dump as a text
// attachment kItemDumpFileName. A link list whose reading broke off gives
// the links read before the break, and the message is written all the
// same.
//
// A mail kept as MIME (MimeMessage) keeps its own body: the message's
// Content- fields and parts go out unchanged after the built fields (its
// Message-ID, In-Reply-To and References are in the record already). The
// document's attached files that the message does not carry, its links and
// the item dump make it a multipart/mixed with the original body first
// (or appended to the original's parts when it is a multipart/mixed); the
// classic format makes it one even with nothing to add.
//
// Throws LNError, std::bad_alloc or std::runtime_error when the message
// cannot be made (a store error while a file is fetched).
//
// With `lf_base64_lines` the lines of the base64 parts end in LF alone (for
// a sink with LfLineEnds); every other byte is the same.
MessageBytes BuildMessage(const MessageContent& content, const app::ConversionSettings& settings,
                          app::LogWriter& log, bool lf_base64_lines = false);

// BuildMessage into `bytes`; a message that cannot be made logs
// `error_line`, counts one error, empties `bytes` and returns false.
bool BuildMessageBytes(const MessageContent& content, const app::ConversionSettings& settings,
                       app::LogWriter& log, std::string_view error_line, std::string& bytes);

// BuildMessage, then the bytes handed to `sink`. Returns whether the
// message reached the output. Any failure, the output's included (MBOX file
// missing or not open, file not created, disk full), logs `error_line`
// (kMailNotWrittenLine or kTaskNotWrittenLine), counts one error and
// returns false; nothing of the message stays in the output then.
bool WriteMessage(const MessageContent& content, const app::ConversionSettings& settings,
                  app::LogWriter& log, std::string_view error_line, const MessageSink& sink);

}  // namespace mail
