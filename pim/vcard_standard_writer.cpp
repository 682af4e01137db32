#include "pim/writer_support_p.h"
#include "pim/vcard_standard_writer.h"

#include <cstdio>

#include "ln/ln.h"
#include "mime/mime_code_base64.h"
#include "pim/content_lines_p.h"

namespace pim {
namespace {

using detail::AppendFolded;
using detail::EscapeText;

constexpr std::string_view kPhotoName = "ContactPhoto";

// The TEL lines, in the order they are written.
struct PhoneLine {
  const char* Types;
  std::string ContactRecord::*Field;
};
constexpr PhoneLine kPhoneLines[] = {
    {"WORK,FAX", &ContactRecord::OfficeFAXPhoneNumber},
    {"WORK,VOICE", &ContactRecord::OfficePhoneNumber},
    {"WORK,VOICE", &ContactRecord::PhoneNumber_9},
    {"HOME,FAX", &ContactRecord::HomeFaxPhoneNumber},
    {"HOME,VOICE", &ContactRecord::PhoneNumber},
    {"HOME,VOICE", &ContactRecord::PhoneNumber_10},
    {"CELL,VOICE", &ContactRecord::CellPhoneNumber},
    {"MSG", &ContactRecord::PersPager},
    {"PAGER", &ContactRecord::PhoneNumber_6},
    {"VOICE,PREF", &ContactRecord::primaryPhoneNumber},
    {"X-ASSISTANT", &ContactRecord::PhoneNumber_8},
};

// One-line text properties, in the order they are written.
struct TextLine {
  const char* Property;
  std::string ContactRecord::*Field;
};
constexpr TextLine kTextLines[] = {
    {"NICKNAME", &ContactRecord::ShortName},       {"TITLE", &ContactRecord::JobTitle},
    {"URL", &ContactRecord::Website},              {"X-ASSISTANT", &ContactRecord::Assistant},
    {"X-MANAGER", &ContactRecord::Manager},        {"X-SPOUSE", &ContactRecord::Spouse},
    {"X-CHILDREN", &ContactRecord::Children},      {"X-SAMETIME", &ContactRecord::SametimeLogin},
    {"X-BLOG", &ContactRecord::Blogsite},
};

// Components of a structured value (N, ADR, ORG), each escaped, joined by
// ";"; empty when every component is.
std::string Structured(std::initializer_list<std::string_view> components) {
  std::string value;
  bool any = false;
  bool first = true;
  for (std::string_view component : components) {
    if (!first) value += ';';
    first = false;
    value += EscapeText(component);
    any = any || !component.empty();
  }
  return any ? value : std::string();
}

void AddressLine(std::string& out, std::string_view types, std::string_view extended, std::string_view street,
                 std::string_view city, std::string_view region, std::string_view code,
                 std::string_view country) {
  const std::string value = Structured({"", extended, street, city, region, code, country});
  if (!value.empty()) AppendFolded(out, "ADR;TYPE=" + std::string(types) + ":" + value);
}

std::string JoinedWithBlanks(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    if (!text.empty()) text += ' ';
    text += part;
  }
  return text;
}

void WritePhotos(const std::vector<notes::Attachment>& attachments, app::LogWriter& log, std::string& out) {
  log.Write("Attachments:\t");
  for (const notes::Attachment& attachment : attachments) {
    if (attachment.Name != kPhotoName) continue;
    std::string bytes;
    if (detail::FetchToEmbed(attachment, log, bytes)) {
      AppendFolded(out, "PHOTO;ENCODING=b;TYPE=" + std::string(PhotoType(bytes)) + ":" +
                            mime::EncodeBase64Text(bytes));
    }
  }
  log.Write("\r\n");
}

}  // namespace

std::string VcardIsoDate(std::string_view date_text) {
  unsigned month = 0, day = 0, year = 0;
  const std::string text(date_text.substr(0, date_text.find(';')));
  if (std::sscanf(text.c_str(), "%u/%u/%u", &month, &day, &year) != 3 || month < 1 || month > 12 || day < 1 ||
      day > 31 || year < 1 || year > 9999)
    return {};
  char iso[48];
  std::snprintf(iso, sizeof iso, "%04u-%02u-%02u", year, month, day);
  return iso;
}

std::string_view PhotoType(std::string_view bytes) {
  if (bytes.rfind("\x89PNG", 0) == 0) return "PNG";
  if (bytes.rfind("GIF8", 0) == 0) return "GIF";
  if (bytes.rfind("BM", 0) == 0) return "BMP";
  return "JPEG";
}

void WriteStandardContactBytes(const ContactRecord& record, app::LogWriter& log, std::string& sink) {
  std::string& out = sink;
  const ContactRecord& r = record;
  AppendFolded(out, "BEGIN:VCARD");
  AppendFolded(out, "VERSION:3.0");
  if (!r.Unid.empty()) AppendFolded(out, "UID:" + r.Unid);

  std::string name_text;
  if (!r.FirstName.empty() || !r.LastName.empty())
    name_text = JoinedWithBlanks({r.FirstName, r.MiddleInitial, r.LastName});
  std::string formatted = JoinedWithBlanks({r.Title, r.FirstName, r.MiddleInitial, r.LastName, r.Suffix});
  // FN may not be empty: the full name as typed, the company or an
  // address stands in.
  for (const std::string* fallback : {&r.FullNameInput, &r.CompanyName, &r.MailAddress})
    if (formatted.empty()) formatted = *fallback;
  AppendFolded(out, "N:" + Structured({r.LastName, r.FirstName, r.MiddleInitial, r.Title, r.Suffix}));
  AppendFolded(out, "FN:" + EscapeText(formatted));
  if (!r.CompanyName.empty() || !r.Department.empty())
    AppendFolded(out, "ORG:" + Structured({r.CompanyName, r.Department}));
  bool preferred = true;
  for (auto field : kContactMailFields) {
    if ((r.*field).empty()) continue;
    AppendFolded(out, std::string(preferred ? "EMAIL;TYPE=INTERNET,PREF:" : "EMAIL;TYPE=INTERNET:") +
                          EscapeText(r.*field));
    preferred = false;
  }
  for (const PhoneLine& phone : kPhoneLines)
    if (!(r.*phone.Field).empty())
      AppendFolded(out, "TEL;TYPE=" + std::string(phone.Types) + ":" + EscapeText(r.*phone.Field));
  const std::string home = r.PrimaryAddressKind == 1 ? "HOME,PREF" : "HOME";
  const std::string work = r.PrimaryAddressKind == 2 ? "WORK,PREF" : "WORK";
  const std::string other = r.PrimaryAddressKind == 3 ? "POSTAL,PREF" : "POSTAL";
  AddressLine(out, home, "", r.StreetAddress, r.City, r.State, r.Zip, r.Country);
  AddressLine(out, work, r.Location, r.OfficeStreetAddress, r.OfficeCity, r.OfficeState, r.OfficeZip,
              r.OfficeCountry);
  AddressLine(out, other, "", r.OtherStreetAddress, r.OtherCity, r.OtherState, r.OtherZip, r.OtherCountry);
  for (const TextLine& text : kTextLines)
    if (!(r.*text.Field).empty()) AppendFolded(out, std::string(text.Property) + ":" + EscapeText(r.*text.Field));
  const std::string birthday = VcardIsoDate(r.Birthday);
  if (!birthday.empty()) AppendFolded(out, "BDAY:" + birthday);
  const std::string anniversary = VcardIsoDate(r.Anniversary);
  if (!anniversary.empty()) AppendFolded(out, "X-ANNIVERSARY:" + anniversary);
  if (!r.Comment.empty()) AppendFolded(out, "NOTE:" + EscapeText(r.Comment));
  std::string categories;
  for (const std::string& category : detail::ListItems(r.Categories))
    categories += (categories.empty() ? "" : ",") + EscapeText(category);
  if (!categories.empty()) AppendFolded(out, "CATEGORIES:" + categories);

  log.Write("Item Name:\t" + app::LogSafe(name_text) + "\r\n");
  if (!r.Attachments.empty()) WritePhotos(r.Attachments, log, out);
  AppendFolded(out, "END:VCARD");
}

}  // namespace pim
