/*
 * Checks the mapping from system folder names to display names, which views are kept, and the icon
 * picked for a folder from its name and depth.
 */
#include "engine/folder_names.h"

#include <gtest/gtest.h>

namespace {

// Only exact system folder names are renamed; any other name, including ($All) and a nested path,
// comes back unchanged.
TEST(CatalogueName, MapsSystemFoldersOnly) {
  EXPECT_EQ(engine::CatalogueName("($Inbox)"), "Inbox");
  EXPECT_EQ(engine::CatalogueName("($JunkMail)"), "Junk E-mail");
  EXPECT_EQ(engine::CatalogueName("($All)"), "($All)");
  EXPECT_EQ(engine::CatalogueName("($inbox)"), "($inbox)");  // exact, case-sensitive
  EXPECT_EQ(engine::CatalogueName("Projects\\2024"), "Projects\\2024");
}

// A view is kept only when its second argument is 0 and it is not a system folder such as ($Inbox)
// or ($Alarms).
TEST(IsKeptView, OnlyListedOrdinaryViews) {
  EXPECT_TRUE(engine::IsKeptView("($All)", 0));
  EXPECT_TRUE(engine::IsKeptView("My Contacts", 0));
  EXPECT_FALSE(engine::IsKeptView("($All)", 3));
  EXPECT_FALSE(engine::IsKeptView("($Inbox)", 0));  // the Inbox is a folder, never a view
  EXPECT_FALSE(engine::IsKeptView("($Alarms)", 0));
}

// The same name can get different icons by depth: ($Alarms) gets 1 at the top level and 10 below
// it, and a plain child folder gets 10.
TEST(FolderIcon, FirstContainedTextWins) {
  const struct {
    const char* name;
    bool top_level;
    int icon;
  } cases[] = {
      {"Search Folders", true, 15}, {"My Inbox Archive", true, 3}, {"Junk E-mail", true, 14},
      {"Sent Items", true, 7},      {"($Alarms)", true, 1},        {"($Alarms)", false, 10},
      {"($ByCategory)", true, 15},  {"2024", false, 10},           {"Calendar", true, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::FolderIcon(c.name, c.top_level), c.icon) << c.name;
}

}  // namespace
