// `pellitrane check STORE...`: the full check of NSF stores. Says for each
// store whether it is sound or which of its documents, views, items and
// attachments are damaged; exit status 0 when every store is sound, 1 when
// one is damaged or cannot be read, 2 for a usage error.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "ln/ln_status.h"
#include "ln/store_check.h"

namespace cli {

namespace {

constexpr const char* kCheckFooter =
    "Reads every byte of each store: SQLite's check of every page, the list of\n"
    "views, every view with its entries, every document with its items and\n"
    "attachments, every item value and every attachment's content, each against\n"
    "the checksums the store keeps (docs/nsf-store.md). The converter makes the\n"
    "same checks for what it reads; this finds the damage before a conversion.\n"
    "A store built before stores kept checksums over their rows is checked as far\n"
    "as it can be and said to be unverified.\n"
    "\n"
    "Exit status: 0 when every store is sound, 1 when one is damaged or cannot be\n"
    "opened, 2 for a usage error (such as a path that names no file).";

std::string StatusText(LNSTATUS status) { return LNGetErrorMessageText(status); }

// Checks one store and prints what was found; the store's exit status.
int CheckOne(const std::string& path) {
  const ln::StoreCheckReport report = ln::CheckStore(path);
  if (report.OpenStatus) {
    std::cerr << "pellitrane check: " << path << ": " << StatusText(report.OpenStatus) << "\n";
    return report.OpenStatus == LNERR_FILE_NOT_FOUND ? kExitUsage : kExitRunErrors;
  }
  const std::string counts = std::to_string(report.Documents) + " notes, " +
                             std::to_string(report.Views) + " views, " +
                             std::to_string(report.Values) + " item values, " +
                             std::to_string(report.Attachments) + " attachments checked";
  if (report.Sound()) {
    std::cout << path << ": sound (" << counts << ")\n";
    if (!report.Verifiable)
      std::cout << path << ": unverified: the store was built without checksums over its rows; "
                << "only its pages and the checksums of its values were checked\n";
    return kExitOk;
  }
  std::cout << path << ": damaged (" << counts << "):\n";
  for (const std::string& problem : report.Problems) std::cout << "  " << problem << "\n";
  std::cout << path << ": " << report.Problems.size()
            << (report.Problems.size() == 1 ? " problem" : " problems") << "\n";
  return kExitRunErrors;
}

}  // namespace

void AddCheckCommand(CLI::App& app, int& exit_status) {
  CLI::App* cmd = app.add_subcommand("check", "Check NSF stores for damage, byte by byte");
  auto stores = std::make_shared<std::vector<std::string>>();
  cmd->add_option("STORE", *stores, "The NSF stores to check")->required();
  cmd->footer(kCheckFooter);
  cmd->callback([&exit_status, stores] {
    int worst = kExitOk;
    for (const std::string& path : *stores) {
      const int status = CheckOne(path);
      if (status == kExitUsage || (status == kExitRunErrors && worst == kExitOk)) worst = status;
    }
    exit_status = worst;
  });
}

}  // namespace cli
