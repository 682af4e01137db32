// Which Notes folder or view the documents of a DXL file go into: in an
// exported folder tree, a file's path below the tree, without its
// extension, names its folder ("Projects/2024.dxl" is Projects\2024); a
// file at the top named after a system folder, by its display name or its
// Notes name ("Inbox", "($Inbox)", "Sent", "To Do", "Contacts" ...), goes
// into that system folder or view. A single export of a whole database
// puts every document into ($All) and, by form, into the standard views.
#pragma once

#include <string>

namespace dxl {

struct FolderName {
  std::string Name;    // Notes name; "\" separates nested folders
  bool Folder = true;  // a folder, or one of the mail template's views
};

// `relative` is the file's path below the tree, "/"-separated, without
// its extension.
FolderName FolderOfFile(const std::string& relative);

// The view that documents of `form` go into in a whole-database import
// ("($Meetings)" for "Appointment"); empty for forms without one.
std::string StandardViewOfForm(const std::string& form);

// The view that holds every document of a whole-database import.
constexpr const char* kAllDocumentsView = "($All)";

}  // namespace dxl
