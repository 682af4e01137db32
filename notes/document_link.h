// Document links as a reader hands them to a writer, and the NDL file that
// carries one as an attachment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ln/ln_ids.h"
#include "ln/ln_note.h"
#include "sys/code_page.h"

namespace notes {

// One document link of a body.
struct DocumentLink {
  std::string Description;  // UTF-8
  LNReplicaID Replica;
  LNUniversalID View;
  LNUniversalID Document;

  friend bool operator==(const DocumentLink&, const DocumentLink&) = default;
};

// The document links of a note's "Body", in body order.
struct DocumentLinks {
  // True when the note says it holds links (its links flag and a "$Links"
  // item): only then does a writer list them, even when none is found.
  bool Listed = false;
  std::vector<DocumentLink> Links;
  // True when reading stopped at a Notes error; Links holds those before it.
  bool Broken = false;

  friend bool operator==(const DocumentLinks&, const DocumentLinks&) = default;
};

// Reads the document links of the open note. Never raises: a Notes error
// ends the reading and sets Broken.
DocumentLinks ReadDocumentLinks(const LNNote& note);

// `text` with "0" put in front until it has 8 characters; a text of 8 or
// more characters stays as it is.
std::string PadHex8(std::string_view text);

// A replica ID as the NDL file writes it: the second word, ":", the first
// word, each in upper-case hexadecimal padded to eight digits.
std::string NdlReplicaIdText(const LNReplicaID& replica_id);

// A universal ID as the NDL file writes it: "OF" + file part (second word
// ":" first word) + "-ON" + note part (second word ":" first word).
std::string NdlUniversalIdText(const LNUniversalID& unid);

// The bytes of an NDL document-link file, in the ANSI code page `ansi`:
//   <NDL>
//   <REPLICA replica ID>
//   <VIEW view UNID>
//   <NOTE document UNID>
//   <REM>description</REM>
//   </NDL>
// Lines end in CR LF; the last one has none.
std::string MakeNdlText(const DocumentLink& link, const sys::CodePage& ansi);

// The name of the n-th (from 1) link's file: "1.ndl", "2.ndl" ...
std::string NdlFileName(int number);

}  // namespace notes
