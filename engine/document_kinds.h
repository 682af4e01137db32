// The kinds of document a folder export converts, chosen by form name, and
// the seam through which it hands each document to the reader and writer of
// its kind.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ln/ln.h"

namespace engine {

// OtherForm is a document of a form this converter does not know (a phone
// message, a delivery report, a discussion topic ...) that still has a
// subject or a body: the standard layout writes it as a mail, with its
// items. KindOfForm never gives it; the folder export decides.
enum class DocumentKind { Unknown, Mail, Task, Calendar, Contact, Group, OtherForm };

// The kind of a document by its form name (exact, case-sensitive).
DocumentKind KindOfForm(const std::string& form_name);

// What follows the index in an output file's name: ".eml", "_task.eml",
// ".ics", ".vcf" or ".txt" (".eml" for a document of another form).
const char* OutputExtension(DocumentKind kind);

// Where a document of one folder goes, chosen by the folder export once
// the document has been read: the output file for kinds written one file
// each. Messages (mail, tasks, documents of other forms) in MBOX mode go
// into the folder's MBOX file, which the converter keeps between
// BeginFolder and EndFolder, and ignore it.
struct OutputChoice {
  std::string Path;
  // The name logged for the document ("Processing email: " + Name).
  std::string Name;
};

// Chooses the output of a document from the output name its record gives
// (subject and sender, the contact's name, the group's name; before
// cleaning). Called once per document, after reading and before writing.
using OutputNamer = std::function<OutputChoice(const std::string& output_name)>;

// The MBOX file of a folder's directory.
inline constexpr const char* kMboxFileName = "MboxFile.mbx";

// Converts documents of the kinds above: each document is read once into a
// record of its kind and written from that record.
class DocumentConverter {
 public:
  virtual ~DocumentConverter() = default;

  // A folder's export starts: its directory (ending in "/") and whether
  // mail and tasks go into its "MboxFile.mbx" (in the classic layout made
  // now, in the standard layout with the first mail) or into
  // one .eml file each.
  virtual void BeginFolder(const std::string& folder_path, bool mbox_mode) = 0;

  // Reads `document` of kind `kind` (opened by the folder export, which
  // read its form and dates from it; IsRead from the view entry), asks
  // `name_output` where it goes, and writes it. The converter reads from
  // this document rather than fetching the note again. It logs and counts
  // its own failures. True when the document reached the output.
  virtual bool Convert(DocumentKind kind, const LNDocument& document, std::uint8_t is_read,
                       const OutputNamer& name_output) = 0;

  // The folder's export ends: the MBOX file is closed. False when it was
  // open and could not be completed (see mail::MboxFile::Close).
  virtual bool EndFolder() = 0;

  // The file the folder's mails go to, as the folder's lines of the run
  // log name it: kMboxFileName in `folder_path`, unless the converter's
  // mail destination names a file of its own.
  virtual std::string FolderFile(const std::string& folder_path) const {
    return folder_path + kMboxFileName;
  }
};

}  // namespace engine
