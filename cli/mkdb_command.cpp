// `pellitrane mkdb DESCRIPTION.json STORE.nsf`: builds an NSF store (the
// Notes database file the converter reads) from a database description.
#include <iostream>
#include <string>

#include "cli/commands.h"
#include "ln/store_builder.h"

namespace cli {

namespace {

// Help footer shown under the subcommand. The exit status 2 it promises for a refused description
// comes from the DescriptionError branch below, which sets kExitUsage.
constexpr const char* kMkdbFooter =
    "A database description is a JSON object with the keys title, replicaId, forms,\n"
    "documents and views. Each document has a form, dates, flags, items (text, lists,\n"
    "numbers, date-times, rich text, HTML, raw values) and attachments; each view or\n"
    "folder lists its entries by document key. Example:\n"
    "\n"
    "  {\"title\": \"Mail\", \"documents\": [{\"key\": \"m1\", \"form\": \"Memo\",\n"
    "    \"items\": {\"Subject\": \"Hello\", \"From\": \"CN=Ann Lee/O=Corp\"}}],\n"
    "   \"views\": [{\"name\": \"($Inbox)\", \"folder\": true, \"entries\": [\"m1\"]}]}\n"
    "\n"
    "The format is described in docs/database-descriptions.md, the store in\n"
    "docs/nsf-store.md; examples/mail.json is a complete example. A description\n"
    "that breaks a rule is refused with exit status 2 and a message naming the\n"
    "place; STORE.nsf is only replaced once the new store is complete.";

}  // namespace

void AddMkdbCommand(CLI::App& app, int& exit_status) {
  CLI::App* cmd =
      app.add_subcommand("mkdb", "Build an NSF store from a database description (JSON)");
  // The option values are shared strings captured by value in the callback. This keeps them alive
  // after this function returns: parsing writes them, and the callback reads them later.
  auto description = std::make_shared<std::string>();
  auto store = std::make_shared<std::string>();
  cmd->add_option("DESCRIPTION", *description, "The database description (JSON)")->required();
  cmd->add_option("STORE", *store, "The NSF store to write")->required();
  cmd->footer(kMkdbFooter);
  // exit_status is captured by reference, so the caller's int must outlive parsing, which is when
  // the callback runs.
  cmd->callback([&exit_status, description, store] {
    try {
      // BuildStore either returns its counts or throws. The summary line and kExitOk are reached
      // only on success.
      ln::StoreSummary summary = ln::BuildStore(*description, *store);
      std::cout << *store << ": " << summary.Documents << " documents, " << summary.Views
                << " views and folders, " << summary.Forms << " forms, " << summary.Attachments
                << " attachments\n";
      exit_status = kExitOk;
    } catch (const ln::DescriptionError& e) {
      // A description error is prefixed with the description's path because its message names a
      // place inside that file. Exceptions of other types are not caught here.
      std::cerr << "pellitrane mkdb: " << *description << ": " << e.what() << "\n";
      exit_status = kExitUsage;
    } catch (const ln::StoreWriteError& e) {
      std::cerr << "pellitrane mkdb: " << e.what() << "\n";
      exit_status = kExitRunErrors;
    }
  });
}

}  // namespace cli
