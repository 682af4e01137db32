// `pellitrane import-dxl [--title TEXT] -o STORE.nsf INPUT...`: builds an
// NSF store from Notes XML (DXL) exports, so that scan, convert and the
// windows work on a person's real Notes data.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/terminal.h"
#include "dxl/dxl_error.h"
#include "dxl/dxl_import.h"
#include "ln/store_builder.h"

namespace cli {

namespace {

// Shown at the end of the command's help page; HelpFormatter rewraps each of these lines to the
// page width.
constexpr const char* kImportDxlFooter =
    "An INPUT is a DXL file or a folder of them. A file given by itself is an export of\n"
    "a whole database: its documents go into ($All) and, by form, into the calendar,\n"
    "to-do, contacts and groups views. In a folder, each file's path below the folder,\n"
    "without its extension, names the Notes folder its documents belong to (Inbox.dxl,\n"
    "Projects/2024.dxl); Inbox, Sent, Drafts, Trash, Junk E-mail, Calendar, To Do,\n"
    "Contacts and Groups (or their Notes names such as ($Inbox)) are the system folders.\n"
    "A document in several files (same UNID and note info) is one document in several\n"
    "folders; a UNID met again otherwise is kept under a new UNID, with a note. Read\n"
    "marks are not part of DXL. Input that cannot be imported, a file that cannot be\n"
    "read or written and an output that is one of the inputs are refused with exit\n"
    "status 2 and a message naming the file (and the line and element); STORE.nsf is\n"
    "only replaced once the new store is complete. Ctrl-C or SIGTERM stops the import\n"
    "(exit status 130 or 143) and leaves STORE.nsf as it was. See docs/dxl-import.md.";

// Large inputs show how far the import is, on a terminal only.
constexpr uint64_t kProgressFrom = 16 << 20;

}  // namespace

// The option targets live in shared pointers that the callback captures, so the values CLI11
// writes during parsing outlive this function. exit_status is captured by reference and must
// outlive parsing.
void AddImportDxlCommand(CLI::App& app, int& exit_status) {
  CLI::App* cmd =
      app.add_subcommand("import-dxl", "Build an NSF store from Notes XML (DXL) exports");
  auto inputs = std::make_shared<std::vector<std::string>>();
  auto store = std::make_shared<std::string>();
  auto title = std::make_shared<std::string>();
  cmd->add_option("-o,--output", *store, "The NSF store to write")->required();
  cmd->add_option("--title", *title, "The database title (default: the title in the export)");
  cmd->add_option("INPUT", *inputs, "DXL files, or folders of them")->required();
  cmd->footer(kImportDxlFooter);
  // Runs only when import-dxl is the chosen subcommand, after its options are parsed.
  cmd->callback([&exit_status, inputs, store, title] {
    dxl::ImportOptions options;
    options.Inputs = *inputs;
    options.StorePath = *store;
    options.Title = *title;
    // Set once a progress line has been printed, so end_progress clears only a line that exists.
    bool shown = false;
    if (::isatty(STDERR_FILENO)) {
      // Prints only when the total is at least 16 MiB and the whole percentage has changed. last
      // starts at -1, so the first such call prints. Example: 8 MiB done of 32 MiB gives 25, shown
      // as "importing:  25% of 32 MB".
      options.Progress = [&shown, last = -1](uint64_t done, uint64_t total) mutable {
        if (total < kProgressFrom) return;
        int percent = static_cast<int>(done * 100 / total);
        if (percent == last) return;
        last = percent;
        std::fprintf(stderr, "\rimporting: %3d%% of %llu MB", percent,
                     static_cast<unsigned long long>(total >> 20));
        shown = true;
      };
    }
    auto end_progress = [&shown] {
      // The carriage return and erase-to-end-of-line leave a clean line, so the summary or message
      // that follows starts at column 0.
      if (shown) std::fprintf(stderr, "\r\033[K");
    };
    // Before the import's writer thread starts, so that a stop signal
    // reaches only the watcher: the import then stops at its next piece of
    // input and removes its temporary store on the way out.
    std::atomic<bool> stop{false};
    StopOnInterrupt stop_on_interrupt([&stop] { stop = true; }, {});
    // The import polls this; the flag is set only by the callback given to stop_on_interrupt.
    options.StopRequested = [&stop] { return stop.load(); };
    try {
      dxl::ImportSummary summary = dxl::ImportDxl(options);
      end_progress();
      std::cout << *store << ": " << summary.Store.Documents << " documents, "
                << summary.Store.Views << " folders and views, " << summary.Store.Attachments
                << " attachments from " << summary.Files << " DXL files\n";
      // Each note gives its count and where it first occurred, as "1 time, at X" or "3 times,
      // first at X".
      for (const dxl::ImportNote& note : summary.Notes)
        std::cout << "note: " << note.Text << " (" << note.Count
                  << (note.Count == 1 ? " time, at " : " times, first at ") << note.Where << ")\n";
      exit_status = kExitOk;
    } catch (const dxl::ImportStopped&) {
      end_progress();
      std::cerr << "pellitrane import-dxl: stopped; " << *store << " was not written\n";
      // The status comes from stop_on_interrupt and depends on which signal stopped the run.
      exit_status = stop_on_interrupt.ExitStatus();
    } catch (const dxl::DxlError& e) {
      end_progress();
      std::cerr << "pellitrane import-dxl: " << e.what() << "\n";
      exit_status = kExitUsage;
    } catch (const ln::StoreWriteError& e) {
      // The message names the store and what the file system said.
      end_progress();
      std::cerr << "pellitrane import-dxl: " << e.what() << "\n";
      exit_status = kExitUsage;
    } catch (const std::filesystem::filesystem_error& e) {
      end_progress();
      std::cerr << "pellitrane import-dxl: " << e.path1().string() << ": " << e.code().message()
                << "\n";
      exit_status = kExitUsage;
    } catch (const std::exception& e) {
      end_progress();
      std::cerr << "pellitrane import-dxl: " << e.what() << "\n";
      // Anything else is a run error, not a usage error.
      exit_status = kExitRunErrors;
    }
  });
}

}  // namespace cli
