// The records between the mail and task readers and their writers: plain
// texts (UTF-8) and flags, one record per document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "notes/rich_text_html.h"

namespace mail {

// One mail document.
struct MailRecord {
  // Address texts after conversion of the Notes names.
  std::string To;
  std::string From;
  std::string Cc;
  std::string Bcc;
  std::string Subject;
  // Date sent (or created), "%d/%d/%d %d:%d:%d": month, day, year, hour,
  // minute, second in the local time of this computer, without padding.
  std::string DateText;
  std::uint8_t Importance = 0;
  // 1 when Body holds HTML, 0 when it holds plain text.
  std::uint8_t BodyIsHtml = 0;
  std::string Body;
  // The pictures an HTML body refers to as "cid:".
  std::vector<notes::HtmlImage> BodyImages;
  // The document's categories joined by ";".
  std::string Categories;
  // Every attachment name followed by ", ".
  std::string AttachmentNames;
  // The document's items, one "name:value" line each (Save Internet Header).
  std::string ItemDump;
  std::uint8_t Encrypted = 0;
  std::uint8_t Signed = 0;
  // Set by the folder export: 0 when the view entry is unread, else 1.
  std::uint8_t IsRead = 0;
};

// Empties every text and sets every flag to 0.
void ClearMailRecord(MailRecord& record);

// One task document. It is written like a mail; the task's own dates and
// flags are gathered but no writer emits them.
struct TaskRecord {
  std::string To;
  std::string From;
  std::string Cc;
  std::string Bcc;
  std::string Subject;
  std::string DateText;
  std::uint8_t Importance = 0;
  std::uint8_t BodyIsHtml = 0;
  std::string Body;
  std::vector<notes::HtmlImage> BodyImages;
  std::string Categories;
  std::string AttachmentNames;
  // The texts of the task's "StartDate" (or "tmpStartDate") and "DueDate".
  std::string StartDateText;
  std::string DueDateText;
  std::uint8_t IsPrivate = 0;
  std::uint8_t Encrypted = 0;
  std::uint8_t Signed = 0;
  std::uint8_t IsRepeating = 0;
  // Set by the folder export; clearing the record leaves it as it is.
  std::uint8_t IsRead = 0;
};

// Empties every text and sets every flag but IsRead to 0.
void ClearTaskRecord(TaskRecord& record);

// The name an output file of the document is made from (before cleaning):
// Subject + "[" + From + "]", or Subject alone when From is empty.
std::string OutputName(const MailRecord& record);
std::string OutputName(const TaskRecord& record);

}  // namespace mail
