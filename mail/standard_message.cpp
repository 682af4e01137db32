#include "mail/standard_message.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "mail/header_values.h"
#include "mail/message_parts_p.h"
#include "mail/original_mime.h"
#include "mime/mime.h"
#include "notes/document_link.h"
#include "sys/utf16.h"

namespace mail {
namespace {

constexpr std::size_t kMaxLineOctets = 998;

// A line MBOX readers would take for a separator or quote once more:
// "From " after any number of ">". Quoted-printable writes its "F" as
// "=46", so the line needs no quoting and reads back as it was.
bool StartsLikeSeparator(std::string_view line) {
  const std::size_t from = line.find_first_not_of('>');
  return from != std::string_view::npos && line.compare(from, 5, "From ") == 0;
}

void SetAddressField(mime::CMimeMessage& message, std::string_view name, const notes::MailAddressList& list) {
  if (!list.empty()) message.SetFieldValue(name, FoldedValue(name, AddressListWords(list)));
}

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

// A text part: its type, charset UTF-8, the transfer encoding the text
// needs, the text with CR LF line ends.
void FillTextPart(mime::CMimeBody& part, std::string_view media_type, std::string_view text) {
  const std::string lines = WithCrLfLineEnds(text);
  part.SetFieldValue("Content-Type", media_type);
  part.SetCharset();
  part.SetFieldValue("Content-Transfer-Encoding", BodyTransferEncoding(lines));
  if (part.SetText(lines) < 0) throw std::bad_alloc();
}

// A part that carries a file: its media type with the name, the
// disposition with the name again, base64. `set_content` gives the part
// its bytes and name.
template <class SetContent>
void AddFilePart(mime::CMimeBody& parent, std::string_view disposition, std::string_view name,
                 SetContent&& set_content) {
  mime::CMimeBody* part = parent.CreatePart();
  const std::string_view media_type = mime::MediaTypeForFileName(name);
  part->SetFieldValue("Content-Type", media_type);
  part->SetFieldValue("Content-Transfer-Encoding", "base64");
  part->SetFieldValue("Content-Disposition", disposition);
  set_content(*part);
  // The parameters are written here, so a name outside ASCII takes the
  // RFC 2231 form rather than a quoted encoded word.
  part->SetFieldValue("Content-Type", std::string(media_type) + "; " + ParameterText("name", name));
  part->SetFieldValue("Content-Disposition", std::string(disposition) + "; " + ParameterText("filename", name));
}

void AddBodyPart(mime::CMimeMessage& message, const MessageContent& content, app::LogWriter& log) {
  mime::CMimeBody* first = message.CreatePart();
  const bool is_html = content.BodyIsHtml == 1;
  const std::string_view media_type = is_html ? "text/html" : "text/plain";
  if (!is_html || content.BodyImages.empty()) {
    FillTextPart(*first, media_type, content.Body);
    return;
  }
  first->SetFieldValue("Content-Type", "multipart/related");
  first->SetBoundary();
  first->GetField("Content-Type")->SetParameter("text/html", "type");
  FillTextPart(*first->CreatePart(), media_type, content.Body);
  for (const notes::HtmlImage& image : content.BodyImages) {
    if (image.Data.size() >= mime::kMaxContentBytes) {
      app::LogFileNotDumped(log, image.FileName);
      continue;
    }
    mime::CMimeBody* part = first->CreatePart();
    part->SetFieldValue("Content-Type", image.MediaType);
    part->SetFieldValue("Content-Transfer-Encoding", "base64");
    part->SetFieldValue("Content-ID", "<" + image.ContentId + ">");
    part->SetFieldValue("Content-Disposition", "inline; " + ParameterText("filename", image.FileName));
    part->SetContentFromBytes(image.FileName, image.Data.data(), image.Data.size());
    part->SetFieldValue("Content-Type", image.MediaType + "; " + ParameterText("name", image.FileName));
  }
  detail::KeepBoundaryOutOf(*first, content.Body);
}

void AddDocumentLinks(mime::CMimeMessage& message, const notes::DocumentLinks& links,
                      const sys::CodePage& ansi, app::LogWriter& log) {
  if (links.Listed) {
    log.Write("Link Documents :\t");
    int count = 0;
    for (const notes::DocumentLink& link : links.Links) {
      const std::string name = notes::NdlFileName(++count);
      log.Write(name + ",");
      const std::string text = notes::MakeNdlText(link, ansi);
      AddFilePart(message, "attachment", name, [&](mime::CMimeBody& part) {
        part.SetContentFromBytes(name, text.data(), text.size());
      });
    }
  }
  if (links.Broken) throw std::runtime_error("the document links cannot be read");
  if (links.Listed) log.Write("\r\n");
}

void AddAttachments(mime::CMimeMessage& message, const std::vector<const notes::Attachment*>& attachments,
                    app::LogWriter& log) {
  log.Write("Attachments:\t");
  for (const notes::Attachment* file : attachments) {
    const notes::Attachment& attachment = *file;
    detail::FileContent content;
    if (!detail::PrepareAttachment(attachment, content)) {
      app::LogFileNotDumped(log, attachment.Name);
      continue;
    }
    app::LogAttachedFileName(log, attachment.Name);
    AddFilePart(message, "attachment", attachment.Name, [&](mime::CMimeBody& part) {
      detail::SetAttachmentContent(part, attachment.Name, attachment, content);
    });
  }
  log.Write("\r\n");
}

}  // namespace

std::string WithCrLfLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  // Copies the runs between line ends whole. The next CR and the next LF
  // are each looked for again only once passed.
  std::size_t next_cr = text.find('\r'), next_lf = text.find('\n');
  std::size_t i = 0;
  while (i < text.size()) {
    if (next_cr < i) next_cr = text.find('\r', i);
    if (next_lf < i) next_lf = text.find('\n', i);
    const std::size_t end = std::min({next_cr, next_lf, text.size()});
    out.append(text.data() + i, end - i);
    if (end == text.size()) break;
    out += "\r\n";
    i = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return out;
}

std::string_view BodyTransferEncoding(std::string_view text) {
  bool ascii = true;
  for (std::size_t line_start = 0;;) {
    const std::size_t end = std::min(text.find('\n', line_start), text.size());
    const std::string_view line = text.substr(line_start, end - line_start);
    if (line.size() > kMaxLineOctets + 1 || StartsLikeSeparator(line)) return "quoted-printable";
    ascii = ascii && sys::IsAscii(line);
    if (end == text.size()) break;
    line_start = end + 1;
  }
  return ascii ? "7bit" : "8bit";
}

MessageBytes BuildStandardMessage(const MessageContent& content, const app::ConversionSettings& settings,
                                  app::LogWriter& log, bool lf_base64_lines) {
  std::string label;
  mime::CMimeMessage message;

  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!content.DateText.empty() && ParseDateText(content.DateText, &year, &month, &day, &hour, &minute, &second))
    message.SetDate(year, month, day, hour, minute, second);
  if (!content.From.empty()) label = content.From + " ";
  SetAddressField(message, "From", content.FromList);
  SetAddressField(message, "To", content.ToList);
  SetAddressField(message, "Cc", content.CcList);
  SetAddressField(message, "Bcc", content.BccList);
  label += content.Subject;
  if (!content.Subject.empty())
    message.SetFieldValue("Subject", FoldedValue("Subject", UnstructuredWords(content.Subject)));
  if (!content.MessageId.empty()) message.SetFieldValue("Message-ID", content.MessageId);
  if (!content.InReplyTo.empty())
    message.SetFieldValue("In-Reply-To", FoldedValue("In-Reply-To", IdWords(content.InReplyTo)));
  if (!content.References.empty())
    message.SetFieldValue("References", FoldedValue("References", IdWords(content.References)));
  message.SetFieldValue("MIME-Version", "1.0");
  message.SetFieldValue("Status", content.IsRead == 1 ? "RO" : "O");
  message.SetFieldValue("X-Mozilla-Status", content.IsRead == 1 ? "0001" : "0000");
  // The document's attached files; a mail kept as MIME carries its own,
  // so only those its message does not hold are added.
  std::vector<const notes::Attachment*> attachments;
  if (content.MimeMessage.empty()) {
    message.SetFieldValue("Content-Type", "multipart/mixed");
    message.SetBoundary();
    AddBodyPart(message, content, log);
    for (const notes::Attachment& attachment : content.Attachments) attachments.push_back(&attachment);
  } else {
    detail::OriginalMime original(content.MimeMessage);
    for (const notes::Attachment& attachment : content.Attachments)
      if (!original.CarriesFile(attachment.Name)) attachments.push_back(&attachment);
    const bool more_parts = content.DocumentLinks.Listed || !attachments.empty() || !content.ItemDump.empty();
    original.PutInto(message, more_parts);
  }
  log.Write("Item Name:\t" + app::LogSafe(label) + "\r\n");

  AddDocumentLinks(message, content.DocumentLinks, settings.AnsiCodePage, log);
  if (!attachments.empty()) AddAttachments(message, attachments, log);
  if (!content.ItemDump.empty()) detail::AddItemDump(message, content.ItemDump);
  if (content.MimeMessage.empty()) detail::KeepBoundaryOutOf(message, content.Body);
  return detail::StoreMessage(message, lf_base64_lines);
}

}  // namespace mail
