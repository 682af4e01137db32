// Generates database descriptions of any size for the benchmarks: a mail
// database of memos (with rich text, tables and attachments), meetings and
// contacts, in an Inbox folder and the ($All) view; and, for the end-to-end
// benchmark and the nothing-lost tests, randomised databases of a chosen
// size and mix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench_store {

// The description of a database with `documents` documents, as JSON text.
// The same count always gives the same text.
std::string GenerateDescription(size_t documents);

// What a randomised database holds. Percentages are of all documents (kinds)
// or of all mails (attachments, large bodies); mails take the documents no
// other kind takes.
struct MixOptions {
  size_t documents = 1000;
  std::uint64_t seed = 1;
  unsigned calendar_percent = 6;
  unsigned contact_percent = 4;
  unsigned group_percent = 2;
  unsigned task_percent = 4;
  // Mails with one attachment of 0 bytes to 64 KiB.
  unsigned small_attachment_percent = 10;
  // Mails with one attachment of large_attachment_min to _max bytes.
  unsigned large_attachment_percent = 0;
  std::uint64_t large_attachment_min = 1 << 20;
  std::uint64_t large_attachment_max = 5 << 20;
  // Mails that carry one attachment of huge_attachment_bytes (the first N).
  unsigned huge_attachments = 0;
  std::uint64_t huge_attachment_bytes = 30u << 20;
  // Mails whose body is 50 to 300 KB of text.
  unsigned large_mail_percent = 1;
  // Folders beside the system ones, nested up to three levels.
  unsigned folders = 6;
  unsigned unread_percent = 20;
  // Documents that cannot be opened or read, unknown forms, attachments
  // that cannot be detached, null view entries, a folder that cannot be
  // opened and one whose entry cannot be read.
  bool faults = false;
  // Leave the rich-text extras (tables, links, pictures) out: plain
  // paragraphs only.
  bool plain = false;
};

// The description of a randomised database, as JSON text. The same options
// (seed included) always give the same text.
std::string GenerateDescription(const MixOptions& options);

}  // namespace bench_store
