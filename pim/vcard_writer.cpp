#include "pim/vcard_writer.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "ln/ln.h"
#include "mime/mime_code_base64.h"
#include "notes/date_text.h"
#include "pim/content_lines_p.h"
#include "pim/text_p.h"
#include "pim/writer_support_p.h"

namespace pim {
namespace {

using detail::ContentLines;

constexpr std::string_view kPhotoName = "ContactPhoto";
constexpr std::string_view kCannotWrite = "ERROR:Invalid Path. Contact Entry cannot be dump. \r\n";

// The forms a card is written in; the tables below have one column each.
enum CardForm { kClassic, kVersion3, kVersion4, kForms };

// The groups of properties of a card, in the order a format lists them.
enum class CardPart {
  Identity,
  Name,
  Organization,
  Nickname,
  Emails,
  Phones,
  Addresses,
  Texts,
  Dates,
  Note,
  Categories
};

// The options of the vCard writer, which the layout and the vCard version
// select.
struct VcardFormat {
  detail::LineFormat Lines;
  CardForm Form = kVersion3;
  // The properties written, in their order.
  std::span<const CardPart> Parts;
};

constexpr CardPart kClassicParts[] = {CardPart::Name,   CardPart::Organization, CardPart::Nickname,
                                      CardPart::Emails, CardPart::Addresses,    CardPart::Phones,
                                      CardPart::Texts,  CardPart::Dates,        CardPart::Note};
constexpr CardPart kStandardParts[] = {
    CardPart::Identity, CardPart::Name,      CardPart::Organization, CardPart::Emails,
    CardPart::Phones,   CardPart::Addresses, CardPart::Nickname,     CardPart::Texts,
    CardPart::Dates,    CardPart::Note,      CardPart::Categories};

constexpr detail::LineFormat kStandardLines{};
constexpr detail::LineFormat kClassicLines{.FoldAndEscape = false,
                                           .LocalCodePage = true,
                                           .QuoteParameters = true,
                                           .Utf8Parameter = ";CHARSET=utf-8"};

constexpr VcardFormat kClassicFormat{kClassicLines, kClassic, kClassicParts};

VcardFormat StandardFormat(int version) {
  return {kStandardLines, version == 4 ? kVersion4 : kVersion3, kStandardParts};
}

VcardFormat FormatOf(const app::ConversionSettings& settings) {
  return settings.OutputLayout == app::OutputLayout::Standard
             ? StandardFormat(CardVersion(settings))
             : kClassicFormat;
}

// The TEL lines, in the order they are written, with their parameters in
// each form (vCard 4.0 has no "msg" and takes PREF as a parameter).
struct PhoneLine {
  const char* Parameters[kForms];
  std::string ContactRecord::*Field;
};
constexpr PhoneLine kPhoneLines[] = {
    {{";TYPE=work,fax", ";TYPE=WORK,FAX", ";TYPE=work,fax"}, &ContactRecord::OfficeFAXPhoneNumber},
    {{";TYPE=work,voice", ";TYPE=WORK,VOICE", ";TYPE=work,voice"},
     &ContactRecord::OfficePhoneNumber},
    {{";TYPE=work,voice", ";TYPE=WORK,VOICE", ";TYPE=work,voice"}, &ContactRecord::PhoneNumber_9},
    {{";TYPE=home,fax", ";TYPE=HOME,FAX", ";TYPE=home,fax"}, &ContactRecord::HomeFaxPhoneNumber},
    {{";TYPE=home,voice", ";TYPE=HOME,VOICE", ";TYPE=home,voice"}, &ContactRecord::PhoneNumber},
    {{";TYPE=home,voice", ";TYPE=HOME,VOICE", ";TYPE=home,voice"}, &ContactRecord::PhoneNumber_10},
    {{";TYPE=cell,voice", ";TYPE=CELL,VOICE", ";TYPE=cell,voice"}, &ContactRecord::CellPhoneNumber},
    {{";TYPE=msg", ";TYPE=MSG", ";TYPE=text"}, &ContactRecord::PersPager},
    {{";TYPE=pager", ";TYPE=PAGER", ";TYPE=pager"}, &ContactRecord::PhoneNumber_6},
    {{";TYPE=phone,pref", ";TYPE=VOICE,PREF", ";TYPE=voice;PREF=1"},
     &ContactRecord::primaryPhoneNumber},
    {{";VOICE;ASSISTANT", ";TYPE=X-ASSISTANT", ";TYPE=x-assistant"}, &ContactRecord::PhoneNumber_8},
};

// The one-line text properties after the addresses: the classic name
// (none where the classic card leaves the field out) and the standard one.
struct TextLine {
  const char* Classic;
  const char* Standard;
  std::string ContactRecord::*Field;
};
constexpr TextLine kTextLines[] = {
    {"TITLE", "TITLE", &ContactRecord::JobTitle},
    {"URL;WORK", "URL", &ContactRecord::Website},
    {"X-MS-ASSISTANT", "X-ASSISTANT", &ContactRecord::Assistant},
    {"X-MS-MANAGER", "X-MANAGER", &ContactRecord::Manager},
    {"X-MS-SPOUSE", "X-SPOUSE", &ContactRecord::Spouse},
    {nullptr, "X-CHILDREN", &ContactRecord::Children},
    {"X-MS-IMADDRESS", "X-SAMETIME", &ContactRecord::SametimeLogin},
    {nullptr, "X-BLOG", &ContactRecord::Blogsite},
};

// The three addresses: their kind in each form (vCard 4.0 knows only
// "home" and "work"), the PrimaryAddressKind that prefers them, and their
// fields (the work address has the office location as its extended part).
struct AddressLine {
  const char* Kinds[kForms];
  int PrimaryKind;
  std::string ContactRecord::*Extended;
  std::string ContactRecord::*Street;
  std::string ContactRecord::*City;
  std::string ContactRecord::*Region;
  std::string ContactRecord::*Code;
  std::string ContactRecord::*Country;
};
constexpr AddressLine kAddressLines[] = {
    {{"home", "HOME", "home"},
     1,
     nullptr,
     &ContactRecord::StreetAddress,
     &ContactRecord::City,
     &ContactRecord::State,
     &ContactRecord::Zip,
     &ContactRecord::Country},
    {{"work", "WORK", "work"},
     2,
     &ContactRecord::Location,
     &ContactRecord::OfficeStreetAddress,
     &ContactRecord::OfficeCity,
     &ContactRecord::OfficeState,
     &ContactRecord::OfficeZip,
     &ContactRecord::OfficeCountry},
    {{"postal", "POSTAL", ""},
     3,
     nullptr,
     &ContactRecord::OtherStreetAddress,
     &ContactRecord::OtherCity,
     &ContactRecord::OtherState,
     &ContactRecord::OtherZip,
     &ContactRecord::OtherCountry},
};

// The dates, named in each form.
struct DateLine {
  const char* Properties[kForms];
  std::string ContactRecord::*Field;
};
constexpr DateLine kDateLines[] = {
    {{"BDAY", "BDAY", "BDAY"}, &ContactRecord::Birthday},
    {{"X-MS-ANNIVERSARY", "X-ANNIVERSARY", "ANNIVERSARY"}, &ContactRecord::Anniversary},
};

// "" for an empty text, otherwise the text followed by `suffix`.
std::string With(std::string_view text, std::string_view suffix) {
  if (text.empty()) return {};
  std::string out(text);
  out += suffix;
  return out;
}

// A value of several lines (ADR, NOTE): the classic card's
// quoted-printable line breaks, else escaped text.
std::string MultiLine(const VcardFormat& format, const ContentLines& lines, std::string_view text) {
  return format.Form == kClassic ? VcardQuotedPrintable(text) : lines.Text(text);
}

// The parameter of the classic card's quoted-printable values.
std::string_view QuotedPrintableParameter(const VcardFormat& format) {
  return format.Form == kClassic ? ";ENCODING=QUOTED-PRINTABLE" : "";
}

// Components of a structured value (N, ADR, ORG), each made by `value`,
// joined by ";"; empty when every component is.
template <typename Value>
std::string Structured(std::initializer_list<std::string_view> components, Value value) {
  std::string joined;
  bool any = false;
  bool first = true;
  for (std::string_view component : components) {
    if (!first) joined += ';';
    first = false;
    joined += value(component);
    any = any || !component.empty();
  }
  return any ? joined : std::string();
}

std::string Structured(const ContentLines& lines,
                       std::initializer_list<std::string_view> components) {
  return Structured(components, [&](std::string_view c) { return lines.Text(c); });
}

// A universal ID (32 hexadecimal digits) as the URN of a UUID, the form
// vCard 4.0 UIDs and group MEMBERs take; other texts stay as they are.
std::string UidUri(const std::string& unid) {
  if (unid.size() != 32) return unid;
  return "urn:uuid:" + unid.substr(0, 8) + "-" + unid.substr(8, 4) + "-" + unid.substr(12, 4) +
         "-" + unid.substr(16, 4) + "-" + unid.substr(20);
}

void WriteIdentity(const VcardFormat& format, ContentLines& lines, const std::string& unid) {
  const bool v4 = format.Form == kVersion4;
  lines.Put(v4 ? "VERSION:4.0" : "VERSION:3.0");
  if (!unid.empty()) lines.Put("UID:" + (v4 ? UidUri(unid) : lines.Text(unid)));
}

void WriteCategoryList(ContentLines& lines, const std::vector<std::string>& names) {
  std::string categories;
  for (const std::string& name : names)
    categories += (categories.empty() ? "" : ",") + lines.Text(name);
  if (!categories.empty()) lines.Put("CATEGORIES:" + categories);
}

// N and FN. The classic card has them only for a first or last name (a
// comma in the last name splitting its component); the standard card
// always, FN never empty: the full name as typed, the company or an
// address stands in.
void WriteName(const ContactRecord& r, const VcardFormat& format, ContentLines& lines) {
  const std::string utf8(format.Lines.Utf8Parameter);
  if (format.Form == kClassic) {
    if (r.FirstName.empty() && r.LastName.empty()) return;
    lines.Put("N" + utf8 + ":" +
              Structured(lines, {detail::ReplaceAll(r.LastName, ",", ";"), r.FirstName,
                                 r.MiddleInitial, r.Title, r.Suffix}));
    lines.Put("FN" + utf8 + ":" +
              lines.Text(With(r.Title, " ") + With(r.FirstName, " ") + With(r.MiddleInitial, " ") +
                         With(r.LastName, " ") + r.Suffix));
    return;
  }
  std::string formatted =
      detail::JoinedWithBlanks({r.Title, r.FirstName, r.MiddleInitial, r.LastName, r.Suffix});
  for (const std::string* fallback : {&r.FullNameInput, &r.CompanyName, &r.MailAddress})
    if (formatted.empty()) formatted = *fallback;
  lines.Put("N:" +
            Structured(lines, {r.LastName, r.FirstName, r.MiddleInitial, r.Title, r.Suffix}));
  lines.Put("FN:" + lines.Text(formatted));
}

// The name of the "Item Name:" log line.
std::string LoggedName(const ContactRecord& r, const VcardFormat& format) {
  if (r.FirstName.empty() && r.LastName.empty()) return {};
  if (format.Form == kClassic)
    return With(r.FirstName, " ") + With(r.MiddleInitial, " ") + r.LastName;
  return detail::JoinedWithBlanks({r.FirstName, r.MiddleInitial, r.LastName});
}

void WriteEmails(const ContactRecord& r, const VcardFormat& format, ContentLines& lines) {
  // The parameters of the first address and of the others, in each form.
  static constexpr const char* kParameters[kForms][2] = {
      {"", ""}, {";TYPE=INTERNET,PREF", ";TYPE=INTERNET"}, {";PREF=1", ""}};
  bool preferred = true;
  for (auto field : kContactMailFields) {
    if ((r.*field).empty()) continue;
    lines.Put("EMAIL" + std::string(kParameters[format.Form][preferred ? 0 : 1]) +
              std::string(format.Lines.Utf8Parameter) + ":" + lines.Text(r.*field));
    preferred = false;
  }
}

// The parameters of an ADR line: the classic card names the kind and its
// quoted-printable UTF-8; vCard 3.0 names the kind and PREF in TYPE; 4.0
// takes PREF=1 on its own.
std::string AddressParameters(const VcardFormat& format, const AddressLine& address,
                              bool preferred) {
  const std::string kind = address.Kinds[format.Form];
  switch (format.Form) {
    case kClassic:
      return ";TYPE=" + kind + std::string(QuotedPrintableParameter(format)) +
             std::string(format.Lines.Utf8Parameter);
    case kVersion4:
      return (kind.empty() ? "" : ";TYPE=" + kind) + (preferred ? ";PREF=1" : "");
    default:
      return ";TYPE=" + kind + (preferred ? ",PREF" : "");
  }
}

// The addresses: every one in the classic card, those not empty in the
// standard one.
void WriteAddresses(const ContactRecord& r, const VcardFormat& format, ContentLines& lines) {
  static const std::string kNone;
  for (const AddressLine& address : kAddressLines) {
    const std::string value =
        Structured({"", address.Extended ? r.*address.Extended : kNone, r.*address.Street,
                    r.*address.City, r.*address.Region, r.*address.Code, r.*address.Country},
                   [&](std::string_view c) { return MultiLine(format, lines, c); });
    if (value.empty() && format.Form != kClassic) continue;
    lines.Put("ADR" +
              AddressParameters(format, address, r.PrimaryAddressKind == address.PrimaryKind) +
              ":" + (value.empty() ? ";;;;;;" : value));
  }
}

// A date in the form's own way: the classic compact date in the ANSI code
// page; ISO 8601, in vCard 4.0 in the basic format (RFC 6350 section 4.3).
std::string DateValue(const VcardFormat& format, const ContentLines& lines,
                      const std::string& text) {
  if (format.Form == kClassic) return lines.Local(VcardDate(text));
  const std::string iso = VcardIsoDate(text);
  return format.Form == kVersion4 ? detail::ReplaceAll(iso, "-", "") : iso;
}

void WriteDates(const ContactRecord& r, const VcardFormat& format, ContentLines& lines) {
  for (const DateLine& date : kDateLines) {
    const std::string& text = r.*date.Field;
    const std::string value = DateValue(format, lines, text);
    // The classic card keeps a date it cannot read, with an empty value.
    if (format.Form == kClassic ? text.empty() : value.empty()) continue;
    lines.Put(std::string(date.Properties[format.Form]) + ":" + value);
  }
}

void WritePart(CardPart part, const ContactRecord& r, const VcardFormat& format,
               ContentLines& lines) {
  const std::string utf8(format.Lines.Utf8Parameter);
  switch (part) {
    case CardPart::Identity:
      WriteIdentity(format, lines, r.Unid);
      break;
    case CardPart::Name:
      WriteName(r, format, lines);
      break;
    case CardPart::Organization: {
      const std::string value = Structured(lines, {r.CompanyName, r.Department});
      if (format.Form == kClassic ? !r.CompanyName.empty() : !value.empty())
        lines.Put("ORG" + utf8 + ":" + value);
      break;
    }
    case CardPart::Nickname:
      if (!r.ShortName.empty()) lines.Put("NICKNAME" + utf8 + ":" + lines.Text(r.ShortName));
      break;
    case CardPart::Emails:
      WriteEmails(r, format, lines);
      break;
    case CardPart::Phones:
      for (const PhoneLine& phone : kPhoneLines)
        if (!(r.*phone.Field).empty())
          lines.Put("TEL" + std::string(phone.Parameters[format.Form]) + ":" +
                    lines.Local(r.*phone.Field));
      break;
    case CardPart::Addresses:
      WriteAddresses(r, format, lines);
      break;
    case CardPart::Texts:
      for (const TextLine& text : kTextLines) {
        const char* property = format.Form == kClassic ? text.Classic : text.Standard;
        if (property && !(r.*text.Field).empty())
          lines.Put(property + utf8 + ":" + lines.Text(r.*text.Field));
      }
      break;
    case CardPart::Dates:
      WriteDates(r, format, lines);
      break;
    case CardPart::Note:
      if (!r.Comment.empty())
        lines.Put("NOTE" + utf8 + std::string(QuotedPrintableParameter(format)) + ":" +
                  MultiLine(format, lines, r.Comment));
      break;
    case CardPart::Categories: {
      // The groups that list the contact are categories too: every
      // contact program shows them, where few read group cards.
      std::vector<std::string> categories = detail::ListItems(r.Categories);
      for (const std::string& group : r.GroupNames)
        if (std::find(categories.begin(), categories.end(), group) == categories.end())
          categories.push_back(group);
      WriteCategoryList(lines, categories);
      break;
    }
  }
}

// Every attached file named "ContactPhoto" as a PHOTO property; a picture
// whose bytes cannot be had gets its error line and counts one error.
void WritePhotos(const std::vector<notes::Attachment>& attachments, const VcardFormat& format,
                 app::LogWriter& log, ContentLines& lines) {
  log.Write("Attachments:\t");
  for (const notes::Attachment& attachment : attachments) {
    if (attachment.Name != kPhotoName) continue;
    std::string bytes;
    if (!detail::FetchToEmbed(attachment, log, bytes)) continue;
    std::string type(PhotoType(bytes));
    switch (format.Form) {
      case kClassic:
        // The picture's base64 text on lines of its own, then an empty line.
        lines.Put("PHOTO;ENCODING=BASE64:");
        lines.Put(mime::EncodeBase64Text(bytes));
        lines.Put("");
        break;
      case kVersion4:
        for (char& c : type) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        lines.Put("PHOTO:data:image/" + type + ";base64," + mime::EncodeBase64Text(bytes));
        break;
      default:
        lines.Put("PHOTO;ENCODING=b;TYPE=" + type + ":" + mime::EncodeBase64Text(bytes));
    }
  }
  log.Write("\r\n");
}

// The URI a group card names a member's card by: "urn:uuid:" and the
// member's UID as its card has it.
std::string MemberUri(int version, const std::string& unid) {
  return version == 4 ? UidUri(unid) : "urn:uuid:" + unid;
}

}  // namespace

std::string VcardDate(std::string_view date_text) {
  size_t last = date_text.rfind('/');
  if (last == std::string_view::npos) return {};
  std::string joined(date_text.substr(last));
  joined += date_text.substr(0, last);
  std::string out;
  for (char c : joined)
    if (c != '/') out.push_back(c);
  return out;
}

std::string VcardIsoDate(std::string_view date_text) {
  int p[6];
  if (!notes::ParseDateTextLeniently(date_text.substr(0, date_text.find(';')), p) || p[2] > 9999)
    return {};
  char iso[48];
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", p[2], p[0], p[1]);
  return iso;
}

std::string VcardQuotedPrintable(std::string_view text) {
  return detail::ReplaceAll(text, "\n", "=0D=0A=\n");
}

std::string_view PhotoType(std::string_view bytes) {
  if (bytes.rfind("\x89PNG", 0) == 0) return "PNG";
  if (bytes.rfind("GIF8", 0) == 0) return "GIF";
  if (bytes.rfind("BM", 0) == 0) return "BMP";
  return "JPEG";
}

int CardVersion(const app::ConversionSettings& settings) {
  return settings.VcardVersion == 4 ? 4 : 3;
}

void WriteContactBytes(const ContactRecord& record, const app::ConversionSettings& settings,
                       app::LogWriter& log, std::string& sink) {
  const VcardFormat format = FormatOf(settings);
  ContentLines lines(format.Lines, &settings.AnsiCodePage, sink);
  lines.Put("BEGIN:VCARD");
  for (CardPart part : format.Parts) WritePart(part, record, format, lines);
  log.Write("Item Name:\t" + app::LogSafe(LoggedName(record, format)) + "\r\n");
  if (!record.Attachments.empty()) WritePhotos(record.Attachments, format, log, lines);
  lines.Put("END:VCARD");
}

void WriteGroupCardBytes(const ContactRecord& record, int version, std::string& sink) {
  const VcardFormat format = StandardFormat(version);
  ContentLines lines(format.Lines, nullptr, sink);
  const bool v4 = format.Form == kVersion4;
  const std::string name = !record.ListName.empty() ? record.ListName : record.ListDescription;
  lines.Put("BEGIN:VCARD");
  WriteIdentity(format, lines, record.Unid);
  lines.Put(v4 ? "KIND:group" : "X-ADDRESSBOOKSERVER-KIND:group");
  lines.Put("N:" + lines.Text(name) + ";;;;");
  lines.Put("FN:" + lines.Text(name));
  const std::string member_property = v4 ? "MEMBER:" : "X-ADDRESSBOOKSERVER-MEMBER:";
  for (const GroupMember& member : record.GroupMembers) {
    if (!member.ContactUnid.empty())
      lines.Put(member_property + MemberUri(version, member.ContactUnid));
    else if (!member.Address.Address.empty())
      lines.Put(member_property + "mailto:" + member.Address.Address);
  }
  std::string note = record.ListDescription != name ? record.ListDescription : std::string();
  if (!record.Comment.empty()) note += (note.empty() ? "" : "\n") + record.Comment;
  if (!note.empty()) lines.Put("NOTE:" + lines.Text(note));
  WriteCategoryList(lines, detail::ListItems(record.Categories));
  lines.Put("END:VCARD");
}

bool WriteContactFile(const ContactRecord& record, const std::string& path,
                      const app::ConversionSettings& settings, app::LogWriter& log) {
  return detail::WriteOutputFile(path, log, kCannotWrite, [&](std::string& bytes) {
    WriteContactBytes(record, settings, log, bytes);
  });
}

}  // namespace pim
