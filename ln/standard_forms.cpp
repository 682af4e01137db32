/*
 * Builds the fixed list of standard form descriptions, each a form name with its named and typed
 * fields, and hands out one shared copy of it. MakeForm turns short field strings into field
 * specs, MakeStandardForms lists the forms in a set order, and StandardForms builds that list once
 * on its first call and returns the same vector from then on.
 */
#include "ln/standard_forms.h"

namespace ln {
namespace {

// Fields given as "Name" (text) or "Name:type".
FormSpec MakeForm(std::string name, std::initializer_list<const char*> fields) {
  // The form starts with its name and no fields; each field string adds one spec, in the order
  // given.
  FormSpec form{std::move(name), {}};
  for (const char* field : fields) {
    std::string text = field;
    FormFieldSpec field_spec;
    // With no colon, find gives npos and substr(0, npos) keeps the whole string, so "Subject" is
    // named "Subject" and its Type keeps FormFieldSpec's default.
    size_t colon = text.find(':');
    field_spec.Name = text.substr(0, colon);
    if (colon != std::string::npos) {
      std::string type = text.substr(colon + 1);
      // Only the three known suffixes pick a special type; any other suffix, including an empty
      // one as in "Name:", gives LNFIELDTYPE_TEXT. For example, "From:names" yields Name "From"
      // and Type LNFIELDTYPE_NAMES.
      field_spec.Type = type == "names"      ? LNFIELDTYPE_NAMES
                        : type == "datetime" ? LNFIELDTYPE_DATETIME
                        : type == "richtext" ? LNFIELDTYPE_RICHTEXT
                                             : LNFIELDTYPE_TEXT;
    }
    form.Fields.push_back(std::move(field_spec));
  }
  return form;
}

std::vector<FormSpec> MakeStandardForms() {
  std::vector<FormSpec> forms;
  // The four mail forms get the same six fields, each form its own copy, so each has "Subject"
  // untyped and "Body" as rich text.
  for (const char* name : {"Memo", "Reply", "NonDelivery Report", "Return Receipt"})
    forms.push_back(MakeForm(name, {"Subject", "From:names", "SendTo:names", "CopyTo:names",
                                    "BlindCopyTo:names", "Body:richtext"}));
  forms.push_back(
      MakeForm("Task", {"Subject", "StartDate:datetime", "DueDate:datetime", "Body:richtext"}));
  // Appointment and Notice share one field list, in which the time zone and location fields are
  // untyped.
  for (const char* name : {"Appointment", "Notice"})
    forms.push_back(MakeForm(
        name, {"Subject", "StartDate:datetime", "EndDate:datetime", "StartDateTime:datetime",
               "EndDateTime:datetime", "StartTimeZone", "EndTimeZone", "Location",
               "RequiredAttendees:names", "OptionalAttendees:names", "Body:richtext"}));
  // In Person only Birthday and Anniversary are dates and only Comment is rich text; every other
  // field, Members included, is given without a type.
  forms.push_back(MakeForm("Person", {"MailAddress",
                                      "MiscPhone1",
                                      "MiscPhone3",
                                      "Assistant",
                                      "PhoneNumber_8",
                                      "Birthday:datetime",
                                      "OfficeCity",
                                      "OfficeCountry",
                                      "OfficeFAXPhoneNumber",
                                      "Website",
                                      "OfficePhoneNumber",
                                      "PhoneNumber_9",
                                      "OfficeZip",
                                      "OfficeState",
                                      "OfficeStreetAddress",
                                      "CompanyName",
                                      "Department",
                                      "Title",
                                      "FirstName",
                                      "FullNameInput",
                                      "City",
                                      "Country",
                                      "HomeFaxPhoneNumber",
                                      "PhoneNumber",
                                      "PhoneNumber_10",
                                      "Zip",
                                      "State",
                                      "StreetAddress",
                                      "JobTitle",
                                      "Manager",
                                      "MiddleInitial",
                                      "CellPhoneNumber",
                                      "ShortName",
                                      "Location",
                                      "OtherCity",
                                      "OtherCountry",
                                      "PersPager",
                                      "OtherZip",
                                      "OtherState",
                                      "OtherStreetAddress",
                                      "PhoneNumber_6",
                                      "primaryPhoneNumber",
                                      "Spouse",
                                      "Suffix",
                                      "LastName",
                                      "SametimeLogin",
                                      "primaryAddress",
                                      "Anniversary:datetime",
                                      "Children",
                                      "Custom1",
                                      "Custom2",
                                      "Custom3",
                                      "Members",
                                      "ListName",
                                      "ListDescription",
                                      "ListOwner",
                                      "Categories",
                                      "AltFullNameSort",
                                      "Blogsite",
                                      "MiscPhone2",
                                      "email_5",
                                      "Comment:richtext"}));
  // Group lists Members as a names field, unlike Person, and leaves Comment untyped.
  forms.push_back(
      MakeForm("Group", {"ListName", "ListDescription", "ListOwner", "Members:names", "Comment"}));
  return forms;
}

}  // namespace

const std::vector<FormSpec>& StandardForms() {
  // A function-local static is initialized once, on the first call, even when several threads make
  // that first call together; later calls return the same const vector without rebuilding it.
  static const std::vector<FormSpec> forms = MakeStandardForms();
  return forms;
}

}  // namespace ln
