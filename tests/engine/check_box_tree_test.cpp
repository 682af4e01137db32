/*
 * Tests the tri-state check model of CXHtmlTree. A check on an item spreads down to everything
 * below it, and parents are recomputed upward as Checked, Partial or unchecked. Render flattens
 * the tree into a string that each test compares with an expected layout, and BuildFolders gives
 * the parametrised cases a fixed folder tree. Each case applies its SetCheck or ClickCheckBox
 * steps in order. A randomised test replays inserts and checks against a plain map model and
 * recounts after every step. Further tests cover walking the checked items, the change and
 * selection callbacks through DeleteAllItems and a refill, and a preview scan filling the tree.
 */
#include "engine/check_box_tree.h"

#include <map>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "engine/job_runner.h"
#include "tests/engine/fake_converter.h"
#include "tests/support/recorders.h"
#include "tests/support/store_fixture.h"

namespace {

using engine::CXHtmlTree;
using Node = CXHtmlTree::Node;
using State = CXHtmlTree::CheckState;

// Checked gives 'x' and Partial gives '-'; any other state gives a space, which is the mark the
// expected strings use for unchecked.
char StateMark(State state) {
  return state == State::Checked ? 'x' : state == State::Partial ? '-' : ' ';
}

// The whole tree in display order, one "text[mark]" per item, with the
// children of an item in braces: "root[-]{a[x] b[ ]}".
std::string Render(const CXHtmlTree& tree, Node item) {
  // Accumulates the siblings from `item` onward, each separated from the previous one by one
  // space.
  std::string out;
  // Handle 0 ends the sibling chain, so calling Render on 0 gives an empty string.
  for (; item != 0; item = tree.GetNextSiblingItem(item)) {
    if (!out.empty()) out += ' ';
    out += tree.GetItemText(item) + '[' + StateMark(tree.GetCheckState(item)) + ']';
    // What the check box shows and what the export reads agree.
    EXPECT_EQ(tree.GetCheck(item), tree.GetCheckState(item) == State::Checked)
        << tree.GetItemText(item);
    // Recursion on the first child nests a level in braces, so a parent "p" with one unchecked
    // child "c" renders as "p[ ]{c[ ]}".
    if (Node child = tree.GetChildItem(item)) out += '{' + Render(tree, child) + '}';
  }
  return out;
}
// Starts at the first top-level item, so several top-level items, as in the display-order test,
// come out separated by spaces.
std::string Render(const CXHtmlTree& tree) { return Render(tree, tree.GetRootItem()); }

// ann.nsf { Inbox  Projects { 2024 { Q1 }  2025 }  Trash }, all unchecked;
// `items` maps each text to its handle.
void BuildFolders(CXHtmlTree& tree, std::map<std::string, Node>& items) {
  // A parent handle of 0 makes a top-level item; each later call passes the handle of its parent,
  // giving the shape described above.
  items["ann.nsf"] = tree.InsertItem("ann.nsf", 0, 0, 0);
  items["Inbox"] = tree.InsertItem("Inbox", 3, 3, items["ann.nsf"]);
  items["Projects"] = tree.InsertItem("Projects", 10, 10, items["ann.nsf"]);
  items["2024"] = tree.InsertItem("2024", 10, 10, items["Projects"]);
  items["Q1"] = tree.InsertItem("Q1", 10, 10, items["2024"]);
  items["2025"] = tree.InsertItem("2025", 10, 10, items["Projects"]);
  items["Trash"] = tree.InsertItem("Trash", 10, 10, items["ann.nsf"]);
}

// One action of a case: SetCheck(item, checked), or ClickCheckBox(item) when `click` is set, in
// which case `checked` is not read.
struct Step {
  std::string item;
  bool checked;
  bool click = false;  // a click on the check box instead of SetCheck
};

// `tree` is the expected Render output after all steps, and `checked_count` the expected
// GetCheckedCount.
struct CheckCase {
  std::string name;
  std::vector<Step> steps;
  std::string tree;
  std::size_t checked_count;
};

// gtest uses this to print the case by its name rather than as the bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

class CheckTest : public ::testing::TestWithParam<CheckCase> {};

// Each case starts from a new, all-unchecked tree, and its steps run in order, so a later step
// overrides an earlier one on the same items.
TEST_P(CheckTest, ShownStatesAndCountFollowTheSteps) {
  CXHtmlTree tree;
  std::map<std::string, Node> items;
  BuildFolders(tree, items);
  for (const Step& step : GetParam().steps) {
    if (step.click)
      tree.ClickCheckBox(items.at(step.item));
    else
      tree.SetCheck(items.at(step.item), step.checked);
  }
  EXPECT_EQ(Render(tree), GetParam().tree);
  EXPECT_EQ(tree.GetCheckedCount(), GetParam().checked_count);
}

// Checking Projects ticks Projects, 2024, Q1 and 2025, which gives 4, while ann.nsf is partial
// because Inbox and Trash stay unticked. Checking ann.nsf ticks all seven items. Unchecking
// Projects under a checked root leaves Inbox and Trash, which gives 2. The last argument names
// each instance by its case.
INSTANTIATE_TEST_SUITE_P(
    CheckBoxTree, CheckTest,
    ::testing::Values(CheckCase{"CheckingAFolderChecksItsSubfolders",
                                {{"Projects", true}},
                                "ann.nsf[-]{Inbox[ ] Projects[x]{2024[x]{Q1[x]} 2025[x]} Trash[ ]}",
                                4},
                      CheckCase{"UntickingOneChildLeavesTheParentPartial",
                                {{"ann.nsf", true}, {"2025", false}},
                                "ann.nsf[-]{Inbox[x] Projects[-]{2024[x]{Q1[x]} 2025[ ]} Trash[x]}",
                                4},
                      CheckCase{"TickingTheLastChildTicksTheParentAndItsParent",
                                {{"Inbox", true}, {"Trash", true}, {"2025", true}, {"Q1", true}},
                                "ann.nsf[x]{Inbox[x] Projects[x]{2024[x]{Q1[x]} 2025[x]} Trash[x]}",
                                7},
                      CheckCase{"CheckedCountIncludesTheRoot",
                                {{"ann.nsf", true}},
                                "ann.nsf[x]{Inbox[x] Projects[x]{2024[x]{Q1[x]} 2025[x]} Trash[x]}",
                                7},
                      CheckCase{"UncheckingTheRootUnchecksEverything",
                                {{"ann.nsf", true}, {"ann.nsf", false}},
                                "ann.nsf[ ]{Inbox[ ] Projects[ ]{2024[ ]{Q1[ ]} 2025[ ]} Trash[ ]}",
                                0},
                      CheckCase{"UncheckingAPartialParentUnchecksWhatIsTickedBelowIt",
                                {{"Q1", true}, {"2025", true}, {"Projects", false}},
                                "ann.nsf[ ]{Inbox[ ] Projects[ ]{2024[ ]{Q1[ ]} 2025[ ]} Trash[ ]}",
                                0},
                      CheckCase{"ClickingAPartialParentChecksItFully",
                                {{"2025", true}, {"Projects", true, true}},
                                "ann.nsf[-]{Inbox[ ] Projects[x]{2024[x]{Q1[x]} 2025[x]} Trash[ ]}",
                                4},
                      CheckCase{"ClickingACheckedParentUnchecksIt",
                                {{"ann.nsf", true}, {"Projects", false, true}},
                                "ann.nsf[-]{Inbox[x] Projects[ ]{2024[ ]{Q1[ ]} 2025[ ]} Trash[x]}",
                                2},
                      CheckCase{"RepeatedUnchecksChangeNothing",
                                {{"Q1", false}, {"Q1", false}, {"2024", false}, {"ann.nsf", false}},
                                "ann.nsf[ ]{Inbox[ ] Projects[ ]{2024[ ]{Q1[ ]} 2025[ ]} Trash[ ]}",
                                0}),
    [](const auto& info) { return info.param.name; });

// A new unchecked folder below a checked one makes it partial, and a click
// then checks it fully (the preview scan adds folders below ticked ones).
TEST(CheckBoxTree, InsertingBelowACheckedItemMakesItPartial) {
  // A single top-level item with no children, checked before anything is inserted below it.
  CXHtmlTree tree;
  Node root = tree.InsertItem("ann.nsf", 0, 0, 0);
  tree.SetCheck(root, true);
  Node inbox = tree.InsertItem("Inbox", 3, 3, root);
  tree.SetCheck(inbox, true);
  // A new item comes in unchecked; with Inbox ticked beside it, the root can no longer be fully
  // checked and shows Partial.
  tree.InsertItem("($Alarms)", 1, 1, root);
  EXPECT_EQ(Render(tree), "ann.nsf[-]{Inbox[x] ($Alarms)[ ]}");
  // A click on a partial item checks it and everything below it.
  tree.ClickCheckBox(root);
  EXPECT_EQ(Render(tree), "ann.nsf[x]{Inbox[x] ($Alarms)[x]}");
}

// Random inserts, checks and clicks against a plain model: every item's
// checked state and counts must match a recount after every step.
TEST(CheckBoxTree, CountsMatchARecountAfterEveryStep) {
  // The tree is compared with a plain model: `parent_of` and `ticked` are kept by hand alongside
  // every call made on it.
  CXHtmlTree tree;
  std::vector<Node> items = {tree.InsertItem("root", 0, 0, 0)};
  // The root's parent is 0, which stops the upward walk in is_below.
  std::map<Node, Node> parent_of = {{items[0], 0}};
  std::map<Node, bool> ticked = {{items[0], false}};  // the model's own flags
  // Walks up from the item's parent, so an item is never below itself; the result is true only for
  // strict descendants of `top`.
  auto is_below = [&](Node item, Node top) {
    for (Node at = parent_of[item]; at != 0; at = parent_of[at])
      if (at == top) return true;
    return false;
  };
  // After a change: a parent is ticked exactly when everything below it is.
  auto settle = [&] {
    // Runs in reverse insertion order, and a child is always inserted after its parent, so an
    // item's descendants are settled before the item itself is.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      bool all = true, any = false;
      for (Node other : items)
        if (is_below(other, *it)) {
          any = true;
          all = all && ticked[other];
        }
      // An item with nothing below it keeps its own flag; an item with descendants is ticked
      // exactly when all of them are.
      if (any) ticked[*it] = all;
    }
  };

  // The fixed seed 7 makes the 400 steps the same on every run.
  std::mt19937 random(7);
  for (int step = 0; step < 400; ++step) {
    Node item = items[random() % items.size()];
    switch (random() % 4) {
      case 0: {
        // Capping the tree at 40 items keeps the quadratic recount small; past the cap this step
        // changes nothing but is still checked.
        if (items.size() >= 40) break;
        // The child goes first or last at random; the model records only parentage, so counts and
        // flags must not depend on the position.
        Node child = tree.InsertItem(
            "n" + std::to_string(step), 10, 10, item,
            random() % 2 ? CXHtmlTree::InsertPosition::First : CXHtmlTree::InsertPosition::Last);
        items.push_back(child);
        parent_of[child] = item;
        ticked[child] = false;
        break;
      }
      case 1:
      case 2: {
        bool checked = random() % 2;
        tree.SetCheck(item, checked);
        // In the model, SetCheck sets the item and everything below it to the same flag.
        for (Node other : items)
          if (other == item || is_below(other, item)) ticked[other] = checked;
        break;
      }
      case 3: {
        // The expected result of a click is the inverse of GetCheck, which Render shows is true
        // only for Checked, so a click on a partial item checks it.
        bool checked = !tree.GetCheck(item);
        tree.ClickCheckBox(item);
        for (Node other : items)
          if (other == item || is_below(other, item)) ticked[other] = checked;
        break;
      }
    }
    settle();
    std::size_t checked_items = 0;
    for (Node at : items) {
      // Counts strict descendants and the ticked ones among them, which are what the two tree
      // queries must return.
      std::uint32_t below = 0, checked_below = 0;
      for (Node other : items)
        if (is_below(other, at)) {
          ++below;
          checked_below += ticked[other];
        }
      ASSERT_EQ(tree.GetDescendantCount(at), below) << "step " << step;
      ASSERT_EQ(tree.GetCheckedDescendantCount(at), checked_below) << "step " << step;
      ASSERT_EQ(tree.GetCheck(at), ticked[at]) << "step " << step;
      checked_items += ticked[at];
    }
    // The tree's total must equal the model's ticked items, counting items at every level.
    ASSERT_EQ(tree.GetCheckedCount(), checked_items) << "step " << step;
  }
}

// Children inserted in front come first in display order; a partial parent
// is passed over while its checked children are found.
TEST(CheckBoxTree, CheckedItemsAreWalkedInDisplayOrder) {
  CXHtmlTree tree;
  Node root = tree.InsertItem("ann.nsf", 0, 0, 0);
  Node inbox = tree.InsertItem("Inbox", 3, 3, root);
  Node projects = tree.InsertItem("Projects", 10, 10, root);
  Node y2024 = tree.InsertItem("2024", 10, 10, projects);
  // Inserted with First, 2023 comes before 2024, which was inserted earlier.
  tree.InsertItem("2023", 10, 10, projects, CXHtmlTree::InsertPosition::First);
  // Q1 goes first under 2024 and Q2 last, so Q1 precedes Q2 in display order.
  Node q1 = tree.InsertItem("Q1", 10, 10, y2024, CXHtmlTree::InsertPosition::First);
  tree.InsertItem("Q2", 10, 10, y2024);
  Node trash = tree.InsertItem("Trash", 16, 16, root);
  Node other = tree.InsertItem("other.nsf", 0, 0, 0);

  // Checking Projects ticks all four items below it, and unchecking Q1 then leaves 2024 and
  // Projects partial.
  tree.SetCheck(inbox, true);
  tree.SetCheck(projects, true);
  tree.SetCheck(q1, false);
  tree.SetCheck(trash, false);
  tree.SetCheck(other, true);
  ASSERT_EQ(Render(tree),
            "ann.nsf[-]{Inbox[x] Projects[-]{2023[x] 2024[-]{Q1[ ] Q2[x]}} Trash[ ]} other.nsf[x]");

  // The walk yields only fully checked items, in display order; the partial Projects and 2024 are
  // passed over while 2023 and Q2 are found.
  std::vector<std::string> walked;
  for (Node item = tree.GetFirstCheckedItem(); item != 0; item = tree.GetNextCheckedItem(item))
    walked.push_back(tree.GetItemText(item));
  EXPECT_EQ(walked, (std::vector<std::string>{"Inbox", "2023", "Q2", "other.nsf"}));
  // The number of items walked equals the checked count, here 4.
  EXPECT_EQ(tree.GetCheckedCount(), walked.size());
}

// A view that follows only the callbacks shows what the model holds, and
// a refill after deleting everything starts clean.
TEST(CheckBoxTree, AViewFollowingTheCallbacksStaysInStepThroughDeleteAllAndRefill) {
  CXHtmlTree tree;
  std::map<Node, State> shown;
  std::vector<std::pair<Node, Node>> selections;
  testing_support::RecordingTarget window;
  // The view learns only through this callback: each change records the item's current state, and
  // AllDeleted empties the view.
  tree.SetChangeCallback([&](CXHtmlTree::Change change, Node item) {
    if (change == CXHtmlTree::Change::AllDeleted)
      shown.clear();
    else
      shown[item] = tree.GetCheckState(item);
  });
  // Records each selection change as a pair of the previous and the new item, with 0 for none.
  tree.SetSelectionCallback([&](Node previous, Node now) {
    selections.push_back({previous, now});
  });
  tree.SetParentWindow(&window);
  // Walks every item with GetNextItem and compares the states the model holds with what the view
  // was told.
  auto in_step = [&] {
    std::map<Node, State> model;
    for (Node item = tree.GetRootItem(); item != 0; item = tree.GetNextItem(item))
      model[item] = tree.GetCheckState(item);
    EXPECT_EQ(shown, model);
  };

  std::map<std::string, Node> first;
  BuildFolders(tree, first);
  tree.SetCheck(first["ann.nsf"], true);
  tree.SetCheck(first["Q1"], false);
  in_step();
  // A label click selects Inbox and sends the parent window one message carrying the item's
  // handle. The check-box click on 2024 moves the selection but sends no message, so `sent` holds
  // exactly one entry.
  tree.ClickLabel(first["Inbox"]);
  tree.ClickCheckBox(first["2024"]);
  in_step();
  EXPECT_EQ(window.sent, (std::vector<testing_support::SentMessage>{
                             {sys::WM_TREE_LABEL_CLICKED, CXHtmlTree::kHitOnLabel,
                              static_cast<std::intptr_t>(first["Inbox"])}}));
  EXPECT_EQ(selections, (std::vector<std::pair<Node, Node>>{{0, first["Inbox"]},
                                                            {first["Inbox"], first["2024"]}}));

  // After DeleteAllItems there is no root, no selection and no checked item, and the view has been
  // cleared through AllDeleted.
  tree.DeleteAllItems();
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(tree.GetRootItem(), 0);
  EXPECT_EQ(tree.GetSelectedItem(), 0);
  EXPECT_EQ(tree.GetFirstCheckedItem(), 0);

  std::map<std::string, Node> second;
  BuildFolders(tree, second);
  in_step();
  EXPECT_EQ(Render(tree), "ann.nsf[ ]{Inbox[ ] Projects[ ]{2024[ ]{Q1[ ]} 2025[ ]} Trash[ ]}");
  EXPECT_EQ(tree.GetCheckedCount(), 0u);
  EXPECT_EQ(tree.GetCheckedDescendantCount(second["ann.nsf"]), 0u);
  // Handles from before the deletion name nothing, even though the new
  // tree has as many items.
  for (const auto& [text, item] : first) {
    // A handle from the first tree gives empty text and differs from the handle of the same folder
    // in the new tree.
    EXPECT_EQ(tree.GetItemText(item), "") << text;
    EXPECT_NE(item, second[text]);
  }
  // Checking through a stale handle changes nothing in the new tree.
  tree.SetCheck(first["Projects"], true);
  EXPECT_EQ(tree.GetCheckedCount(), 0u);
}

// Discards status text, since the preview test looks only at the tree.
class NoStatus : public engine::StatusLine {
 public:
  void SetStatus(const std::string&) override {}
};

// The preview scan of a small database fills the tree with the folders'
// texts, pictures, note IDs and ticks; nested folders nested, the views
// only a preview shows unticked.
TEST(CheckBoxTree, PreviewScanFillsTheTree) {
  // Views with `folder` become folders in the tree, and the backslashes in a name give nesting.
  testing_support::ScratchDir dir;
  std::string store = testing_support::MakeStore(dir, "ann.nsf", R"json({
    "views": [
      {"name": "($Inbox)", "folder": true, "noteId": 100},
      {"name": "($Sent)", "noteId": 104},
      {"name": "Projects\\2024\\Q1", "folder": true, "noteId": 108},
      {"name": "Projects\\2023", "folder": true, "noteId": 112},
      {"name": "Projects", "folder": true, "noteId": 116},
      {"name": "($Alarms)", "folder": true, "noteId": 120},
      {"name": "Search Folders", "folder": true, "noteId": 124},
      {"name": "Other View", "noteId": 128}
    ]
  })json");
  app::CLotusNotesApp app;
  app.LogFolder = dir.Path();
  // Preview mode with PreviewMode set to 1.
  app.PreviewMode = 1;
  std::vector<testing_support::ConvertedDocument> converted;
  // The converter is never expected to write here; the scan only fills `host.Tree`.
  engine::JobRunner runner(app, std::make_unique<testing_support::FakeConverter>(converted));
  CXHtmlTree tree;
  NoStatus status;
  testing_support::ScriptedPrompter prompter;
  engine::JobHost host;
  host.Prompter = &prompter;
  host.Tree = &tree;
  host.Status = &status;
  // StartPreviewScan returns at once and the scan fills the tree; Wait must come before the tree
  // is read.
  ASSERT_TRUE(runner.StartPreviewScan(store, host));
  runner.Wait();

  // text[mark] picture/note ID, children in braces.
  std::function<std::string(Node)> describe = [&](Node item) {
    std::string out;
    for (; item != 0; item = tree.GetNextSiblingItem(item)) {
      if (!out.empty()) out += ' ';
      out += tree.GetItemText(item) + '[' + StateMark(tree.GetCheckState(item)) + "] " +
             std::to_string(tree.GetItemImage(item)) + '/' + std::to_string(tree.GetItemData(item));
      EXPECT_EQ(tree.GetItemSelectedImage(item), tree.GetItemImage(item));
      if (Node child = tree.GetChildItem(item)) out += " {" + describe(child) + '}';
    }
    return out;
  };
  // ($Inbox) and ($Sent) appear as Inbox and Sent Items with their note IDs, although ($Sent) is
  // not a folder. "Projects\2024\Q1" adds a Projects item and a 2024 item with data 0, next to the
  // real Projects with 116, and 2023 goes under the former. Other View is absent, ($Alarms) is
  // unticked, and that leaves the root partial.
  EXPECT_EQ(describe(tree.GetRootItem()),
            "ann.nsf[-] 0/0 {Inbox[x] 3/100 Sent Items[x] 7/104 "
            "Projects[x] 10/0 {2023[x] 10/112 2024[x] 10/0 {Q1[x] 10/108}} "
            "Projects[x] 10/116 ($Alarms)[ ] 1/120 Search Folders[x] 15/124}");
  EXPECT_TRUE(tree.IsExpanded(tree.GetRootItem()));
}

}  // namespace
