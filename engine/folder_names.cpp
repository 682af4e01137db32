/*
 * Turns the names of Notes views and folders into output names and choices through fixed tables
 * that are searched in order. It maps system folders to display names, says which non-folder views
 * the catalogue keeps and which only the preview lists, splits a name at backslashes into its
 * levels, chooses an icon by the first rule whose text the name contains, and applies the user's
 * folder renames.
 */
#include "engine/folder_names.h"

namespace engine {
namespace {

struct SystemFolder {
  const char* notes_name;
  const char* name;
};

// A name not in this table keeps its Notes name, e.g. "Projects" stays "Projects".
constexpr SystemFolder kSystemFolders[] = {
    {"($Sent)", "Sent Items"}, {"($Inbox)", "Inbox"},       {"($Drafts)", "Drafts"},
    {"($ToDo)", "Tasks"},      {"($Meetings)", "Calendar"}, {"($JunkMail)", "Junk E-mail"},
    {"($Trash)", "Trash"},
};

constexpr const char* kKeptViews[] = {
    "($Sent)",     "($Drafts)",     "My Contacts", "Groups", "($ToDo)",
    "By Category", "($ByCategory)", "($Meetings)", "($All)", "($People)",
};

constexpr const char* kPreviewOnlyViews[] = {"($Alarms)", "($ByCategory)", "($Inbox-Categorized1)"};

struct IconRule {
  const char* contained;
  int icon;
  bool top_level_only;
};

// The first rule whose text the name contains wins.
constexpr IconRule kIconRules[] = {
    {"Junk E-mail", 14, false},    {"Inbox", 3, false},
    {"Outbox", 6, false},          {"RSS Feeds", 17, false},
    {"Sent Items", 7, false},      {"Drafts", 2, false},
    {"Deleted Items", 16, false},  {"Large Mail", 15, false},
    {"Unread Mail", 15, false},    {"Categorized Mail", 15, false},
    {"Search Folders", 15, false}, {"Search", 15, false},
    {"Calendar", 1, false},        {"Tasks", 8, false},
    {"Journal", 4, false},         {"Notes", 5, false},
    {"Contacts", 11, false},       {"$Alarms", 1, true},
    {"$ByCategory", 15, true},     {"$Inbox-Categorized1", 15, true},
};

constexpr int kDefaultIcon = 10;

}  // namespace

std::string CatalogueName(const std::string& notes_name) {
  for (const SystemFolder& folder : kSystemFolders)
    if (notes_name == folder.notes_name) return folder.name;
  return notes_name;
}

bool IsKeptView(std::string_view notes_name, int view_type) {
  // A nonzero view type is refused even when the name is listed: "($Sent)" is kept only with type
  // 0.
  if (view_type != 0) return false;
  for (const char* name : kKeptViews)
    if (notes_name == name) return true;
  return false;
}

bool IsPreviewOnlyView(std::string_view notes_name) {
  for (const char* name : kPreviewOnlyViews)
    if (notes_name == name) return true;
  return false;
}

std::vector<std::string> SplitNotesFolderName(const std::string& name) {
  // The search starts at index 1, so "\A" is one part; "A\B\C" gives {"A","B","C"}, "A\" gives
  // {"A",""}, and "\A\B" gives {"","A","B"}.
  if (name.find('\\', 1) == std::string::npos) return {name};
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t end = name.find('\\', start);
    parts.push_back(name.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

int FolderIcon(std::string_view name, bool top_level) {
  // Order decides: "Search Folders" precedes "Search", and "Inbox Notes" gets 3 because the Inbox
  // rule comes before Notes; top-level-only rules are skipped for nested names, leaving 10 when
  // nothing matches.
  for (const IconRule& rule : kIconRules) {
    if (rule.top_level_only && !top_level) continue;
    if (name.find(rule.contained) != std::string_view::npos) return rule.icon;
  }
  return kDefaultIcon;
}

std::string MappedFolderName(const app::ConversionSettings& settings, const std::string& name) {
  // Only a setting of exactly 1 enables renaming; an unknown name or an empty mapped value keeps
  // the name as given.
  if (settings.FolderMappingEnabled != 1) return name;
  auto mapped = settings.FolderNameMap.find(name);
  return mapped != settings.FolderNameMap.end() && !mapped->second.empty() ? mapped->second : name;
}

}  // namespace engine
