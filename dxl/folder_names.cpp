/*
 * Maps a DXL file's path below an exported tree to the Notes folder or view that its documents go
 * into, and maps a form to its standard view. FolderOfFile first tries a top-level name, one with
 * no "/", against the system folder table, matching the Notes name or any display name with case
 * ignored. Any other path becomes a nested folder with "\" separators.
 */
#include "dxl/folder_names.h"

#include <cctype>
#include <initializer_list>

namespace dxl {
namespace {

// Folder false marks one of the mail template's views rather than a folder; display_names may be
// empty, as for Groups.
struct SystemFolder {
  const char* notes_name;
  bool folder;
  std::initializer_list<const char*> display_names;
};

// The folders and views of the mail template that a conversion catalogues,
// with the names people know them by.
const SystemFolder kSystemFolders[] = {
    {"($Inbox)", true, {"Inbox"}},
    {"($Sent)", false, {"Sent", "Sent Items"}},
    {"($Drafts)", false, {"Drafts"}},
    {"($Trash)", true, {"Trash", "Deleted Items"}},
    {"($JunkMail)", true, {"Junk E-mail", "Junk", "Junk Mail"}},
    {"($ToDo)", false, {"To Do", "Tasks"}},
    {"($Meetings)", false, {"Calendar"}},
    {"My Contacts", false, {"Contacts"}},
    {"Groups", false, {}},
    {"($People)", false, {"People"}},
    {"($All)", false, {"All Documents"}},
};

// Compares byte by byte after tolower and is true only when both strings end together: "inbox"
// matches "Inbox", but "Inbox2" does not.
bool SameIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return i == a.size() && !b[i];
}

}  // namespace

FolderName FolderOfFile(const std::string& relative) {
  // Only a top-level file can name a system folder, so "Archive/Inbox" becomes the folder
  // Archive\Inbox.
  if (relative.find('/') == std::string::npos) {
    for (const SystemFolder& system : kSystemFolders) {
      bool match = relative == system.notes_name || SameIgnoringCase(relative, system.notes_name);
      for (const char* display : system.display_names)
        match = match || SameIgnoringCase(relative, display);
      if (match) return {system.notes_name, system.folder};
    }
  }
  std::string name = relative;
  for (char& c : name)
    if (c == '/') c = '\\';
  // Every name that matches no system folder is taken as a folder.
  return {name, true};
}

std::string StandardViewOfForm(const std::string& form) {
  if (form == "Appointment" || form == "Notice") return "($Meetings)";
  if (form == "Task") return "($ToDo)";
  if (form == "Person") return "My Contacts";
  if (form == "Group") return "Groups";
  return "";
}

}  // namespace dxl
