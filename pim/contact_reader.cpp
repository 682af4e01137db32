/*
 * Turns one person or group document into a ContactRecord in two phases. CollectFields opens the
 * document as a mail message, walks the fields of its form and gathers each field's name and text
 * in form order, then takes the rich-text HTML, the attachments and the universal ID. AssignFields
 * copies those pairs into the record through kFieldTargets, so a later pair overwrites an earlier
 * one that feeds the same member. ReadContact runs the first phase under a Notes-error guard,
 * closes the message and always runs the second, so a partial collection still fills the record.
 */
#include "pim/contact_reader.h"

#include <string>
#include <utility>
#include <vector>

#include "ln/ln.h"
#include "notes/attachment.h"
#include "notes/note_items.h"
#include "pim/items_p.h"
#include "pim/text_p.h"

namespace pim {
namespace {

// Form field names and the record field each feeds (compared exactly).
struct FieldTarget {
  const char* Name;
  std::string ContactRecord::*Field;
};
// Each name is listed once; where two spellings feed one member ("email_1" and "MailAddress"), the
// one later in the form's field order wins in AssignFields.
constexpr FieldTarget kFieldTargets[] = {
    {"email_1", &ContactRecord::MailAddress},
    {"MailAddress", &ContactRecord::MailAddress},
    {"miscPhone1", &ContactRecord::MiscPhone1},
    {"MiscPhone1", &ContactRecord::MiscPhone1},
    {"miscPhone3", &ContactRecord::MiscPhone3},
    {"MiscPhone3", &ContactRecord::MiscPhone3},
    {"Assistant", &ContactRecord::Assistant},
    {"PhoneNumber_8", &ContactRecord::PhoneNumber_8},
    {"Birthday", &ContactRecord::Birthday},
    {"OfficeCity", &ContactRecord::OfficeCity},
    {"OfficeCountry", &ContactRecord::OfficeCountry},
    {"OfficeFAXPhoneNumber", &ContactRecord::OfficeFAXPhoneNumber},
    {"Website", &ContactRecord::Website},
    {"OfficePhoneNumber", &ContactRecord::OfficePhoneNumber},
    {"PhoneNumber_9", &ContactRecord::PhoneNumber_9},
    {"OfficeZip", &ContactRecord::OfficeZip},
    {"OfficeState", &ContactRecord::OfficeState},
    {"OfficeStreetAddress", &ContactRecord::OfficeStreetAddress},
    {"CompanyName", &ContactRecord::CompanyName},
    {"Department", &ContactRecord::Department},
    {"Title", &ContactRecord::Title},
    {"FirstName", &ContactRecord::FirstName},
    {"FullNameInput", &ContactRecord::FullNameInput},
    {"City", &ContactRecord::City},
    {"Country", &ContactRecord::Country},
    {"HomeFaxPhoneNumber", &ContactRecord::HomeFaxPhoneNumber},
    {"PhoneNumber", &ContactRecord::PhoneNumber},
    {"PhoneNumber_10", &ContactRecord::PhoneNumber_10},
    {"Zip", &ContactRecord::Zip},
    {"State", &ContactRecord::State},
    {"StreetAddress", &ContactRecord::StreetAddress},
    {"JobTitle", &ContactRecord::JobTitle},
    {"Manager", &ContactRecord::Manager},
    {"MiddleInitial", &ContactRecord::MiddleInitial},
    {"CellPhoneNumber", &ContactRecord::CellPhoneNumber},
    {"ShortName", &ContactRecord::ShortName},
    {"Location", &ContactRecord::Location},
    {"OtherCity", &ContactRecord::OtherCity},
    {"OtherCountry", &ContactRecord::OtherCountry},
    {"PersPager", &ContactRecord::PersPager},
    {"OtherZip", &ContactRecord::OtherZip},
    {"OtherState", &ContactRecord::OtherState},
    {"OtherStreetAddress", &ContactRecord::OtherStreetAddress},
    {"PhoneNumber_6", &ContactRecord::PhoneNumber_6},
    {"primaryPhoneNumber", &ContactRecord::primaryPhoneNumber},
    {"Spouse", &ContactRecord::Spouse},
    {"Suffix", &ContactRecord::Suffix},
    {"LastName", &ContactRecord::LastName},
    {"SametimeLogin", &ContactRecord::SametimeLogin},
    {"Anniversary", &ContactRecord::Anniversary},
    {"Children", &ContactRecord::Children},
    {"Custom1", &ContactRecord::Custom1},
    {"Custom2", &ContactRecord::Custom2},
    {"Custom3", &ContactRecord::Custom3},
    {"Members", &ContactRecord::Members},
    {"ListName", &ContactRecord::ListName},
    {"ListDescription", &ContactRecord::ListDescription},
    {"ListOwner", &ContactRecord::ListOwner},
    {"Categories", &ContactRecord::Categories},
    {"AltFullNameSort", &ContactRecord::AltFullNameSort},
    {"Blogsite", &ContactRecord::Blogsite},
    {"miscPhone2", &ContactRecord::MiscPhone2},
    {"MiscPhone2", &ContactRecord::MiscPhone2},
    {"email_5", &ContactRecord::email_5},
    {"Comment", &ContactRecord::Comment},
};

using FormFieldValues = std::vector<std::pair<std::string, std::string>>;

// "Home" gives 1, "Other" 3, and any other text gives 2, "home" included since the comparison is
// exact; this is never called when the form lacks "primaryAddress", which leaves the record's 0.
std::int32_t PrimaryAddressKind(const std::string& value) {
  if (value == "Home") return 1;
  if (value == "Other") return 3;
  return 2;
}

// The text of one form field's item, as the field's type asks.
std::string FieldValue(const LNMailMessage& message, const std::string& name, LNFIELDTYPE type) {
  std::string value;
  LNItem item;
  // A date field's items are read as date texts joined by ";"; only Birthday and Anniversary
  // return them, and any other date field falls through to the plain-text read below.
  if (type == LNFIELDTYPE_DATETIME) {
    message.GetItem(name, &item);
    std::string dates = LNStringTranslate(LNDatetimes(item).GetText(";"));
    if (name == "Birthday" || name == "Anniversary") return dates;
  }
  // A field the form declares but the document has no item for gives "", leaving its member empty.
  if (!message.HasItem(name)) return value;
  message.GetItem(name, &item);
  // For "Comment" an empty rich-text result is read again as a text item, so a Comment stored as
  // plain text still comes through.
  if (type == LNFIELDTYPE_RICHTEXT) {
    value = LNStringTranslate(LNRichText(item).GetText());
    if (name == "Comment" && value.empty()) value = LNStringTranslate(LNText(item).GetText(";"));
  } else {
    value = LNStringTranslate(LNText(item).GetText(";"));
  }
  return value;
}

void CollectFields(const LNDatabase& database, const LNDocument& fetched,
                   const app::ConversionSettings& settings, ContactRecord& record,
                   LNMailMessage& message, FormFieldValues& values) {
  // A null document, or one that cannot be opened, leaves `values` empty, so ReadContact returns a
  // record with only its defaults.
  if (fetched.IsNull()) return;
  const NOTEID note_id = fetched.GetNoteID();
  LNDocument document = fetched;
  document.Open(0);
  if (!document.IsOpen()) return;
  // The caller's `message` takes over the document, so ReadContact can close it even after a Notes
  // error from a later step.
  message = document;
  document.Close();
  message.Open(0);

  LNForm form;
  message.GetFormNote(&form);
  form.Open(0);
  LNFormFieldArray fields;
  form.GetFormFields(&fields, LNFIELDTYPE_ALL);
  for (LNINT i = 0; i < fields.GetCount(); ++i) {
    LNFormField field = fields[i];
    // The name is widened from the settings' ANSI code page before it is matched against the table
    // and used to look up the item.
    std::string name = detail::WidenAnsi(field.GetName(), settings.AnsiCodePage);
    values.emplace_back(name, FieldValue(message, name, field.GetType()));
  }
  // These steps run only after the whole field loop; Unid is set last, so a non-empty Unid means
  // the collection reached its end.
  record.BodyHtml = detail::RichTextHtml(database, message, note_id);
  record.Attachments = notes::ReadAttachments(message);
  record.AttachmentNames = notes::AttachmentNameList(message);
  record.Unid = message.GetUniversalID().GetText();
}

// A pair whose name matches no table entry is dropped. Example: ("email_1", "a@x") then
// ("MailAddress", "b@x") leaves MailAddress "b@x".
void AssignFields(const FormFieldValues& values, ContactRecord& record) {
  for (const auto& [name, value] : values) {
    if (name == "primaryAddress") {
      record.PrimaryAddressKind = PrimaryAddressKind(value);
      continue;
    }
    for (const FieldTarget& target : kFieldTargets)
      if (name == target.Name) record.*target.Field = value;
  }
}

}  // namespace

ContactRecord ReadContact(const LNDatabase& database, NOTEID note_id,
                          const app::ConversionSettings& settings) {
  return notes::ReadFetched<ContactRecord>(database, note_id, [&](const LNDocument& document) {
    return ReadContact(database, document, settings);
  });
}

ContactRecord ReadContact(const LNDatabase& database, const LNDocument& document,
                          const app::ConversionSettings& settings) {
  ContactRecord record;
  FormFieldValues values;
  LNMailMessage message;
  try {
    CollectFields(database, document, settings, record, message, values);
  } catch (const LNError& error) {
    // A Notes error ends the collection; the fields collected so far are
    // still assigned, and the record says why it stopped.
    record.ReadError = notes::NotesErrorText(error);
  }
  // The message is closed here rather than in CollectFields, so it is also closed after an error;
  // assignment needs only the collected pairs.
  if (message.IsOpen()) message.Close();
  AssignFields(values, record);
  return record;
}

}  // namespace pim
