#include "mail/message_writer.h"

#include <optional>

#include <memory>
#include <stdexcept>
#include <vector>

#include "mail/header_values.h"
#include "mail/message_format.h"
#include "mail/message_parts_p.h"
#include "mail/original_mime.h"
#include "mail/standard_message.h"
#include "mail/utf8_encoded_word.h"
#include "mime/mime.h"
#include "notes/date_text.h"
#include "notes/document_link.h"
#include "sys/civil_time.h"
#include "sys/whole_file.h"

namespace mail {
namespace {

constexpr std::string_view kOctetStream = "application/octet-stream";

// A message-ID list as header words: one word per ID.
std::vector<std::string> IdWords(std::string_view ids) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < ids.size()) {
    std::size_t blank = ids.find(' ', start);
    if (blank == std::string_view::npos) blank = ids.size();
    if (blank > start) words.emplace_back(ids.substr(start, blank - start));
    start = blank + 1;
  }
  return words;
}

// An address field, when the text or list has anyone in it.
void SetAddressField(mime::CMimeMessage& message, std::string_view name, const std::string& text,
                     const notes::MailAddressList& list, const MessageFormat& format) {
  if (format.Addresses == MessageFormat::HeaderForm::OneEncodedWord) {
    if (!text.empty()) message.SetFieldValue(name, MakeUtf8EncodedWord(text));
  } else if (!list.empty()) {
    message.SetFieldValue(name, FoldedAddressList(name, list));
  }
}

// The header fields in front of Content-Type: Date (when DateText
// parses), the addresses, Subject, and those the format adds.
void SetHeaderFields(mime::CMimeMessage& message, const MessageContent& content,
                     const MessageFormat& format) {
  if (const auto date = notes::ParseDateText(content.DateText))
    message.SetDate(date->Year, date->Month, date->Day, date->Hour, date->Minute, date->Second);
  SetAddressField(message, "From", content.From, content.FromList, format);
  SetAddressField(message, "To", content.To, content.ToList, format);
  SetAddressField(message, format.CcField, content.Cc, content.CcList, format);
  SetAddressField(message, format.BccField, content.Bcc, content.BccList, format);
  if (!content.Subject.empty())
    message.SetFieldValue("Subject", format.Subject == MessageFormat::HeaderForm::OneEncodedWord
                                         ? MakeUtf8EncodedWord(content.Subject)
                                         : FoldedUnstructured("Subject", content.Subject));
  if (format.ThreadFields) {
    if (!content.MessageId.empty()) message.SetFieldValue("Message-ID", content.MessageId);
    if (!content.InReplyTo.empty())
      message.SetFieldValue("In-Reply-To", FoldedValue("In-Reply-To", IdWords(content.InReplyTo)));
    if (!content.References.empty())
      message.SetFieldValue("References", FoldedValue("References", IdWords(content.References)));
  }
  if (format.MimeVersion) message.SetFieldValue("MIME-Version", "1.0");
  if (format.ReadMark) {
    message.SetFieldValue("Status", content.IsRead == 1 ? "RO" : "O");
    message.SetFieldValue("X-Mozilla-Status", content.IsRead == 1 ? "0001" : "0000");
  }
}

// Gives a part whose content is set the file name `name`: as name= of its
// Content-Type (`media_type`) and, with a `disposition`, as filename= of
// its Content-Disposition. Setting the content has named the Content-Type
// in quotes already; the RFC 2231 form writes both fields again, so a name
// outside ASCII is not a quoted encoded word.
void NameFilePart(mime::CMimeBody& part, std::string_view media_type, std::string_view disposition,
                  std::string_view name, const MessageFormat& format) {
  if (format.ParameterForm == MessageFormat::Parameters::Quoted) {
    if (!disposition.empty()) part.GetField("Content-Disposition")->SetParameter(name, "filename");
    return;
  }
  part.SetFieldValue("Content-Type", std::string(media_type) + "; " + ParameterText("name", name));
  if (!disposition.empty())
    part.SetFieldValue("Content-Disposition",
                       std::string(disposition) + "; " + ParameterText("filename", name));
}

// A base64 part that carries an attached file or a document link, named
// `name`. `set_content` gives the part its bytes under the name it is
// handed.
template <class SetContent>
void AddFilePart(mime::CMimeBody& parent, std::string_view name, const MessageFormat& format,
                 SetContent&& set_content) {
  mime::CMimeBody* part = parent.CreatePart();
  const std::string content_name =
      format.FileNamesAsEncodedWords ? MakeUtf8EncodedWord(name) : std::string(name);
  if (format.FilePartForm == MessageFormat::FileParts::OctetStream) {
    part->SetFieldValue("Content-Transfer-Encoding", "base64");
    part->SetFieldValue("Content-Type", kOctetStream);
    set_content(*part, content_name);
    NameFilePart(*part, kOctetStream, "", name, format);
    return;
  }
  const std::string_view media_type = mime::MediaTypeForFileName(name);
  part->SetFieldValue("Content-Type", media_type);
  part->SetFieldValue("Content-Transfer-Encoding", "base64");
  part->SetFieldValue("Content-Disposition", "attachment");
  set_content(*part, content_name);
  NameFilePart(*part, media_type, "attachment", name, format);
}

// The text part of a body: its type with charset UTF-8, the transfer
// encoding, the text.
void FillTextPart(mime::CMimeBody& part, std::string_view media_type, std::string_view text,
                  const MessageFormat& format) {
  part.SetFieldValue("Content-Type", media_type);
  part.SetCharset();
  if (format.Body == MessageFormat::BodyText::AsRead) {
    part.SetFieldValue("Content-Transfer-Encoding", "8bit");
    if (part.SetText(text) < 0) throw std::bad_alloc();
    return;
  }
  std::string scratch;
  const std::string_view lines = WithCrLfLineEnds(text, scratch);
  part.SetFieldValue("Content-Transfer-Encoding", BodyTransferEncoding(lines));
  if (part.SetText(lines) < 0) throw std::bad_alloc();
}

// The first part: the body, with its pictures when it is HTML that has any
// (a multipart/related of the text/html part and one inline part per
// picture with its Content-ID).
void AddBodyPart(mime::CMimeMessage& message, const MessageContent& content,
                 const MessageFormat& format, app::LogWriter& log) {
  mime::CMimeBody* first = message.CreatePart();
  if (content.Body.empty() && !format.TextPartForEmptyBody) return;
  const bool is_html = content.BodyIsHtml == 1;
  const std::string_view media_type = is_html ? "text/html" : "text/plain";
  if (!is_html || content.BodyImages.empty()) {
    FillTextPart(*first, media_type, content.Body, format);
    return;
  }
  first->SetFieldValue("Content-Type", "multipart/related");
  first->SetBoundary();
  first->GetField("Content-Type")->SetParameter("text/html", "type");
  FillTextPart(*first->CreatePart(), media_type, content.Body, format);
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
    part->SetContentFromBytes(image.FileName, image.Data.data(), image.Data.size());
    NameFilePart(*part, image.MediaType, "inline", image.FileName, format);
  }
  detail::KeepBoundaryOutOf(*first, content.Body);
}

// One NDL part per document link of the body, named 1.ndl, 2.ndl ... A
// link list whose reading broke off gives the links read before the break;
// the reader reports the break, and the message is written all the same.
void AddDocumentLinks(mime::CMimeMessage& message, const notes::DocumentLinks& links,
                      const sys::CodePage& ansi, const MessageFormat& format, app::LogWriter& log) {
  if (!links.Listed) return;
  log.Write("Link Documents :\t");
  int count = 0;
  for (const notes::DocumentLink& link : links.Links) {
    const std::string name = notes::NdlFileName(++count);
    log.Write(name + ",");
    const std::string text = notes::MakeNdlText(link, ansi);
    AddFilePart(message, name, format,
                [&text](mime::CMimeBody& part, const std::string& content_name) {
                  part.SetContentFromBytes(content_name, text.data(), text.size());
                });
  }
  log.Write("\r\n");
}

// How an attached file gets into its part: read piece by piece while the
// message is stored where its source can do so (the file is never held
// whole), else fetched whole beforehand.
struct FileContent {
  bool Streamed = false;
  std::string Bytes;
};

// Readies `attachment` for its part. False when the message cannot carry
// it (kMaxContentBytes or more) or its bytes cannot be had. Raises LNError
// as the store does.
bool PrepareAttachment(const notes::Attachment& attachment, FileContent& content) {
  if (attachment.Size >= mime::kMaxContentBytes) return false;
  content.Streamed = attachment.Source && attachment.Source->CanReadPieces(mime::kMaxContentBytes);
  return content.Streamed || attachment.Fetch(mime::kMaxContentBytes, content.Bytes);
}

// Gives the base64 `part` the readied file, named `name`.
void SetAttachmentContent(mime::CMimeBody& part, std::string_view name,
                          const notes::Attachment& attachment, const FileContent& content) {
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

// One base64 part per attached file; a file the message cannot carry or
// whose bytes cannot be had is logged and counted instead.
void AddAttachments(mime::CMimeMessage& message,
                    const std::vector<const notes::Attachment*>& attachments,
                    const MessageFormat& format, app::LogWriter& log) {
  log.Write("Attachments:\t");
  for (const notes::Attachment* file : attachments) {
    const notes::Attachment& attachment = *file;
    FileContent content;
    if (!PrepareAttachment(attachment, content)) {
      app::LogFileNotDumped(log, attachment.Name);
      continue;
    }
    app::LogAttachedFileName(log, attachment.Name);
    AddFilePart(message, attachment.Name, format,
                [&](mime::CMimeBody& part, const std::string& content_name) {
                  SetAttachmentContent(part, content_name, attachment, content);
                });
  }
  log.Write("\r\n");
}

// The item dump as the text attachment kItemDumpFileName (base64).
void AddItemDump(mime::CMimeMessage& message, std::string_view dump) {
  mime::CMimeBody* part = message.CreatePart();
  part->SetFieldValue("Content-Type", "text/plain");
  part->SetCharset();
  part->SetFieldValue("Content-Transfer-Encoding", "base64");
  part->SetFieldValue("Content-Disposition", "attachment");
  part->GetField("Content-Disposition")->SetParameter(kItemDumpFileName, "filename");
  part->SetContentFromBytes(kItemDumpFileName, dump.data(), dump.size());
}

// The serialised message, its base64 lines ending in LF alone with
// `lf_base64_lines`; throws std::runtime_error when it cannot be stored.
MessageBytes StoreMessage(const mime::CMimeMessage& message, bool lf_base64_lines) {
  // Not zero-filled: Store writes every byte it reports.
  const std::uint64_t capacity = message.GetLength();
  MessageBytes bytes;
  bytes.Data.reset(new char[capacity]);
  std::vector<mime::CMimeBody::Span> spans;
  const std::int64_t stored =
      message.Store(bytes.Data.get(), capacity,
                    lf_base64_lines ? mime::Base64LineEnd::kLf : mime::Base64LineEnd::kCrLf,
                    lf_base64_lines ? &spans : nullptr);
  if (stored <= 0) throw std::runtime_error("the message cannot be stored");
  bytes.Size = static_cast<std::size_t>(stored);
  for (const mime::CMimeBody::Span& span : spans)
    bytes.Base64Spans.push_back(
        PlainSpan{static_cast<std::size_t>(span.Offset), static_cast<std::size_t>(span.Size)});
  return bytes;
}

}  // namespace

namespace detail {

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

}  // namespace detail

MessageBytes BuildMessage(const MessageContent& content, const app::ConversionSettings& settings,
                          app::LogWriter& log, bool lf_base64_lines) {
  const MessageFormat& format = FormatOf(settings.OutputLayout);
  mime::CMimeMessage message;
  SetHeaderFields(message, content, format);
  std::string label = content.From.empty() ? std::string() : content.From + " ";
  label += content.Subject;

  // The document's attached files; a mail kept as MIME carries its own,
  // so only those its message does not hold are added.
  std::vector<const notes::Attachment*> attachments;
  if (content.MimeMessage.empty() || format.MixedAroundOriginal) {
    message.SetFieldValue("Content-Type", "multipart/mixed");
    message.SetBoundary();
  }
  if (content.MimeMessage.empty()) {
    AddBodyPart(message, content, format, log);
    for (const notes::Attachment& attachment : content.Attachments)
      attachments.push_back(&attachment);
  } else {
    // A mail kept as MIME: its own body goes out unchanged, as the whole
    // body or as the first part of a multipart/mixed.
    detail::OriginalMime original(content.MimeMessage);
    for (const notes::Attachment& attachment : content.Attachments)
      if (!original.CarriesFile(attachment.Name)) attachments.push_back(&attachment);
    const bool more_parts =
        content.DocumentLinks.Listed || !attachments.empty() || !content.ItemDump.empty();
    original.PutInto(message, more_parts || format.MixedAroundOriginal);
  }
  log.Write("Item Name:\t" + app::LogSafe(label) + "\r\n");

  AddDocumentLinks(message, content.DocumentLinks, settings.AnsiCodePage, format, log);
  if (!attachments.empty() ||
      (format.AttachmentsLineForCarriedFiles && !content.Attachments.empty()))
    AddAttachments(message, attachments, format, log);
  if (!content.ItemDump.empty()) AddItemDump(message, content.ItemDump);
  if (content.MimeMessage.empty()) detail::KeepBoundaryOutOf(message, content.Body);
  return StoreMessage(message, lf_base64_lines);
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
  return [mbox, &ansi](std::string_view message) {
    return mbox && mbox->AppendDatedNow(message, ansi);
  };
}

std::time_t MessageTime(std::string_view date_text) {
  const auto date = notes::ParseDateText(date_text);
  if (!date) return std::time(nullptr);
  std::tm local = date->Fields();
  const std::time_t moment = sys::LocalMoment(&local);
  return moment == static_cast<std::time_t>(-1) ? std::time(nullptr) : moment;
}

MessageSink MboxSink(MboxFile* mbox, const MessageContent& content,
                     const app::ConversionSettings& settings) {
  if (FormatOf(settings.OutputLayout).Mbox == MessageFormat::MboxEntry::DatedNow)
    return MboxSink(mbox, settings.AnsiCodePage);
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
