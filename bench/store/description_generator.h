// Generates database descriptions of any size for the benchmarks: a mail
// database of memos (with rich text, tables and attachments), meetings and
// contacts, in an Inbox folder and the ($All) view.
#pragma once

#include <cstddef>
#include <string>

namespace bench_store {

// The description of a database with `documents` documents, as JSON text.
// The same count always gives the same text.
std::string GenerateDescription(size_t documents);

}  // namespace bench_store
