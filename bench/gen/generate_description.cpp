// pellitrane-gen: writes a database description of a chosen size and mix,
// the same for the same seed, for `pellitrane mkdb`.
//
//   pellitrane-gen --documents 10000 --seed 7 --large-attachments 10 -o big.json
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/version_text.h"
#include "bench/store/description_generator.h"

// Reads the size and mix of a generated database description from the command line, checks them,
// and writes the text made by bench_store::GenerateDescription to standard output or to the file
// named by -o. CLI11 checks each percentage on its own against 0 to 100; the checks after parsing
// cover what spans several options. Exit status is 2 for options that do not fit together, 1 when
// the text cannot be written, and 0 otherwise.
int main(int argc, char** argv) {
  bench_store::MixOptions options;
  std::string output;
  bool mail_only = false;
  double large_min_mb = 1, large_max_mb = 5, huge_mb = 30;

  CLI::App app{"Writes a randomised database description for pellitrane mkdb."};
  app.set_version_flag("--version", app::VersionText("pellitrane-gen"));
  app.add_option("-n,--documents", options.documents, "number of documents")
      ->check(CLI::Range(0, 10000000));
  app.add_option("-s,--seed", options.seed, "the seed; the same seed gives the same description");
  app.add_option("--calendar", options.calendar_percent, "percent calendar entries")
      ->check(CLI::Range(0, 100));
  app.add_option("--contacts", options.contact_percent, "percent contacts")
      ->check(CLI::Range(0, 100));
  app.add_option("--groups", options.group_percent, "percent groups")->check(CLI::Range(0, 100));
  app.add_option("--tasks", options.task_percent, "percent tasks")->check(CLI::Range(0, 100));
  app.add_flag("--mail-only", mail_only,
               "mails only (no calendar entries, contacts, groups, tasks)");
  app.add_option("--small-attachments", options.small_attachment_percent,
                 "percent of mails with an attachment of 0 bytes to 64 KiB")
      ->check(CLI::Range(0, 100));
  app.add_option("--large-attachments", options.large_attachment_percent,
                 "percent of mails with a large attachment")
      ->check(CLI::Range(0, 100));
  app.add_option("--large-min-mb", large_min_mb, "smallest large attachment, MB")
      ->check(CLI::Range(0.0, 900.0));
  app.add_option("--large-max-mb", large_max_mb, "largest large attachment, MB")
      ->check(CLI::Range(0.0, 900.0));
  app.add_option("--huge-attachments", options.huge_attachments,
                 "mails with an attachment of --huge-mb");
  app.add_option("--huge-mb", huge_mb, "size of the huge attachments, MB")
      ->check(CLI::Range(0.0, 900.0));
  app.add_option("--large-mails", options.large_mail_percent,
                 "percent of mails with a 50 to 300 KB body")
      ->check(CLI::Range(0, 100));
  app.add_option("--folders", options.folders, "folders beside the system ones")
      ->check(CLI::Range(0, 10000));
  app.add_option("--unread", options.unread_percent, "percent of unread entries")
      ->check(CLI::Range(0, 100));
  app.add_flag(
      "--faults", options.faults,
      "add documents that cannot be opened or read, unknown forms, attachments that cannot be "
      "detached, null entries and two damaged folders");
  app.add_flag("--plain", options.plain, "plain paragraphs only, no tables, links or pictures");
  app.add_option("-o,--output", output, "the description file (default: standard output)");
  CLI11_PARSE(app, argc, argv);

  // Applied after parsing, so --mail-only overrides any kind percentages also given and always
  // lets the sum check below pass.
  if (mail_only)
    options.calendar_percent = options.contact_percent = options.group_percent =
        options.task_percent = 0;
  // Each value passed its own range check, but together they can still be too many: --calendar 40
  // --contacts 30 --groups 20 --tasks 20 sums to 110 and is rejected.
  if (options.calendar_percent + options.contact_percent + options.group_percent +
          options.task_percent >
      100) {
    std::cerr << "pellitrane-gen: the kind percentages add up to more than 100\n";
    return 2;
  }
  // Equal bounds are allowed and give one fixed large size.
  if (large_min_mb > large_max_mb) {
    std::cerr << "pellitrane-gen: --large-min-mb is above --large-max-mb\n";
    return 2;
  }
  // MB here means 1048576 bytes, and the cast drops any fraction: 1.5 gives 1572864 bytes. The 900
  // MB limit keeps the product well inside std::uint64_t.
  options.large_attachment_min = static_cast<std::uint64_t>(large_min_mb * 1048576);
  options.large_attachment_max = static_cast<std::uint64_t>(large_max_mb * 1048576);
  options.huge_attachment_bytes = static_cast<std::uint64_t>(huge_mb * 1048576);

  const std::string text = bench_store::GenerateDescription(options);
  if (output.empty()) {
    std::cout << text;
    std::cout.flush();
    // The flush comes before the stream test, so a failed write to a closed pipe shows up as exit
    // status 1.
    return std::cout ? 0 : 1;
  }
  // Binary mode writes the text byte for byte with no newline translation; trunc replaces any
  // existing file.
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file << text;
  // Closing first makes the check below also see a failure from flushing the last buffered bytes.
  file.close();
  if (!file) {
    std::cerr << "pellitrane-gen: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}
