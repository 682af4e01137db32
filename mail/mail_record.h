// The records between the mail and task readers and their writer: plain
// texts (UTF-8), flags, and what the message carries besides (pictures,
// attached files, document links), one record per document. A mail and a
// task share their message content; a task adds its own dates and flags.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "notes/address_translation.h"
#include "notes/attachment.h"
#include "notes/document_link.h"
#include "notes/rich_text_html.h"

namespace mail {

// What a mail or task document gives its message.
struct MessageContent {
  // Address texts after conversion of the Notes names.
  std::string To;
  std::string From;
  std::string Cc;
  std::string Bcc;
  // The same headers as entries that keep each name with its address.
  notes::MailAddressList FromList;
  notes::MailAddressList ToList;
  notes::MailAddressList CcList;
  notes::MailAddressList BccList;
  std::string Subject;
  // The message's identity and thread: its Internet message ID ("<...>"),
  // and the IDs it answers, as the document holds them (may be empty).
  std::string MessageId;
  std::string InReplyTo;
  std::string References;
  // Date sent (or created), "%d/%d/%d %d:%d:%d": month, day, year, hour,
  // minute, second in the local time of this computer, without padding.
  std::string DateText;
  std::uint8_t Importance = 0;
  // 1 when Body holds HTML, 0 when it holds plain text.
  std::uint8_t BodyIsHtml = 0;
  std::string Body;
  // A mail that Notes kept as MIME: its original message, header and body
  // (RFC 5322 bytes); empty otherwise. The writer carries its parts
  // unchanged in place of Body.
  std::string MimeMessage;
  // The pictures an HTML body refers to as "cid:".
  std::vector<notes::HtmlImage> BodyImages;
  // The document's categories joined by ";".
  std::string Categories;
  // Every attachment name followed by ", ".
  std::string AttachmentNames;
  // The attached files; their bytes are fetched when the message is made.
  std::vector<notes::Attachment> Attachments;
  // The body's document links (read only when document links are saved).
  notes::DocumentLinks DocumentLinks;
  // The document's items, one "name:value" line each (Save Internet
  // Header; mails only).
  std::string ItemDump;
  std::uint8_t Encrypted = 0;
  std::uint8_t Signed = 0;
  // Set by the folder export: 0 when the view entry is unread, else 1.
  std::uint8_t IsRead = 0;
  // Why the reading stopped before the end (a Notes error), or "" when the
  // whole document was read. What was read before it is kept.
  std::string ReadError;
  // Which items of the message (subject, sender, recipients, body) could
  // not be taken although the document has them, and why, as the text of
  // its warning line after "WARNING:"; "" when every one was taken (the
  // message is written without them, with the warning).
  std::string ItemsWarning;
};

// True when nothing of the document could be read: no address, subject,
// date, body or attachment.
bool NothingRead(const MessageContent& content);

// One mail document.
struct MailRecord : MessageContent {};

// Empties every text and list and sets every flag to 0.
void ClearMailRecord(MailRecord& record);

// One task document. It is written like a mail; the task's own dates and
// flags are gathered but no writer emits them.
struct TaskRecord : MessageContent {
  // The texts of the task's "StartDate" (or "tmpStartDate") and "DueDate".
  std::string StartDateText;
  std::string DueDateText;
  std::uint8_t IsPrivate = 0;
  std::uint8_t IsRepeating = 0;
};

// Empties every text and list and sets every flag but IsRead to 0.
void ClearTaskRecord(TaskRecord& record);

// The name an output file of the document is made from (before cleaning):
// Subject + "[" + From + "]", or Subject alone when From is empty.
std::string OutputName(const MessageContent& record);

}  // namespace mail
