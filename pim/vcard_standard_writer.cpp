/*
 * Writes a contact as a standard vCard 3.0 or 4.0, and a contact group as a group card, appending
 * lines to a caller's string through AppendFolded, with text values run through EscapeText. A
 * version of 4 selects the 4.0 forms; any other value selects 3.0. Tables of ContactRecord member
 * pointers drive the TEL and one-line text properties, and an empty field writes no line. Only the
 * contact writer logs: its item name, then the photos it embeds.
 */
#include "pim/writer_support_p.h"
#include "pim/vcard_standard_writer.h"

#include <algorithm>
#include <cstdio>

#include "ln/ln.h"
#include "mime/mime_code_base64.h"
#include "pim/content_lines_p.h"
#include "pim/text_p.h"

namespace pim {
namespace {

using detail::AppendFolded;
using detail::EscapeText;

// Only attachments named exactly this become PHOTO lines; any other attachment is passed over
// without a log entry.
constexpr std::string_view kPhotoName = "ContactPhoto";

// The TEL lines, in the order they are written, with their types in
// vCard 3.0 and 4.0 (which has no "msg" and takes PREF as a parameter).
struct PhoneLine {
  // Written verbatim after "TEL;TYPE=", so the 4.0 text "voice;PREF=1" closes the TYPE list and
  // adds PREF=1 as its own parameter.
  const char* Types;
  const char* Types4;
  std::string ContactRecord::*Field;
};
// Two rows share WORK,VOICE and two share HOME,VOICE, so a contact can get two TEL lines of one
// type, one per field.
constexpr PhoneLine kPhoneLines[] = {
    {"WORK,FAX", "work,fax", &ContactRecord::OfficeFAXPhoneNumber},
    {"WORK,VOICE", "work,voice", &ContactRecord::OfficePhoneNumber},
    {"WORK,VOICE", "work,voice", &ContactRecord::PhoneNumber_9},
    {"HOME,FAX", "home,fax", &ContactRecord::HomeFaxPhoneNumber},
    {"HOME,VOICE", "home,voice", &ContactRecord::PhoneNumber},
    {"HOME,VOICE", "home,voice", &ContactRecord::PhoneNumber_10},
    {"CELL,VOICE", "cell,voice", &ContactRecord::CellPhoneNumber},
    {"MSG", "text", &ContactRecord::PersPager},
    {"PAGER", "pager", &ContactRecord::PhoneNumber_6},
    {"VOICE,PREF", "voice;PREF=1", &ContactRecord::primaryPhoneNumber},
    {"X-ASSISTANT", "x-assistant", &ContactRecord::PhoneNumber_8},
};

// One-line text properties, in the order they are written.
struct TextLine {
  const char* Property;
  std::string ContactRecord::*Field;
};
// NICKNAME sits in this table, so it is written after the addresses rather than beside the name.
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
  // Example: {"Lee", "Ann", "", "", ""} gives "Lee;Ann;;;"; separators stay for empty components
  // so positions hold, and the emptiness test looks at the raw component, not its escaped form.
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

void AddressLine(std::string& out, std::string_view parameters, std::string_view extended, std::string_view street,
                 std::string_view city, std::string_view region, std::string_view code,
                 std::string_view country) {
  // The leading empty component is the post-office box, never filled; a home address with only the
  // city "Oslo" gives ";;;Oslo;;;".
  const std::string value = Structured({"", extended, street, city, region, code, country});
  if (!value.empty()) AppendFolded(out, "ADR" + std::string(parameters) + ":" + value);
}

// The parameters of an ADR line: vCard 3.0 names the kind and PREF in
// TYPE; 4.0 knows only "home" and "work" and takes PREF=1 on its own.
std::string AddressParameters(int version, std::string_view kind3, std::string_view kind4, bool preferred) {
  // Example: a preferred home address gives ";TYPE=HOME,PREF" in 3.0 and ";TYPE=home;PREF=1" in
  // 4.0; the postal address has no 4.0 kind, so there it gets only ";PREF=1" or nothing.
  if (version == 4) {
    std::string parameters = kind4.empty() ? "" : ";TYPE=" + std::string(kind4);
    return preferred ? parameters + ";PREF=1" : parameters;
  }
  return ";TYPE=" + std::string(kind3) + (preferred ? ",PREF" : "");
}

// A universal ID (32 hexadecimal digits) as the URN of a UUID, the form
// vCard 4.0 UIDs and group MEMBERs take; other texts stay as they are.
std::string UidUri(const std::string& unid) {
  // Any text of exactly 32 characters is split 8-4-4-4-12: "AAAAAAAABBBBCCCCDDDDEEEEEEEEEEEE"
  // gives "urn:uuid:AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE".
  if (unid.size() != 32) return unid;
  return "urn:uuid:" + unid.substr(0, 8) + "-" + unid.substr(8, 4) + "-" + unid.substr(12, 4) + "-" +
         unid.substr(16, 4) + "-" + unid.substr(20);
}

void WriteUid(std::string& out, int version, const std::string& unid) {
  // An empty ID writes no UID line; 4.0 writes the URI form unescaped, 3.0 the escaped ID as it
  // is.
  if (!unid.empty()) AppendFolded(out, "UID:" + (version == 4 ? UidUri(unid) : EscapeText(unid)));
}

void WriteCategories(std::string& out, const std::vector<std::string>& names) {
  std::string categories;
  for (const std::string& name : names) categories += (categories.empty() ? "" : ",") + EscapeText(name);
  if (!categories.empty()) AppendFolded(out, "CATEGORIES:" + categories);
}

void WritePhotos(const std::vector<notes::Attachment>& attachments, int version, app::LogWriter& log,
                 std::string& out) {
  // The label opens the log line; whatever FetchToEmbed logs for a picture lands after it, before
  // the closing line end.
  log.Write("Attachments:\t");
  for (const notes::Attachment& attachment : attachments) {
    if (attachment.Name != kPhotoName) continue;
    std::string bytes;
    // A picture whose bytes cannot be fetched is skipped; the remaining pictures are still
    // written.
    if (!detail::FetchToEmbed(attachment, log, bytes)) continue;
    std::string type(PhotoType(bytes));
    if (version == 4) {
      for (char& c : type) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      AppendFolded(out, "PHOTO:data:image/" + type + ";base64," + mime::EncodeBase64Text(bytes));
    } else {
      AppendFolded(out, "PHOTO;ENCODING=b;TYPE=" + type + ":" + mime::EncodeBase64Text(bytes));
    }
  }
  log.Write("\r\n");
}

// The URI a group card names a member's card by: "urn:uuid:" and the
// member's UID as its card has it.
std::string MemberUri(int version, const std::string& unid) {
  // 3.0 prefixes the ID untouched, so a 32-character ID has no dashes there; 4.0 applies UidUri,
  // matching the UID a 4.0 contact card writes.
  return version == 4 ? UidUri(unid) : "urn:uuid:" + unid;
}

}  // namespace

std::string VcardIsoDate(std::string_view date_text) {
  // Text from the first ';' on is cut off; sscanf then reads month/day/year and ignores anything
  // after the year, so "3/7/2011 9:5:0" gives "2011-03-07".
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
  // rfind(prefix, 0) == 0 tests whether the bytes start with the signature; anything unrecognized,
  // empty bytes included, counts as JPEG.
  if (bytes.rfind("\x89PNG", 0) == 0) return "PNG";
  if (bytes.rfind("GIF8", 0) == 0) return "GIF";
  if (bytes.rfind("BM", 0) == 0) return "BMP";
  return "JPEG";
}

int CardVersion(const app::ConversionSettings& settings) { return settings.VcardVersion == 4 ? 4 : 3; }

void WriteStandardContactBytes(const ContactRecord& record, int version, app::LogWriter& log,
                               std::string& sink) {
  std::string& out = sink;
  const ContactRecord& r = record;
  const bool v4 = version == 4;
  AppendFolded(out, "BEGIN:VCARD");
  AppendFolded(out, v4 ? "VERSION:4.0" : "VERSION:3.0");
  WriteUid(out, version, r.Unid);

  // Used only for the log line: empty unless a first or last name exists, so a lone middle initial
  // logs an empty name.
  std::string name_text;
  if (!r.FirstName.empty() || !r.LastName.empty())
    name_text = detail::JoinedWithBlanks({r.FirstName, r.MiddleInitial, r.LastName});
  std::string formatted = detail::JoinedWithBlanks({r.Title, r.FirstName, r.MiddleInitial, r.LastName, r.Suffix});
  // FN may not be empty: the full name as typed, the company or an
  // address stands in.
  for (const std::string* fallback : {&r.FullNameInput, &r.CompanyName, &r.MailAddress})
    if (formatted.empty()) formatted = *fallback;
  // N is always written; with every component empty Structured returns "", giving a bare "N:"
  // line.
  AppendFolded(out, "N:" + Structured({r.LastName, r.FirstName, r.MiddleInitial, r.Title, r.Suffix}));
  AppendFolded(out, "FN:" + EscapeText(formatted));
  if (!r.CompanyName.empty() || !r.Department.empty())
    AppendFolded(out, "ORG:" + Structured({r.CompanyName, r.Department}));
  // Only the first non-empty field in kContactMailFields order is preferred; empty fields neither
  // write a line nor use up the preference.
  bool preferred = true;
  for (auto field : kContactMailFields) {
    if ((r.*field).empty()) continue;
    const char* property = v4 ? (preferred ? "EMAIL;PREF=1:" : "EMAIL:")
                              : (preferred ? "EMAIL;TYPE=INTERNET,PREF:" : "EMAIL;TYPE=INTERNET:");
    AppendFolded(out, property + EscapeText(r.*field));
    preferred = false;
  }
  for (const PhoneLine& phone : kPhoneLines)
    if (!(r.*phone.Field).empty())
      AppendFolded(out, "TEL;TYPE=" + std::string(v4 ? phone.Types4 : phone.Types) + ":" +
                            EscapeText(r.*phone.Field));
  // PrimaryAddressKind 1, 2 and 3 prefer home, work and postal; any other value prefers none, and
  // each line still needs a non-empty component.
  AddressLine(out, AddressParameters(version, "HOME", "home", r.PrimaryAddressKind == 1), "", r.StreetAddress,
              r.City, r.State, r.Zip, r.Country);
  AddressLine(out, AddressParameters(version, "WORK", "work", r.PrimaryAddressKind == 2), r.Location,
              r.OfficeStreetAddress, r.OfficeCity, r.OfficeState, r.OfficeZip, r.OfficeCountry);
  AddressLine(out, AddressParameters(version, "POSTAL", "", r.PrimaryAddressKind == 3), "", r.OtherStreetAddress,
              r.OtherCity, r.OtherState, r.OtherZip, r.OtherCountry);
  for (const TextLine& text : kTextLines)
    if (!(r.*text.Field).empty()) AppendFolded(out, std::string(text.Property) + ":" + EscapeText(r.*text.Field));
  // vCard 4.0 dates are in the ISO 8601 basic format (RFC 6350 section 4.3).
  const auto date = [v4](const std::string& text) {
    const std::string iso = VcardIsoDate(text);
    // 4.0 drops the dashes, "2011-03-07" becoming "20110307"; an unreadable date stays empty and
    // its property is skipped.
    return v4 ? detail::ReplaceAll(iso, "-", "") : iso;
  };
  const std::string birthday = date(r.Birthday);
  if (!birthday.empty()) AppendFolded(out, "BDAY:" + birthday);
  const std::string anniversary = date(r.Anniversary);
  if (!anniversary.empty()) AppendFolded(out, (v4 ? "ANNIVERSARY:" : "X-ANNIVERSARY:") + anniversary);
  if (!r.Comment.empty()) AppendFolded(out, "NOTE:" + EscapeText(r.Comment));
  // The groups that list the contact are categories too: every contact
  // program shows them, where few read group cards.
  std::vector<std::string> categories = detail::ListItems(r.Categories);
  for (const std::string& group : r.GroupNames)
    if (std::find(categories.begin(), categories.end(), group) == categories.end()) categories.push_back(group);
  WriteCategories(out, categories);

  // Logged after every property and before the photos, so the Attachments log line follows the
  // Item Name line.
  log.Write("Item Name:\t" + app::LogSafe(name_text) + "\r\n");
  if (!r.Attachments.empty()) WritePhotos(r.Attachments, version, log, out);
  AppendFolded(out, "END:VCARD");
}

void WriteGroupCardBytes(const ContactRecord& record, int version, std::string& sink) {
  std::string& out = sink;
  const bool v4 = version == 4;
  const std::string name = !record.ListName.empty() ? record.ListName : record.ListDescription;
  AppendFolded(out, "BEGIN:VCARD");
  AppendFolded(out, v4 ? "VERSION:4.0" : "VERSION:3.0");
  WriteUid(out, version, record.Unid);
  AppendFolded(out, v4 ? "KIND:group" : "X-ADDRESSBOOKSERVER-KIND:group");
  AppendFolded(out, "N:" + EscapeText(name) + ";;;;");
  AppendFolded(out, "FN:" + EscapeText(name));
  const std::string member_property = v4 ? "MEMBER:" : "X-ADDRESSBOOKSERVER-MEMBER:";
  // A member with a contact UID is named by it even when it also has an address; a member with
  // neither writes no line.
  for (const GroupMember& member : record.GroupMembers) {
    if (!member.ContactUnid.empty())
      AppendFolded(out, member_property + MemberUri(version, member.ContactUnid));
    else if (!member.Address.Address.empty())
      AppendFolded(out, member_property + "mailto:" + member.Address.Address);
  }
  // The description enters NOTE only when it is not already the name, and the comment follows on a
  // new line: ListName "Team", description "Sales staff", comment "Weekly" gives "Sales
  // staff\nWeekly" before escaping.
  std::string note = record.ListDescription != name ? record.ListDescription : std::string();
  if (!record.Comment.empty()) note += (note.empty() ? "" : "\n") + record.Comment;
  if (!note.empty()) AppendFolded(out, "NOTE:" + EscapeText(note));
  // Group cards list only the record's own categories and write nothing to any log.
  WriteCategories(out, detail::ListItems(record.Categories));
  AppendFolded(out, "END:VCARD");
}

}  // namespace pim
