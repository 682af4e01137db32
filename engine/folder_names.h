// How Notes views and folders are named and chosen for the folder
// catalogue, and which picture the preview tree shows for each.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/conversion_settings.h"

namespace engine {

// The output name of a system folder ("($Inbox)" -> "Inbox"), or the Notes
// name itself for any other view or folder.
std::string CatalogueName(const std::string& notes_name);

// The output name of a folder after the user's folder mapping: the mapped
// name when mapping is on and the map gives `name` a non-empty value, else
// `name` itself. Both the run over all files and the export of checked
// folders name their directories through it.
std::string MappedFolderName(const app::ConversionSettings& settings, const std::string& name);

// Whether a view that is not a folder is catalogued: only the views of the
// standard mail template that hold mail, contacts or calendar entries, and
// only ordinary views (type code 0).
bool IsKeptView(std::string_view notes_name, int view_type);

// Views that only the preview shows (unticked) and a conversion of all
// files leaves out.
bool IsPreviewOnlyView(std::string_view notes_name);

// The parts of a nested Notes folder name ("Projects\\2024" -> "Projects",
// "2024"). A "\\" at the very start does not nest.
std::vector<std::string> SplitNotesFolderName(const std::string& name);

// The preview tree's picture index for a node name. `top_level` tells
// whether the node sits directly under the database node.
int FolderIcon(std::string_view name, bool top_level);

}  // namespace engine
