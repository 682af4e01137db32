// Rich text to HTML: this system's own renderer over the elements of a
// Notes rich-text item. Paragraphs keep their alignment and the style of
// their runs, tables stay tables, collapsible sections come out expanded,
// URL links and document links become links, attachment icons show the
// file's name, and pictures are referred to as "cid:" addresses whose bytes
// go back to the caller, so a mail can carry them as inline parts.
//
// Every text and address taken from the document is escaped, so nothing in
// a document can add markup; links whose scheme could run code (javascript:
// and the like) are shown as plain text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ln/ln_database.h"
#include "ln/ln_note.h"
#include "ln/ln_rich_text.h"

namespace notes {

// One picture of a rendered body: the HTML shows it as "cid:" + ContentId.
struct HtmlImage {
  // The Content-ID without angle brackets: "image1.000008FA@pellitrane".
  std::string ContentId;
  // "image/gif", "image/png" or "image/jpeg".
  std::string MediaType;
  // A file name for the part that carries it: "image1.png".
  std::string FileName;
  // The picture's bytes.
  std::string Data;

  friend bool operator==(const HtmlImage&, const HtmlImage&) = default;
};

// The HTML text of a rich-text item and the pictures it refers to.
struct RichTextHtml {
  std::string Html;
  std::vector<HtmlImage> Images;
};

// What happens to pictures.
enum class HtmlImageMode {
  // <img src="cid:..."> and the picture's bytes in Images.
  kContentId,
  // Left out of the HTML, for outputs that cannot carry a picture.
  kOmit,
};

// Renders `blocks` as an HTML document (UTF-8). `note_id` goes into the
// content IDs of the pictures, which are numbered from 1 in document order.
RichTextHtml RenderRichTextElementsAsHtml(const std::vector<LNRTElement>& blocks, NOTEID note_id,
                                          HtmlImageMode images = HtmlImageMode::kContentId);

// Renders the rich-text item `item_name` of the open note `note` in the
// open database `database`. Gives an empty text and no pictures on any
// failure (no such database or note, an item that is absent or not rich
// text, damaged elements, memory exhaustion); the readers then still take
// the body as HTML.
RichTextHtml RenderRichTextAsHtml(DBHANDLE database, NOTEHANDLE note, NOTEID note_id,
                                  HtmlImageMode images = HtmlImageMode::kContentId,
                                  std::string_view item_name = "Body");

// The text with "&", "<", ">", double and single quotes as character
// references; bytes that are not UTF-8 become U+FFFD and control
// characters other than tab, CR and LF are dropped.
std::string EscapeHtml(std::string_view text);

// The address a URL link may point to, or empty when it must not become a
// link: control characters and blanks around it are removed, and an address
// with a scheme is kept only for http, https, mailto, ftp, news, notes and
// tel (compared without case; an address without a scheme is kept).
std::string SafeLinkAddress(std::string_view url);

}  // namespace notes
