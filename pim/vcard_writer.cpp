#include "pim/vcard_writer.h"

#include "ln/ln.h"
#include "mime/mime_code_base64.h"
#include "pim/text_p.h"
#include "pim/vcard_standard_writer.h"
#include "pim/writer_support_p.h"

namespace pim {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kUtf8 = "CHARSET=utf-8:";
constexpr std::string_view kPhotoName = "ContactPhoto";
constexpr std::string_view kCannotWrite = "ERROR:Invalid Path. Contact Entry cannot be dump. \r\n";

// The TEL lines, in the order they are written.
struct PhoneLine {
  const char* Property;
  std::string ContactRecord::*Field;
};
constexpr PhoneLine kPhoneLines[] = {
    {"TEL;TYPE=work,fax:", &ContactRecord::OfficeFAXPhoneNumber},
    {"TEL;TYPE=work,voice:", &ContactRecord::OfficePhoneNumber},
    {"TEL;TYPE=work,voice:", &ContactRecord::PhoneNumber_9},
    {"TEL;TYPE=home,fax:", &ContactRecord::HomeFaxPhoneNumber},
    {"TEL;TYPE=home,voice:", &ContactRecord::PhoneNumber},
    {"TEL;TYPE=home,voice:", &ContactRecord::PhoneNumber_10},
    {"TEL;TYPE=cell,voice:", &ContactRecord::CellPhoneNumber},
    {"TEL;TYPE=msg:", &ContactRecord::PersPager},
    {"TEL;TYPE=pager:", &ContactRecord::PhoneNumber_6},
    {"TEL;TYPE=phone,pref:", &ContactRecord::primaryPhoneNumber},
    {"TEL;VOICE;ASSISTANT:", &ContactRecord::PhoneNumber_8},
};

// The UTF-8 one-line properties after the TEL lines.
struct TextLine {
  const char* Property;
  std::string ContactRecord::*Field;
};
constexpr TextLine kTextLines[] = {
    {"TITLE;", &ContactRecord::JobTitle},
    {"URL;WORK;", &ContactRecord::Website},
    {"X-MS-ASSISTANT;", &ContactRecord::Assistant},
    {"X-MS-MANAGER;", &ContactRecord::Manager},
    {"X-MS-SPOUSE;", &ContactRecord::Spouse},
    {"X-MS-IMADDRESS;", &ContactRecord::SametimeLogin},
};

void Line(std::string& out, std::string_view text) {
  out += text;
  out += kCrLf;
}

// A UTF-8 value that stays on its line.
std::string OneLine(std::string_view text) { return detail::EscapeLineFeeds(text); }

// An ANSI code page value that stays on its line.
std::string Ansi(const app::ConversionSettings& settings, std::string_view text) {
  return settings.AnsiCodePage.FromUtf8(detail::EscapeLineFeeds(text));
}

// "" for an empty text, otherwise the text followed by `suffix`.
std::string With(std::string_view text, std::string_view suffix) {
  if (text.empty()) return {};
  std::string out(text);
  out += suffix;
  return out;
}

// One ADR line. The whole property is quoted-printable, so a line break in
// any component takes the quoted-printable form.
void AddressLine(std::string& out, std::string_view kind, std::string_view second,
                 std::string_view street, std::string_view city, std::string_view state,
                 std::string_view zip, std::string_view country) {
  std::string line = "ADR;TYPE=";
  line += kind;
  line += ";ENCODING=QUOTED-PRINTABLE;";
  line += kUtf8;
  line += ";" + VcardQuotedPrintable(second) + ";" + VcardQuotedPrintable(street) + ";" +
          VcardQuotedPrintable(city) + ";" + VcardQuotedPrintable(state) + ";" +
          VcardQuotedPrintable(zip) + ";" + VcardQuotedPrintable(country);
  Line(out, line);
}

void DateLine(std::string& out, const app::ConversionSettings& settings, std::string_view property,
              std::string_view date_text) {
  Line(out, std::string(property) + Ansi(settings, VcardDate(date_text)));
}

// Every attached file named "ContactPhoto" as a PHOTO property; a picture
// whose bytes cannot be had gets its error line and counts one error.
void WritePhotos(const std::vector<notes::Attachment>& attachments, app::LogWriter& log, std::string& out) {
  log.Write("Attachments:\t");
  for (const notes::Attachment& attachment : attachments) {
    if (attachment.Name != kPhotoName) continue;
    std::string bytes;
    if (detail::FetchToEmbed(attachment, log, bytes)) {
      Line(out, "PHOTO;ENCODING=BASE64:");
      Line(out, mime::EncodeBase64Text(bytes));
      Line(out, "");
    }
  }
  log.Write(kCrLf);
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

std::string VcardQuotedPrintable(std::string_view text) {
  return detail::ReplaceAll(text, "\n", "=0D=0A=\n");
}

void WriteContactBytes(const ContactRecord& record, const app::ConversionSettings& settings,
                       app::LogWriter& log, std::string& sink) {
  if (settings.OutputLayout == app::OutputLayout::Standard) {
    WriteStandardContactBytes(record, CardVersion(settings), log, sink);
    return;
  }
  std::string& out = sink;
  const ContactRecord& r = record;
  Line(out, "BEGIN:VCARD");
  std::string name_text;
  if (!r.FirstName.empty() || !r.LastName.empty()) {
    Line(out, "N;" + std::string(kUtf8) +
                  OneLine(detail::ReplaceAll(r.LastName, ",", ";") + ";" + r.FirstName + ";" +
                          r.MiddleInitial + ";" + r.Title + ";" + r.Suffix));
    Line(out, "FN;" + std::string(kUtf8) +
                  OneLine(With(r.Title, " ") + With(r.FirstName, " ") +
                          With(r.MiddleInitial, " ") + With(r.LastName, " ") + r.Suffix));
    name_text = With(r.FirstName, " ") + With(r.MiddleInitial, " ") + r.LastName;
  }
  if (!r.CompanyName.empty())
    Line(out, "ORG;" + std::string(kUtf8) + OneLine(r.CompanyName + ";" + r.Department));
  if (!r.ShortName.empty()) Line(out, "NICKNAME;" + std::string(kUtf8) + OneLine(r.ShortName));
  for (auto field : kContactMailFields)
    if (!(r.*field).empty()) Line(out, "EMAIL;" + std::string(kUtf8) + OneLine(r.*field));
  AddressLine(out, "home", "", r.StreetAddress, r.City, r.State, r.Zip, r.Country);
  AddressLine(out, "work", r.Location, r.OfficeStreetAddress, r.OfficeCity, r.OfficeState,
              r.OfficeZip, r.OfficeCountry);
  AddressLine(out, "postal", "", r.OtherStreetAddress, r.OtherCity, r.OtherState, r.OtherZip,
              r.OtherCountry);
  for (const PhoneLine& phone : kPhoneLines)
    if (!(r.*phone.Field).empty()) Line(out, phone.Property + Ansi(settings, r.*phone.Field));
  for (const TextLine& text : kTextLines)
    if (!(r.*text.Field).empty())
      Line(out, text.Property + std::string(kUtf8) + OneLine(r.*text.Field));
  if (!r.Birthday.empty()) DateLine(out, settings, "BDAY:", r.Birthday);
  if (!r.Anniversary.empty()) DateLine(out, settings, "X-MS-ANNIVERSARY:", r.Anniversary);
  if (!r.Comment.empty())
    Line(out, "NOTE;CHARSET=utf-8;ENCODING=QUOTED-PRINTABLE:" + VcardQuotedPrintable(r.Comment));

  log.Write("Item Name:\t" + app::LogSafe(name_text) + "\r\n");
  if (!r.Attachments.empty()) WritePhotos(r.Attachments, log, out);
  Line(out, "END:VCARD");
}

bool WriteContactFile(const ContactRecord& record, const std::string& path,
                      const app::ConversionSettings& settings, app::LogWriter& log) {
  return detail::WriteOutputFile(path, log, kCannotWrite,
                                 [&](std::string& bytes) { WriteContactBytes(record, settings, log, bytes); });
}

}  // namespace pim
