/*
 * Maps an exact Notes form name to the kind of document it is exported as, and maps each kind to
 * the suffix that follows the index in its output file name.
 */
#include "engine/document_kinds.h"

namespace engine {

DocumentKind KindOfForm(const std::string& form_name) {
  if (form_name == "Memo" || form_name == "Reply" || form_name == "NonDelivery Report" ||
      form_name == "Return Receipt")
    return DocumentKind::Mail;
  if (form_name == "Task") return DocumentKind::Task;
  if (form_name == "Appointment" || form_name == "Notice") return DocumentKind::Calendar;
  if (form_name == "Person") return DocumentKind::Contact;
  if (form_name == "Group") return DocumentKind::Group;
  // Any other name is Unknown, including one that differs only in letter case.
  return DocumentKind::Unknown;
}

const char* OutputExtension(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::Mail:
    case DocumentKind::OtherForm:
      return ".eml";
    case DocumentKind::Task:
      return "_task.eml";
    case DocumentKind::Calendar:
      return ".ics";
    case DocumentKind::Contact:
      return ".vcf";
    case DocumentKind::Group:
      return ".txt";
    case DocumentKind::Unknown:
      break;
  }
  // Unknown breaks out of the switch and gets an empty suffix.
  return "";
}

}  // namespace engine
