// What the mail and task writers share: one record made into one MIME
// message (header fields as UTF-8 encoded words, the body as the first
// part, the document's links and attachments as base64 parts), and the
// message stored in the folder's MBOX file or an EML file of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/log_writer.h"
#include "app/lotus_notes_app.h"
#include "ln/ln.h"
#include "mail/mbox_file.h"
#include "notes/rich_text_html.h"

namespace mail {

// The parts of a record that go into a message.
struct MessageContent {
  std::string_view To;
  std::string_view From;
  std::string_view Cc;
  std::string_view Bcc;
  std::string_view Subject;
  std::string_view DateText;
  bool BodyIsHtml = false;
  std::string_view Body;
  const std::vector<notes::HtmlImage>* BodyImages = nullptr;
  // Whether the record names attachments: only then is the document asked
  // for them.
  bool HasAttachments = false;
  // Carried as a text attachment when not empty (mail only).
  std::string_view ItemDump;
};

// The name of the part that carries the item dump.
inline constexpr std::string_view kItemDumpFileName = "InternetHeaders.txt";

// The bytes of one serialised message.
struct MessageBytes {
  std::unique_ptr<char[]> Data;
  std::size_t Size = 0;
  std::string_view View() const { return {Data.get(), Size}; }
};

// Builds the message of `content` for the document `note_id` of the open
// `database` and returns its bytes, writing the message's lines
// of the run log as it goes:
//   "Item Name:\t" + From + " " + Subject (each when not empty) CR LF;
//   with SaveDocLink 1 and links in the document:
//     "Link Documents :\t" + "1.ndl," + "2.ndl," ... CR LF;
//   when the record names attachments:
//     "Attachments:\t" + each carried name + "," ... CR LF, with
//     "ERROR: " + name + " is not dump.\r\n" (one error counted) for an
//     attachment that cannot be detached or read, or whose size is
//     31,457,280 bytes or more (a message cannot carry it).
//
// The message, field by field: Date (when DateText parses as
// month/day/year hour:minute:second), From, To, CC, BCC, Subject (each when
// not empty, each one encoded word), Content-Type multipart/mixed with a
// boundary. The first part holds the body (text/plain or text/html,
// charset UTF-8, 8bit; no fields and no content for an empty body); an HTML
// body with pictures makes it a multipart/related of the text/html part and
// one inline part per picture with its Content-ID. Then one
// application/octet-stream base64 part per document link (its NDL file,
// named 1.ndl, 2.ndl ...) and per attachment (named after the file), and
// the item dump as a text attachment kItemDumpFileName.
//
// Throws LNError, std::bad_alloc or std::runtime_error when the message
// cannot be made.
MessageBytes BuildMessage(const MessageContent& content, NOTEID note_id, const LNDatabase& database,
                          app::CLotusNotesApp& settings, app::LogWriter& log);

// BuildMessage into `bytes`; a message that cannot be made logs
// `error_line`, counts one error, empties `bytes` and returns false.
bool BuildMessageBytes(const MessageContent& content, NOTEID note_id, const LNDatabase& database,
                       app::CLotusNotesApp& settings, app::LogWriter& log,
                       std::string_view error_line, std::string& bytes);

// BuildMessage, then the bytes appended to `mbox` (with mbox_mode) or
// written to a new file at `output_path` (an existing file is replaced).
// Any failure, the output included (MBOX file missing or not open, file not
// created, disk full), logs `error_line`, counts one error and returns
// false; nothing of the message stays in the output then.
bool WriteMessage(const MessageContent& content, const std::string& output_path, NOTEID note_id,
                  bool mbox_mode, MboxFile* mbox, const LNDatabase& database,
                  app::CLotusNotesApp& settings, app::LogWriter& log, std::string_view error_line);

// Parses a date text of the readers, "%d/%d/%d %d:%d:%d" as month, day,
// year, hour, minute, second. False for anything else, or for a date or
// time that does not exist.
bool ParseDateText(std::string_view text, int* year, int* month, int* day, int* hour, int* minute,
                   int* second);

}  // namespace mail
