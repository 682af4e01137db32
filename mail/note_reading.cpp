#include "mail/note_reading.h"

#include <cstdio>
#include <ctime>

#include "notes/address_translation.h"
#include "sys/utf16.h"

namespace mail {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The offset east of UTC, in minutes, that this computer's local time has
// at the moment `value` names.
bool LocalOffsetAt(const LNDatetime& value, LNINT* minutes) {
  LNDatetime utc = value;
  if (utc.AdjustTimeZone(0) != LNNOERROR) return false;
  LNINT month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  utc.GetDate(&month, &day, &year);
  utc.GetTime(&hour, &minute, &second);
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  const std::time_t moment = timegm(&parts);
  std::tm local{};
  if (!localtime_r(&moment, &local)) return false;
  *minutes = static_cast<LNINT>(local.tm_gmtoff / 60);
  return true;
}

bool OnlyDotsSemicolonsAndSpace(std::string_view text) {
  for (char c : text)
    if (c != '.' && c != ';' && c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\v' && c != '\f')
      return false;
  return true;
}

}  // namespace

std::string NotesDateText(LNDatetime value) {
  LNINT offset = 0;
  if (value.HasTime() && LocalOffsetAt(value, &offset)) value.AdjustTimeZone(offset);
  LNINT month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  value.GetDate(&month, &day, &year);
  value.GetTime(&hour, &minute, &second);
  char text[96];
  std::snprintf(text, sizeof text, "%d/%d/%d %d:%d:%d", month, day, year, hour, minute, second);
  return text;
}

std::string MailDateText(const LNMailMessage& mail) {
  LNDatetime sent = mail.GetDateSent();
  LNINT month = 0, day = 0, year = 0;
  sent.GetDate(&month, &day, &year);
  if (month == 0 || day == 0 || year == 0) return NotesDateText(mail.GetCreated());
  return NotesDateText(sent);
}

std::string ItemText(const LNNote& note, std::string_view name) {
  LNItem item;
  if (note.GetItem(LNString(name), &item) != LNNOERROR) return {};
  return LNStringTranslate(LNText(item).GetText(";"));
}

AddressTexts ReadAddresses(const LNMailMessage& mail, const app::CLotusNotesApp& settings) {
  AddressTexts texts;
  const auto convert = [&settings](const std::string& internet, const std::string& notes_names) {
    return notes::ConvertAddressList(internet, notes_names, settings);
  };
  const auto recipients = [&mail](LNRECIPIENTTYPE type) {
    return LNStringTranslate(mail.GetRecipients(type).GetText(";"));
  };

  texts.From = convert(ItemText(mail, "INetFrom"), LNStringTranslate(mail.GetSender()));

  std::string internet_to = ItemText(mail, "INetSendTo");
  if (settings.TranslateAddresses != 1 && OnlyDotsSemicolonsAndSpace(internet_to) &&
      mail.HasItem("AltSendTo"))
    internet_to = ItemText(mail, "AltSendTo");
  texts.To = convert(internet_to, recipients(LNRECIPIENTTYPE_TO));
  texts.Cc = convert(ItemText(mail, "InetCopyTo"), recipients(LNRECIPIENTTYPE_CC));
  texts.Bcc = convert(ItemText(mail, "InetBlindCopyTo"), recipients(LNRECIPIENTTYPE_BCC));
  return texts;
}

BodyText ReadRawBody(const LNDatabase& database, const LNMailMessage& mail, NOTEID note_id,
                     const sys::CodePage& ansi) {
  BodyText body;
  LNItem item;
  if (mail.GetItem("Body", &item) != LNNOERROR) return body;
  switch (item.GetType()) {
    case LNITEMTYPE_HTML: {
      body.IsHtml = 1;
      // The value with two zero bytes after it, so a text without its own
      // terminator still ends.
      std::string value(item.GetValueSize() + 2, '\0');
      size_t size = item.Read(value.data(), item.GetValueSize());
      if (size > 4) {
        std::string_view text(value.data() + 2, size);  // the text and the two zero bytes
        if (value[3] == '\0') {
          body.Text = Utf16LeToUtf8(text);
        } else {
          body.Text = ansi.ToUtf8(text.substr(0, text.find('\0')));
        }
      }
      break;
    }
    case LNITEMTYPE_RICHTEXT: {
      body.IsHtml = 1;
      notes::RichTextHtml html = notes::RenderRichTextAsHtml(database.GetDatabaseHandle(), mail.GetNoteHandle(), note_id);
      body.Text = std::move(html.Html);
      body.Images = std::move(html.Images);
      break;
    }
    default:
      break;
  }
  return body;
}

std::string AttachmentNameList(const LNNote& note) {
  std::string names;
  if (!note.HasAttachments()) return names;
  LNAttachmentArray attachments;
  note.GetAttachments(&attachments);
  for (LNINT i = 0; i < attachments.GetCount(); ++i) {
    names += LNStringTranslate(attachments[i].GetAttachmentName());
    names += ", ";
  }
  return names;
}

std::string Utf16LeToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto unit_at = [&bytes](size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                 (static_cast<unsigned char>(bytes[i + 1]) << 8));
  };
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    char16_t unit = unit_at(i);
    if (unit == 0) return out;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      char16_t low = unit_at(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        sys::AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    sys::AppendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : static_cast<char32_t>(unit));
  }
  if (i < bytes.size()) sys::AppendUtf8(out, kReplacement);
  return out;
}

}  // namespace mail
