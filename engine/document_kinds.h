// The kinds of document a folder export converts, chosen by form name, and
// the seam through which it hands each document to the reader and writer of
// its kind.
#pragma once

#include <cstdint>
#include <string>

#include "ln/ln.h"

namespace mail {
class MboxFile;
}

namespace engine {

enum class DocumentKind { Unknown, Mail, Task, Calendar, Contact, Group };

// The kind of a document by its form name (exact, case-sensitive).
DocumentKind KindOfForm(const std::string& form_name);

// What follows the index in an output file's name: ".eml", "_task.eml",
// ".ics", ".vcf" or ".txt".
const char* OutputExtension(DocumentKind kind);

// Reads and writes documents of the known kinds. It holds the current
// record of each kind between the reader and the writer.
class DocumentConverter {
 public:
  virtual ~DocumentConverter() = default;

  // Reads the document into the record of its kind, sets the record's
  // IsRead, and returns the output name built from the record (before
  // cleaning): subject and sender, the contact's name, the group's name.
  virtual std::string Read(DocumentKind kind, NOTEID note_id, std::uint8_t is_read) = 0;

  // Writes the record of the kind. `output_path` is the output file, or the
  // MBOX file's path when `mbox` is given (mail and tasks in MBOX mode). The
  // writer logs and counts its own failures.
  virtual void Write(DocumentKind kind, const std::string& output_path, NOTEID note_id,
                     mail::MboxFile* mbox) = 0;

  // Empties the record of the kind.
  virtual void Clear(DocumentKind kind) = 0;
};

}  // namespace engine
