#include "mail/note_reading.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <vector>

#include "ln/nsf_format.h"
#include "mime/mime_header.h"
#include "notes/attachment.h"
#include "sys/digits.h"

namespace mail {

bool OpenMailMessage(const LNDocument& document, LNMailMessage& mail) {
  try {
    if (document.IsNull()) return false;
    mail = LNMailMessage(document);
    return mail.Open(0) == LNNOERROR;
  } catch (const std::exception&) {
    return false;
  }
}

std::string MailDateText(const LNMailMessage& mail) {
  LNDatetime sent = mail.GetDateSent();
  LNINT month = 0, day = 0, year = 0;
  sent.GetDate(&month, &day, &year);
  if (month == 0 || day == 0 || year == 0) return notes::LocalNotesDateText(mail.GetCreated());
  return notes::LocalNotesDateText(sent);
}

void ReadMessageFields(LNMailMessage& mail, const app::ConversionSettings& settings,
                       MessageContent& content) {
  content.Importance = static_cast<std::uint8_t>(mail.GetMailImportance());
  content.DateText = MailDateText(mail);
  if (mail.IsSigned()) content.Signed = 1;
  if (mail.IsEncrypted()) {
    content.Encrypted = 1;
    if (settings.RemoveEncryption == 1) mail.Decrypt();
  }

  notes::AddressTexts addresses = notes::ReadAddresses(mail, settings);
  content.From = std::move(addresses.From);
  content.To = std::move(addresses.To);
  content.Cc = std::move(addresses.Cc);
  content.Bcc = std::move(addresses.Bcc);
  content.FromList = std::move(addresses.FromList);
  content.ToList = std::move(addresses.ToList);
  content.CcList = std::move(addresses.CcList);
  content.BccList = std::move(addresses.BccList);

  if (mail.HasItem("Subject")) content.Subject = LNStringTranslate(mail.GetSubject().GetText(";"));
  content.Categories = LNStringTranslate(mail.GetCategories().GetText(";"));
}

namespace {

// A list of message IDs as a header carries it: each in angle brackets,
// single blanks between them ("<a@b> <c@d>"); the document may hold them
// with or without brackets, separated by blanks, commas or line breaks.
std::string IdList(std::string_view text) {
  std::string out;
  std::string id;
  const auto flush = [&out, &id] {
    if (id.empty()) return;
    if (!out.empty()) out += ' ';
    out += '<' + id + '>';
    id.clear();
  };
  for (char c : text) {
    if (c == '<' || c == '>' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' ||
        c == ';')
      flush();
    else
      id.push_back(c);
  }
  flush();
  return out;
}

}  // namespace

std::string MessageIdOf(const LNDatabase& database, const LNMailMessage& mail) {
  try {
    const std::string item = IdList(ItemText(mail, "$MessageID"));
    if (!item.empty()) return item.substr(0, item.find(' '));
  } catch (const std::exception&) {
    // An unreadable item: the made ID below.
  }
  try {
    const LNUniversalID unid = mail.GetUniversalID();
    if (unid.IsNull()) return {};
    const LNReplicaID replica = database.GetReplicaID();
    std::string id = "<" + unid.GetText() + ".";
    sys::AppendHex(id, replica.First, 8);
    sys::AppendHex(id, replica.Second, 8);
    id += "@notes.invalid>";
    return id;
  } catch (const std::exception&) {
    return {};
  }
}

namespace {

// How far a thread is followed up: deeper chains are rare, and a damaged
// store may hold a loop.
constexpr std::size_t kMaxThreadDepth = 64;

// The first ID of a header's ID list, or "".
std::string FirstId(std::string_view ids) {
  const std::string list = IdList(ids);
  return list.substr(0, list.find(' '));
}

// The universal ID a response's "$REF" item names; false when the document
// has no such item or it names none.
bool ParentUnid(const LNMailMessage& mail, LNUniversalID* unid) {
  LNItem item;
  if (mail.GetItem("$REF", &item) != LNNOERROR || item.GetType() != LNITEMTYPE_NOTEREF_LIST)
    return false;
  // The type word, the count, and the first reference.
  constexpr std::size_t kFirst = 2 + 4;
  constexpr std::size_t kUnidSize = 16;
  std::string value(item.GetValueSize(), '\0');
  value.resize(item.Read(value.data(), value.size()));
  if (value.size() < kFirst + kUnidSize) return false;
  *unid = ln::format::DecodeUniversalID(std::string_view(value).substr(kFirst, kUnidSize));
  return !unid->IsNull();
}

}  // namespace

std::string WrittenMessageIdOf(const LNDatabase& database, const LNMailMessage& mail) {
  try {
    LNItemArray items;
    if (mail.GetItems(&items, LNITEMTYPE_MIME_MESSAGE) == LNNOERROR && items.GetCount() > 0) {
      mime::CMimeHeader header;
      header.Load(LNMimeItem(items[0]).GetMessage());
      std::string id = FirstId(header.GetFieldValue("Message-ID"));
      if (!id.empty()) return id;
    }
  } catch (const std::exception&) {
    // An unreadable message: the document's own ID.
  }
  return MessageIdOf(database, mail);
}

std::vector<std::string> ThreadIdsOf(const LNDatabase& database, const LNMailMessage& mail) {
  std::vector<std::string> ids;
  try {
    LNUniversalID unid;
    std::vector<LNUniversalID> seen{mail.GetUniversalID()};
    bool has_parent = ParentUnid(mail, &unid);
    while (has_parent && ids.size() < kMaxThreadDepth) {
      if (std::find(seen.begin(), seen.end(), unid) != seen.end()) break;
      seen.push_back(unid);
      LNDocument document;
      LNMailMessage parent;
      if (database.GetDocument(unid, &document) != LNNOERROR || !OpenMailMessage(document, parent))
        break;
      const std::string id = WrittenMessageIdOf(database, parent);
      if (id.empty()) break;
      ids.insert(ids.begin(), id);
      has_parent = ParentUnid(parent, &unid);
    }
  } catch (const std::exception&) {
    // A reference that cannot be followed ends the thread where it is.
  }
  return ids;
}

void ReadMessageIds(const LNDatabase& database, const LNMailMessage& mail,
                    MessageContent& content) {
  content.MessageId = MessageIdOf(database, mail);
  content.InReplyTo = IdList(ItemText(mail, "In_Reply_To"));
  content.References = IdList(ItemText(mail, "References"));
  if (!content.InReplyTo.empty() && !content.References.empty()) return;
  // A Notes reply names its parent only by "$REF": the parents in the
  // store give the thread.
  const std::vector<std::string> thread = ThreadIdsOf(database, mail);
  if (thread.empty()) return;
  if (content.InReplyTo.empty()) content.InReplyTo = thread.back();
  if (content.References.empty()) {
    for (const std::string& id : thread)
      content.References += (content.References.empty() ? "" : " ") + id;
  }
}

void ReadMimeMessage(const LNMailMessage& mail, MessageContent& content) {
  LNItemArray items;
  if (mail.GetItems(&items, LNITEMTYPE_MIME_MESSAGE) != LNNOERROR || items.GetCount() == 0) return;
  content.MimeMessage = LNMimeItem(items[0]).GetMessage();
  if (content.MimeMessage.empty()) return;
  mime::CMimeHeader header;
  header.Load(content.MimeMessage);
  const std::string message_id = FirstId(header.GetFieldValue("Message-ID"));
  if (!message_id.empty()) content.MessageId = message_id;
  const std::string in_reply_to = IdList(header.GetFieldValue("In-Reply-To"));
  if (!in_reply_to.empty()) content.InReplyTo = in_reply_to;
  const std::string references = IdList(header.GetFieldValue("References"));
  if (!references.empty()) content.References = references;
}

namespace {

// An item of the message that the reader cannot read as what it is.
struct UntakenItem {
  const char* Name;
  LNITEMTYPE Type;
};

// A type code as "0x" and four hexadecimal digits (0x0502).
std::string TypeText(LNITEMTYPE type) {
  std::string text = "0x";
  sys::AppendHex(text, type, 4);
  return text;
}

// "A", "A and B", "A, B and C".
std::string ListText(const std::vector<std::string>& parts) {
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
    text += parts[i];
  }
  return text;
}

constexpr std::string_view kMimePartsBody =
    "the body is kept in Notes MIME part items, which cannot be converted; the message is written "
    "without it (export the mail again as DXL with MIME as DXL, MIMEOption 0, and import that)";

std::string UntakenItemsText(const std::vector<UntakenItem>& items) {
  const bool body = std::string_view(items.back().Name) == "Body";
  const bool body_in_parts = body && items.back().Type == LNITEMTYPE_MIME_PART;
  const size_t headers = items.size() - (body ? 1 : 0);
  std::string text = headers == 0 ? "Body" : headers == 1 ? "Header field" : "Header fields";
  if (headers > 0 && body) text += " and body";
  text += " not converted: ";
  if (items.size() == 1) {
    if (body_in_parts) return text + std::string(kMimePartsBody);
    return text + "the item " + items[0].Name + " is of type " + TypeText(items[0].Type) +
           ", which cannot be read; the message is written without it";
  }
  std::vector<std::string> parts;
  for (const UntakenItem& item : items)
    parts.push_back(std::string(item.Name) + " (type " + TypeText(item.Type) + ")");
  text += "the items " + ListText(parts) + " cannot be read; the message is written without them";
  if (body_in_parts)
    text +=
        " (the body is kept in Notes MIME part items: export the mail again as DXL with MIME "
        "as DXL, MIMEOption 0, and import that)";
  return text;
}

}  // namespace

void CheckItemsTaken(const LNMailMessage& mail, MessageContent& content) {
  std::vector<UntakenItem> untaken;
  LNItem item;
  for (const char* name : {"Subject", "From", "SendTo"})
    if (mail.GetItem(name, &item) == LNNOERROR && item.GetType() != LNITEMTYPE_TEXT)
      untaken.push_back({name, item.GetType()});
  // A mail kept as MIME takes its body from its message, whatever "Body" is.
  if (content.MimeMessage.empty() && mail.GetItem("Body", &item) == LNNOERROR) {
    const LNITEMTYPE type = item.GetType();
    if (type != LNITEMTYPE_TEXT && type != LNITEMTYPE_RICHTEXT && type != LNITEMTYPE_HTML)
      untaken.push_back({"Body", type});
  }
  if (!untaken.empty()) content.ItemsWarning = UntakenItemsText(untaken);
}

BodyText ReadRawBody(const LNDatabase& database, const LNMailMessage& mail, NOTEID note_id,
                     const sys::CodePage& ansi) {
  BodyText body;
  LNItem item;
  if (mail.GetItem("Body", &item) != LNNOERROR) return body;
  switch (item.GetType()) {
    case LNITEMTYPE_HTML:
      body.IsHtml = 1;
      body.Text = notes::HtmlItemText(item, ansi);
      break;
    case LNITEMTYPE_RICHTEXT: {
      body.IsHtml = 1;
      notes::RichTextHtml html =
          notes::RenderRichTextAsHtml(database.GetDatabaseHandle(), mail.GetNoteHandle(), note_id);
      body.Text = std::move(html.Html);
      body.Images = std::move(html.Images);
      break;
    }
    default:
      break;
  }
  return body;
}

void ReadAttachedFiles(const LNMailMessage& mail, MessageContent& content) {
  content.Attachments = notes::ReadAttachments(mail);
  content.AttachmentNames = notes::AttachmentNameList(mail);
}

void ReadLinksInto(LNMailMessage& mail, const app::ConversionSettings& settings,
                   MessageContent& content) {
  content.DocumentLinks = ReadMessageLinks(mail, settings);
  if (content.DocumentLinks.Broken && content.ReadError.empty())
    content.ReadError = "the document links cannot be read";
}

notes::DocumentLinks ReadMessageLinks(LNMailMessage& mail,
                                      const app::ConversionSettings& settings) {
  try {
    // The sealed items (the body with its links) are readable only after
    // decryption.
    if (settings.RemoveEncryption == 1 && mail.IsEncrypted()) mail.Decrypt();
  } catch (const std::exception&) {
    // Without the key the sealed items stay empty.
  }
  return notes::ReadDocumentLinks(mail);
}

}  // namespace mail
