#include "mail/message_writer.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "mail/writer_helpers.h"
#include "mime/mime.h"

namespace mail {
namespace {

constexpr std::string_view kOctetStream = "application/octet-stream";

// Removes a temporary file when it goes out of scope.
class TempFileGuard {
 public:
  explicit TempFileGuard(std::string path) : path_(std::move(path)) {}
  ~TempFileGuard() { std::remove(path_.c_str()); }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The whole file at `path`; false when it cannot be opened or read, or
// when it holds `limit` bytes or more.
bool ReadWholeFile(const std::string& path, std::uint64_t limit, std::string& bytes) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  struct stat info {};
  if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size >= limit) return false;
  bytes.resize(size);
  if (size > 0 && std::fread(bytes.data(), 1, size, file.get()) != size) return false;
  // The file may not have grown since fstat.
  return std::fgetc(file.get()) == EOF && !std::ferror(file.get());
}

// Writes `bytes` to a new file at `path`; a file that was not completely
// written is removed again (only a plain file: never a device).
bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = std::fclose(file) == 0 && ok;
  struct stat info {};
  if (!ok && lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) std::remove(path.c_str());
  return ok;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// A part that carries a file as base64: Content-Transfer-Encoding first,
// then Content-Type with the encoded-word file name.
void AddFilePart(mime::CMimeBody& message, std::string_view name, std::string_view bytes) {
  mime::CMimeBody* part = message.CreatePart();
  part->SetFieldValue("Content-Transfer-Encoding", "base64");
  part->SetFieldValue("Content-Type", kOctetStream);
  part->SetContentFromBytes(MakeUtf8EncodedWord(name), bytes.data(), bytes.size());
}

// The text part of a body: its type with charset UTF-8, 8bit, the text.
void FillTextPart(mime::CMimeBody& part, bool is_html, std::string_view text) {
  part.SetFieldValue("Content-Type", is_html ? "text/html" : "text/plain");
  part.SetCharset();
  part.SetFieldValue("Content-Transfer-Encoding", "8bit");
  if (part.SetText(text) < 0) throw std::bad_alloc();
}

// A boundary must not occur in the 8-bit text of a part (RFC 2046 section
// 5.1.1); the base64 parts cannot hold one. Draws new ones until it does
// not.
void KeepBoundaryOutOf(mime::CMimeBody& multipart, std::string_view text) {
  for (int attempt = 0; attempt < 32; ++attempt) {
    if (text.find("--" + multipart.GetBoundary()) == std::string_view::npos) return;
    multipart.SetBoundary();
  }
  throw std::runtime_error("no boundary that the body does not contain");
}

// The first part: the body, with its pictures when it is HTML that has any.
void AddBodyPart(mime::CMimeMessage& message, const MessageContent& content, app::LogWriter& log) {
  mime::CMimeBody* first = message.CreatePart();
  if (content.Body.empty()) return;
  const bool related = content.BodyIsHtml && content.BodyImages && !content.BodyImages->empty();
  if (!related) {
    FillTextPart(*first, content.BodyIsHtml, content.Body);
    return;
  }
  first->SetFieldValue("Content-Type", "multipart/related");
  first->SetBoundary();
  first->GetField("Content-Type")->SetParameter("text/html", "type");
  FillTextPart(*first->CreatePart(), true, content.Body);
  for (const notes::HtmlImage& image : *content.BodyImages) {
    if (image.Data.size() >= mime::kMaxContentBytes) {
      log.Write("ERROR: " + image.FileName + " is not dump.\r\n");
      log.CountError();
      continue;
    }
    mime::CMimeBody* part = first->CreatePart();
    part->SetFieldValue("Content-Type", image.MediaType);
    part->SetFieldValue("Content-Transfer-Encoding", "base64");
    part->SetFieldValue("Content-ID", "<" + image.ContentId + ">");
    part->SetFieldValue("Content-Disposition", "inline");
    part->GetField("Content-Disposition")->SetParameter(image.FileName, "filename");
    part->SetContentFromBytes(image.FileName, image.Data.data(), image.Data.size());
  }
  KeepBoundaryOutOf(*first, content.Body);
}

// The document again, for its links and attachments; opened on first use.
class SourceDocument {
 public:
  SourceDocument(const LNDatabase& database, NOTEID note_id, const app::CLotusNotesApp& settings)
      : database_(database), note_id_(note_id), settings_(settings) {}

  // The open document, or null when it cannot be fetched or opened.
  LNMailMessage* Get() {
    if (tried_) return open_ ? &mail_ : nullptr;
    tried_ = true;
    LNDocument document;
    if (database_.GetDocument(note_id_, &document) != LNNOERROR) return nullptr;
    mail_ = LNMailMessage(document);
    if (mail_.Open(0) != LNNOERROR) return nullptr;
    // The sealed items (the body with its links) were readable to the
    // reader only after decryption.
    if (settings_.RemoveEncryption == 1 && mail_.IsEncrypted()) {
      try {
        mail_.Decrypt();
      } catch (const LNError&) {
        // Without the key the sealed items stay empty, as they were for the reader.
      }
    }
    open_ = true;
    return &mail_;
  }

 private:
  const LNDatabase& database_;
  NOTEID note_id_;
  const app::CLotusNotesApp& settings_;
  LNMailMessage mail_;
  bool tried_ = false;
  bool open_ = false;
};

IdWords WordsOf(const LNReplicaID& id) { return {id.First, id.Second}; }

UniversalIdWords WordsOf(const LNUniversalID& id) {
  return {{id.File[0], id.File[1]}, {id.Note[0], id.Note[1]}};
}

// One NDL part per document link of the body, named 1.ndl, 2.ndl ...
void AddDocumentLinks(mime::CMimeMessage& message, SourceDocument& source, const app::CLotusNotesApp& settings,
                      app::LogWriter& log) {
  LNMailMessage* document = source.Get();
  if (!document || !document->HasLinks() || !document->HasItem("$Links")) return;
  log.Write("Link Documents :\t");
  LNItem body;
  if (document->GetItem("Body", &body) == LNNOERROR) {
    LNRichText rich_text(body);
    LNRTCursor cursor;
    if (rich_text.GetCursor(&cursor) == LNNOERROR) {
      LNDocumentLink link;
      int count = 0;
      for (LNSTATUS status = cursor.GotoFirst(LNRTTYPE_DOCUMENT_LINK, &link); status == LNNOERROR;
           status = cursor.GotoNext(LNRTTYPE_DOCUMENT_LINK, &link)) {
        const std::string name = std::to_string(++count) + ".ndl";
        const std::string ndl = MakeNdlText(
            LNStringTranslate(link.GetDescription()), WordsOf(link.GetLinkedDatabaseReplicaID()),
            WordsOf(link.GetLinkedViewUniversalID()), WordsOf(link.GetLinkedDocumentUniversalID()),
            settings.AnsiCodePage);
        log.Write(name + ",");
        AddFilePart(message, name, ndl);
      }
    }
  }
  log.Write("\r\n");
}

void LogNotDumped(app::LogWriter& log, const std::string& name) {
  log.Write("ERROR: " + name + " is not dump.\r\n");
  log.CountError();
}

// Detaches one attachment into the private temporary folder under a name
// of this system's own, reads it and deletes it again.
void AddAttachment(mime::CMimeMessage& message, const LNAttachment& attachment, app::CLotusNotesApp& settings,
                   app::LogWriter& log) {
  // The name as the 1,024-byte buffer of the platform holds it.
  const std::string name = LNStringTranslate(attachment.GetAttachmentName(), 1024);
  if (attachment.GetSize() >= mime::kMaxContentBytes) {
    LogNotDumped(log, name);
    return;
  }
  std::string bytes;
  bool read = false;
  try {
    TempFileGuard file(settings.Temp().NewFilePath(".bin"));
    read = attachment.Detach(LNString(file.Path())) == LNNOERROR &&
           ReadWholeFile(file.Path(), mime::kMaxContentBytes, bytes);
  } catch (const std::runtime_error&) {
    read = false;  // no temporary folder
  }
  if (!read) {
    LogNotDumped(log, name);
    return;
  }
  log.Write(name + ",");
  AddFilePart(message, name, bytes);
}

void AddAttachments(mime::CMimeMessage& message, SourceDocument& source, app::CLotusNotesApp& settings,
                    app::LogWriter& log) {
  log.Write("Attachments:\t");
  LNMailMessage* document = source.Get();
  if (!document) throw LNError(LNERR_NOTE_CANNOT_OPEN);
  if (document->HasAttachments()) {
    LNAttachmentArray attachments;
    document->GetAttachments(&attachments);
    for (LNINT i = 0; i < attachments.GetCount(); ++i) AddAttachment(message, attachments[i], settings, log);
  }
  log.Write("\r\n");
}

void AddItemDump(mime::CMimeMessage& message, std::string_view dump) {
  mime::CMimeBody* part = message.CreatePart();
  part->SetFieldValue("Content-Type", "text/plain");
  part->SetCharset();
  part->SetFieldValue("Content-Transfer-Encoding", "base64");
  part->SetFieldValue("Content-Disposition", "attachment");
  part->GetField("Content-Disposition")->SetParameter(kItemDumpFileName, "filename");
  part->SetContentFromBytes(kItemDumpFileName, dump.data(), dump.size());
}

}  // namespace

bool ParseDateText(std::string_view text, int* year, int* month, int* day, int* hour, int* minute,
                   int* second) {
  int values[6];
  const char separators[] = {'/', '/', ' ', ':', ':', '\0'};
  const char* pos = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 6; ++i) {
    auto [next, error] = std::from_chars(pos, end, values[i]);
    if (error != std::errc() || next == pos) return false;
    pos = next;
    if (separators[i] == '\0') break;
    if (pos == end || *pos != separators[i]) return false;
    ++pos;
  }
  if (pos != end) return false;
  const int m = values[0], d = values[1], y = values[2];
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
  if (values[3] < 0 || values[3] > 23 || values[4] < 0 || values[4] > 59 || values[5] < 0 || values[5] > 59)
    return false;
  *month = m;
  *day = d;
  *year = y;
  *hour = values[3];
  *minute = values[4];
  *second = values[5];
  return true;
}

MessageBytes BuildMessage(const MessageContent& content, NOTEID note_id, const LNDatabase& database,
                          app::CLotusNotesApp& settings, app::LogWriter& log) {
  std::string label;
  mime::CMimeMessage message;

  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!content.DateText.empty() && ParseDateText(content.DateText, &year, &month, &day, &hour, &minute, &second))
    message.SetDate(year, month, day, hour, minute, second);
  if (!content.From.empty()) {
    label = std::string(content.From) + " ";
    message.SetFieldValue("From", MakeUtf8EncodedWord(content.From));
  }
  if (!content.To.empty()) message.SetFieldValue("To", MakeUtf8EncodedWord(content.To));
  if (!content.Cc.empty()) message.SetFieldValue("CC", MakeUtf8EncodedWord(content.Cc));
  if (!content.Bcc.empty()) message.SetFieldValue("BCC", MakeUtf8EncodedWord(content.Bcc));
  if (!content.Subject.empty()) {
    label += content.Subject;
    message.SetFieldValue("Subject", MakeUtf8EncodedWord(content.Subject));
  }
  message.SetFieldValue("Content-Type", "multipart/mixed");
  message.SetBoundary();

  AddBodyPart(message, content, log);
  log.Write("Item Name:\t" + label + "\r\n");

  SourceDocument source(database, note_id, settings);
  if (settings.SaveDocLink == 1) AddDocumentLinks(message, source, settings, log);
  if (content.HasAttachments) AddAttachments(message, source, settings, log);
  if (!content.ItemDump.empty()) AddItemDump(message, content.ItemDump);
  KeepBoundaryOutOf(message, content.Body);

  // Not zero-filled: Store writes every byte it reports.
  const std::uint64_t capacity = message.GetLength();
  MessageBytes bytes;
  bytes.Data.reset(new char[capacity]);
  const std::int64_t stored = message.Store(bytes.Data.get(), capacity);
  if (stored <= 0) throw std::runtime_error("the message cannot be stored");
  bytes.Size = static_cast<std::size_t>(stored);
  return bytes;
}

bool BuildMessageBytes(const MessageContent& content, NOTEID note_id, const LNDatabase& database,
                       app::CLotusNotesApp& settings, app::LogWriter& log,
                       std::string_view error_line, std::string& bytes) {
  try {
    const MessageBytes message = BuildMessage(content, note_id, database, settings, log);
    bytes.assign(message.View());
    return true;
  } catch (const std::exception&) {
    bytes.clear();
    log.Write(error_line);
    log.CountError();
    return false;
  }
}

bool WriteMessage(const MessageContent& content, const std::string& output_path, NOTEID note_id,
                  bool mbox_mode, MboxFile* mbox, const LNDatabase& database,
                  app::CLotusNotesApp& settings, app::LogWriter& log, std::string_view error_line) {
  bool written = false;
  try {
    const MessageBytes bytes = BuildMessage(content, note_id, database, settings, log);
    if (mbox_mode)
      written = mbox && mbox->Append(bytes.View(), settings);
    else
      written = WriteWholeFile(output_path, bytes.View());
  } catch (const std::exception&) {
    written = false;
  }
  if (!written) {
    log.Write(error_line);
    log.CountError();
  }
  return written;
}

}  // namespace mail
