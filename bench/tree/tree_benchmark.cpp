// bench-tree: the check-box folder tree of the preview with 20,000 folders
// (goal: each operation well under 100 ms).
//   - fill: clear the tree, then insert every folder and tick it the way
//     the preview scan does (nested names walked down with FindChild);
//   - check root / uncheck root: one click's worth of work on the root,
//     which touches every item.
// Two shapes: all folders directly below the database's root ("flat"), and
// folders nested three levels deep ("nested": 20 children per folder).
// A change callback is installed, as a window following the tree has one.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/check_box_tree.h"

namespace {

constexpr int kFolders = 20000;

// Catalogue names: "Folder 17" or "Folder 3\Sub 4\Leaf 9".
std::vector<std::string> FolderNames(bool nested) {
  std::vector<std::string> names;
  for (int i = 0; static_cast<int>(names.size()) < kFolders; ++i) {
    if (!nested) {
      names.push_back("Folder " + std::to_string(i));
      continue;
    }
    const std::string top = "Folder " + std::to_string(i);
    names.push_back(top);
    for (int j = 0; j < 20; ++j) {
      const std::string sub = top + "\\Sub " + std::to_string(j);
      names.push_back(sub);
      for (int k = 0; k < 20; ++k) names.push_back(sub + "\\Leaf " + std::to_string(k));
    }
  }
  names.resize(kFolders);
  return names;
}

// What the preview scan does with each catalogue entry.
void Fill(engine::CXHtmlTree& tree, const std::vector<std::string>& names) {
  engine::FolderTree& scan = tree;
  auto root = scan.InsertRoot("mail.nsf", 0);
  scan.SetChecked(root, true);
  std::uint32_t note_id = 0x8FA;
  for (const std::string& name : names) {
    auto parent = root;
    size_t start = 0;
    for (size_t level = 0;; ++level) {
      const size_t end = name.find('\\', start);
      const std::string part = name.substr(start, end == std::string::npos ? end : end - start);
      const bool last = end == std::string::npos;
      auto existing = last ? 0 : scan.FindChild(parent, part);
      if (existing) {
        parent = existing;
      } else {
        auto node = scan.InsertChild(parent, part, 10, last ? note_id : 0, level != 0);
        scan.SetChecked(node, true);
        scan.Expand(parent);
        parent = node;
      }
      if (last) break;
      start = end + 1;
    }
    note_id += 4;
  }
  scan.Expand(root);
}

struct Fixture {
  explicit Fixture(bool nested) : names(FolderNames(nested)) {
    tree.SetChangeCallback(
        [this](engine::CXHtmlTree::Change, engine::CXHtmlTree::Node) { ++changes; });
  }
  std::vector<std::string> names;
  engine::CXHtmlTree tree;
  long changes = 0;
};

void BM_Fill(benchmark::State& state) {
  Fixture fixture(state.range(0) != 0);
  for (auto _ : state) {
    fixture.tree.DeleteAllItems();
    Fill(fixture.tree, fixture.names);
  }
  state.counters["items"] = static_cast<double>(fixture.tree.GetCount());
}
BENCHMARK(BM_Fill)->ArgName("nested")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SetRoot(benchmark::State& state, bool check) {
  Fixture fixture(state.range(0) != 0);
  Fill(fixture.tree, fixture.names);
  auto root = fixture.tree.GetRootItem();
  for (auto _ : state) {
    state.PauseTiming();
    fixture.tree.SetCheck(root, !check);
    state.ResumeTiming();
    fixture.tree.SetCheck(root, check);
  }
  if (fixture.tree.GetCheckedCount() != (check ? fixture.tree.GetCount() : 0))
    state.SkipWithError("the root's change did not reach every item");
  state.counters["items"] = static_cast<double>(fixture.tree.GetCount());
}
void BM_CheckRoot(benchmark::State& state) { BM_SetRoot(state, true); }
void BM_UncheckRoot(benchmark::State& state) { BM_SetRoot(state, false); }
BENCHMARK(BM_CheckRoot)->ArgName("nested")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UncheckRoot)->ArgName("nested")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
