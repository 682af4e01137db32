/*
 * ReadDocumentLinks collects the document links in a note's Body rich text when the note lists
 * $Links, and flags the result Broken when reading throws. MakeNdlText writes one link as NDL
 * text. Its replica, view and note IDs appear as pairs of 8-digit hex words, and the finished text
 * is converted to the ANSI code page.
 */
#include "notes/document_link.h"

#include <cstdio>
#include <exception>

#include "ln/ln.h"

namespace notes {
namespace {

std::string Hex8(std::uint32_t word) {
  char digits[9];
  // "%X" gives uppercase hex without leading zeros, so 0x1A becomes "1A" before padding to
  // "0000001A".
  std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(word));
  return PadHex8(digits);
}

std::string HalvesText(std::uint32_t first, std::uint32_t second) {
  // The second word comes first: First 1 and Second 0xABC give "00000ABC:00000001".
  return Hex8(second) + ":" + Hex8(first);
}

}  // namespace

DocumentLinks ReadDocumentLinks(const LNNote& note) {
  DocumentLinks links;
  try {
    if (!note.HasLinks() || !note.HasItem("$Links")) return links;
    // Listed is set before Body is read, so a listed note whose Body cannot be read has Listed
    // true and no links.
    links.Listed = true;
    LNItem body;
    if (note.GetItem("Body", &body) != LNNOERROR) return links;
    LNRichText rich_text(body);
    LNRTCursor cursor;
    if (rich_text.GetCursor(&cursor) != LNNOERROR) return links;
    LNDocumentLink link;
    // The loop stops at the first status other than LNNOERROR, whether that is the end of the
    // links or an error.
    for (LNSTATUS status = cursor.GotoFirst(LNRTTYPE_DOCUMENT_LINK, &link); status == LNNOERROR;
         status = cursor.GotoNext(LNRTTYPE_DOCUMENT_LINK, &link))
      links.Links.push_back({LNStringTranslate(link.GetDescription()),
                             link.GetLinkedDatabaseReplicaID(), link.GetLinkedViewUniversalID(),
                             link.GetLinkedDocumentUniversalID()});
  } catch (const std::exception&) {
    // Links read before the exception are kept.
    links.Broken = true;
  }
  return links;
}

std::string PadHex8(std::string_view text) {
  std::string padded;
  // Text of 8 characters or more is returned unchanged.
  if (text.size() < 8) padded.assign(8 - text.size(), '0');
  padded += text;
  return padded;
}

std::string NdlReplicaIdText(const LNReplicaID& replica_id) {
  return HalvesText(replica_id.First, replica_id.Second);
}

std::string NdlUniversalIdText(const LNUniversalID& unid) {
  return "OF" + HalvesText(unid.File[0], unid.File[1]) + "-ON" +
         HalvesText(unid.Note[0], unid.Note[1]);
}

std::string MakeNdlText(const DocumentLink& link, const sys::CodePage& ansi) {
  std::string text;
  text += "<NDL>\r\n";
  text += "<REPLICA " + NdlReplicaIdText(link.Replica) + ">\r\n";
  text += "<VIEW " + NdlUniversalIdText(link.View) + ">\r\n";
  text += "<NOTE " + NdlUniversalIdText(link.Document) + ">\r\n";
  text += "<REM>";
  text += link.Description;
  text += "</REM>\r\n";
  text += "</NDL>";
  // The text is assembled in UTF-8, description included, and converted only once it is complete.
  return ansi.FromUtf8(text);
}

// Link number 3 gives "3.ndl".
std::string NdlFileName(int number) { return std::to_string(number) + ".ndl"; }

}  // namespace notes
