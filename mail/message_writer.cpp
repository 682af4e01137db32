#include "mail/message_writer.h"

#include <optional>

#include <charconv>
#include <memory>
#include <stdexcept>
#include <vector>

#include "mail/message_parts_p.h"
#include "mail/original_mime.h"
#include "mail/standard_message.h"
#include "mail/utf8_encoded_word.h"
#include "mime/mime.h"
#include "notes/document_link.h"
#include "sys/civil_time.h"
#include "sys/whole_file.h"

namespace mail {
namespace {

constexpr std::string_view kOctetStream = "application/octet-stream";

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// A part that carries a file as base64: Content-Transfer-Encoding first,
// then Content-Type, which the file's content names with the encoded-word
// file name.
mime::CMimeBody* CreateFilePart(mime::CMimeBody& message) {
  mime::CMimeBody* part = message.CreatePart();
  part->SetFieldValue("Content-Transfer-Encoding", "base64");
  part->SetFieldValue("Content-Type", kOctetStream);
  return part;
}

void AddFilePart(mime::CMimeBody& message, std::string_view name, std::string_view bytes) {
  CreateFilePart(message)->SetContentFromBytes(MakeUtf8EncodedWord(name), bytes.data(), bytes.size());
}

// The text part of a body: its type with charset UTF-8, 8bit, the text.
void FillTextPart(mime::CMimeBody& part, bool is_html, std::string_view text) {
  part.SetFieldValue("Content-Type", is_html ? "text/html" : "text/plain");
  part.SetCharset();
  part.SetFieldValue("Content-Transfer-Encoding", "8bit");
  if (part.SetText(text) < 0) throw std::bad_alloc();
}

// The first part: the body, with its pictures when it is HTML that has any.
void AddBodyPart(mime::CMimeMessage& message, const MessageContent& content, app::LogWriter& log) {
  mime::CMimeBody* first = message.CreatePart();
  if (content.Body.empty()) return;
  const bool is_html = content.BodyIsHtml == 1;
  const bool related = is_html && !content.BodyImages.empty();
  if (!related) {
    FillTextPart(*first, is_html, content.Body);
    return;
  }
  first->SetFieldValue("Content-Type", "multipart/related");
  first->SetBoundary();
  first->GetField("Content-Type")->SetParameter("text/html", "type");
  FillTextPart(*first->CreatePart(), true, content.Body);
  for (const notes::HtmlImage& image : content.BodyImages) {
    if (image.Data.size() >= mime::kMaxContentBytes) {
      app::LogFileNotDumped(log, image.FileName);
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
  detail::KeepBoundaryOutOf(*first, content.Body);
}

// One NDL part per document link of the body, named 1.ndl, 2.ndl ... A
// link list whose reading broke off gives the links read before the break;
// the reader reports the break, and the message is written all the same.
void AddDocumentLinks(mime::CMimeMessage& message, const notes::DocumentLinks& links,
                      const sys::CodePage& ansi, app::LogWriter& log) {
  if (links.Listed) {
    log.Write("Link Documents :\t");
    int count = 0;
    for (const notes::DocumentLink& link : links.Links) {
      const std::string name = notes::NdlFileName(++count);
      log.Write(name + ",");
      AddFilePart(message, name, notes::MakeNdlText(link, ansi));
    }
  }
  if (links.Listed) log.Write("\r\n");
}

// One attached file as a base64 part; a file the message cannot carry or
// whose bytes cannot be had is logged and counted instead.
void AddAttachment(mime::CMimeMessage& message, const notes::Attachment& attachment, app::LogWriter& log) {
  detail::FileContent content;
  if (!detail::PrepareAttachment(attachment, content)) {
    app::LogFileNotDumped(log, attachment.Name);
    return;
  }
  app::LogAttachedFileName(log, attachment.Name);
  detail::SetAttachmentContent(*CreateFilePart(message), MakeUtf8EncodedWord(attachment.Name), attachment, content);
}

void AddAttachments(mime::CMimeMessage& message, const std::vector<const notes::Attachment*>& attachments,
                    app::LogWriter& log) {
  log.Write("Attachments:\t");
  for (const notes::Attachment* attachment : attachments) AddAttachment(message, *attachment, log);
  log.Write("\r\n");
}


}  // namespace

namespace detail {

void AddItemDump(mime::CMimeMessage& message, std::string_view dump) {
  mime::CMimeBody* part = message.CreatePart();
  part->SetFieldValue("Content-Type", "text/plain");
  part->SetCharset();
  part->SetFieldValue("Content-Transfer-Encoding", "base64");
  part->SetFieldValue("Content-Disposition", "attachment");
  part->GetField("Content-Disposition")->SetParameter(kItemDumpFileName, "filename");
  part->SetContentFromBytes(kItemDumpFileName, dump.data(), dump.size());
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

bool PrepareAttachment(const notes::Attachment& attachment, FileContent& content) {
  if (attachment.Size >= mime::kMaxContentBytes) return false;
  content.Streamed = attachment.Source && attachment.Source->CanReadPieces(mime::kMaxContentBytes);
  return content.Streamed || attachment.Fetch(mime::kMaxContentBytes, content.Bytes);
}

void SetAttachmentContent(mime::CMimeBody& part, std::string_view name, const notes::Attachment& attachment,
                          const FileContent& content) {
  if (!content.Streamed) {
    part.SetContentFromBytes(name, content.Bytes.data(), content.Bytes.size());
    return;
  }
  // The reader keeps the source alive for as long as the part.
  std::shared_ptr<const notes::AttachmentSource> source = attachment.Source;
  part.SetContentReader(name, attachment.Size, [source](const mime::ContentPut& put) {
    source->ReadPieces([&put](const char* bytes, std::size_t size) {
      put(reinterpret_cast<const unsigned char*>(bytes), size);
    });
  });
}

MessageBytes StoreMessage(const mime::CMimeMessage& message, bool lf_base64_lines) {
  // Not zero-filled: Store writes every byte it reports.
  const std::uint64_t capacity = message.GetLength();
  MessageBytes bytes;
  bytes.Data.reset(new char[capacity]);
  std::vector<mime::CMimeBody::Span> spans;
  const std::int64_t stored = message.Store(bytes.Data.get(), capacity,
                                            lf_base64_lines ? mime::Base64LineEnd::kLf : mime::Base64LineEnd::kCrLf,
                                            lf_base64_lines ? &spans : nullptr);
  if (stored <= 0) throw std::runtime_error("the message cannot be stored");
  bytes.Size = static_cast<std::size_t>(stored);
  for (const mime::CMimeBody::Span& span : spans)
    bytes.Base64Spans.push_back(PlainSpan{static_cast<std::size_t>(span.Offset), static_cast<std::size_t>(span.Size)});
  return bytes;
}

}  // namespace detail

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

MessageBytes BuildMessage(const MessageContent& content, const app::ConversionSettings& settings,
                          app::LogWriter& log, bool lf_base64_lines) {
  if (settings.OutputLayout == app::OutputLayout::Standard)
    return BuildStandardMessage(content, settings, log, lf_base64_lines);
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

  // The document's attached files; a mail kept as MIME carries its own,
  // so only those its message does not hold are added.
  std::vector<const notes::Attachment*> attachments;
  if (content.MimeMessage.empty()) {
    AddBodyPart(message, content, log);
    for (const notes::Attachment& attachment : content.Attachments) attachments.push_back(&attachment);
  } else {
    // A mail kept as MIME: its own body is the first part.
    detail::OriginalMime original(content.MimeMessage);
    for (const notes::Attachment& attachment : content.Attachments)
      if (!original.CarriesFile(attachment.Name)) attachments.push_back(&attachment);
    original.PutInto(message, true);
  }
  log.Write("Item Name:\t" + app::LogSafe(label) + "\r\n");

  AddDocumentLinks(message, content.DocumentLinks, settings.AnsiCodePage, log);
  if (!content.Attachments.empty()) AddAttachments(message, attachments, log);
  if (!content.ItemDump.empty()) detail::AddItemDump(message, content.ItemDump);
  detail::KeepBoundaryOutOf(message, content.Body);

  return detail::StoreMessage(message, lf_base64_lines);
}

bool BuildMessageBytes(const MessageContent& content, const app::ConversionSettings& settings,
                       app::LogWriter& log, std::string_view error_line, std::string& bytes) {
  try {
    const MessageBytes message = BuildMessage(content, settings, log);
    bytes.assign(message.View());
    return true;
  } catch (const std::exception&) {
    bytes.clear();
    log.Write(error_line);
    log.CountError();
    return false;
  }
}

bool WriteMessage(const MessageContent& content, const app::ConversionSettings& settings,
                  app::LogWriter& log, std::string_view error_line, const MessageSink& sink) {
  bool written = false;
  try {
    const MessageBytes bytes = BuildMessage(content, settings, log, sink.LfLineEnds);
    written = sink && sink.Write(bytes.View(), bytes.Base64Spans);
  } catch (const std::exception&) {
    written = false;
  }
  if (!written) {
    log.Write(error_line);
    log.CountError();
  }
  return written;
}

MessageSink MboxSink(MboxFile* mbox, const sys::CodePage& ansi) {
  return [mbox, &ansi](std::string_view message) { return mbox && mbox->AppendDatedNow(message, ansi); };
}

std::time_t MessageTime(std::string_view date_text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!ParseDateText(date_text, &year, &month, &day, &hour, &minute, &second)) return std::time(nullptr);
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  const std::time_t moment = sys::LocalMoment(&local);
  return moment == static_cast<std::time_t>(-1) ? std::time(nullptr) : moment;
}

MessageSink MboxSink(MboxFile* mbox, const MessageContent& content, const app::ConversionSettings& settings) {
  if (settings.OutputLayout == app::OutputLayout::Classic) return MboxSink(mbox, settings.AnsiCodePage);
  std::string sender;
  for (const notes::MailAddress& entry : content.FromList)
    if (sender.empty()) sender = entry.Address;
  std::string separator = StandardMboxSeparator(sender, MessageTime(content.DateText));
  MessageSink sink;
  sink.Write = [mbox, separator = std::move(separator)](std::string_view message,
                                                        std::span<const PlainSpan> base64_spans) {
    return mbox && mbox->AppendStandardEntry(message, separator, base64_spans);
  };
  sink.LfLineEnds = true;
  return sink;
}

MessageSink EmlFileSink(std::string path, sys::WriteBehindFiles* behind) {
  return [path = std::move(path), behind](std::string_view message) {
    return sys::WriteWholeFile(path, message, behind);
  };
}

}  // namespace mail
