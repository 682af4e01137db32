// Rich text: a tree of structured elements (paragraphs of styled runs and
// links, tables, sections, pictures, attachment icons, document links,
// rules), its plain text, a cursor that walks it, and document links.
//
// The HTML renderer walks the tree through LNRichText::GetElements; the
// writers walk document links with an LNRTCursor. Its stored form is in
// docs/nsf-store.md ("Rich text").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ln/ln_ids.h"
#include "ln/ln_item.h"
#include "ln/ln_status.h"
#include "ln/ln_string.h"

using LNRTTYPE = uint16_t;

// Element types. Blocks (the top level, cells and section bodies) are
// paragraphs, tables, sections, graphics, attachments, document links and
// horizontal rules; a paragraph holds styled text and URL links; a URL link
// holds the styled text it shows.
constexpr LNRTTYPE LNRTTYPE_ANY = 0;  // a cursor filter that takes every element
constexpr LNRTTYPE LNRTTYPE_PARAGRAPH = 1;
constexpr LNRTTYPE LNRTTYPE_STYLED_TEXT = 2;
constexpr LNRTTYPE LNRTTYPE_URL_LINK = 3;
constexpr LNRTTYPE LNRTTYPE_TABLE = 4;
constexpr LNRTTYPE LNRTTYPE_TABLE_ROW = 5;
constexpr LNRTTYPE LNRTTYPE_TABLE_CELL = 6;
constexpr LNRTTYPE LNRTTYPE_SECTION = 7;
constexpr LNRTTYPE LNRTTYPE_GRAPHIC = 8;
constexpr LNRTTYPE LNRTTYPE_ATTACHMENT = 9;
constexpr LNRTTYPE LNRTTYPE_HORIZONTAL_RULE = 10;
constexpr LNRTTYPE LNRTTYPE_DOCUMENT_LINK = 41;

// Bits of LNRTElement::Style.
constexpr uint32_t LNRTSTYLE_BOLD = 1;
constexpr uint32_t LNRTSTYLE_ITALIC = 2;
constexpr uint32_t LNRTSTYLE_UNDERLINE = 4;
constexpr uint32_t LNRTSTYLE_STRIKE = 8;

// Values of LNRTElement::Align.
constexpr uint8_t LNRTALIGN_LEFT = 0;
constexpr uint8_t LNRTALIGN_CENTER = 1;
constexpr uint8_t LNRTALIGN_RIGHT = 2;
constexpr uint8_t LNRTALIGN_JUSTIFY = 3;

// One element. Which members mean something depends on Type; the others
// keep their defaults.
struct LNRTElement {
  LNRTTYPE Type = LNRTTYPE_PARAGRAPH;

  // Paragraph: its alignment.
  uint8_t Align = LNRTALIGN_LEFT;

  // Styled text: the text. Section: its title. Attachment: the file name
  // of the attachment of the same note. Document link: its description.
  std::string Text;

  // Styled text: LNRTSTYLE_ bits, colour 0xRRGGBB (-1: the default), size
  // in points (0: the default) and font name ("": the default).
  uint32_t Style = 0;
  int32_t Color = -1;
  uint16_t PointSize = 0;
  std::string Font;

  // URL link: the address.
  std::string Url;

  // Graphic: "gif", "png" or "jpeg", and the picture's bytes.
  std::string Format;
  std::string Data;

  // Document link: the linked database (replica ID), view and document.
  LNReplicaID LinkedReplica;
  LNUniversalID LinkedView;
  LNUniversalID LinkedDocument;

  // Paragraph: styled text and URL links. URL link: styled text. Table:
  // rows. Row: cells. Cell and section: blocks.
  std::vector<LNRTElement> Children;
};

// A link to a database.
class LNDatabaseLink {
 public:
  LNDatabaseLink() = default;
  explicit LNDatabaseLink(const LNRTElement& element)
      : description_(element.Text), replica_(element.LinkedReplica) {}
  LNString GetDescription() const { return description_; }
  LNReplicaID GetLinkedDatabaseReplicaID() const { return replica_; }

 private:
  std::string description_;
  LNReplicaID replica_;
};

// A link to a view of a database.
class LNViewLink : public LNDatabaseLink {
 public:
  LNViewLink() = default;
  explicit LNViewLink(const LNRTElement& element)
      : LNDatabaseLink(element), view_(element.LinkedView) {}
  LNUniversalID GetLinkedViewUniversalID() const { return view_; }

 private:
  LNUniversalID view_;
};

// A link to a document (rich-text element type 41).
class LNDocumentLink : public LNViewLink {
 public:
  LNDocumentLink() = default;
  explicit LNDocumentLink(const LNRTElement& element)
      : LNViewLink(element), document_(element.LinkedDocument) {}
  LNUniversalID GetLinkedDocumentUniversalID() const { return document_; }

 private:
  LNUniversalID document_;
};

// Walks the elements of one rich-text item in document order (each
// element before its children), optionally only those of one type.
class LNRTCursor {
 public:
  LNRTCursor() = default;

  // Moves to the first (next) element of `type` (LNRTTYPE_ANY: any type).
  // Returns LNWARN_NOT_FOUND, leaving the cursor past the end, when there
  // is none.
  LNSTATUS GotoFirst(LNRTTYPE type = LNRTTYPE_ANY);
  LNSTATUS GotoNext(LNRTTYPE type = LNRTTYPE_ANY);
  // As above; when the element found is a document link, `link` is set to
  // it, otherwise to an empty link.
  LNSTATUS GotoFirst(LNRTTYPE type, LNDocumentLink* link);
  LNSTATUS GotoNext(LNRTTYPE type, LNDocumentLink* link);

  // The element at the cursor; null before the first move and past the end.
  const LNRTElement* GetElement() const;

  // For LNRichText: walks `elements`, kept alive by `owner`.
  void Reset(std::shared_ptr<const void> owner, const std::vector<LNRTElement>* elements);

 private:
  LNSTATUS Seek(size_t from, LNRTTYPE type, LNDocumentLink* link);

  std::shared_ptr<const void> owner_;
  std::vector<const LNRTElement*> order_;
  size_t position_ = 0;
  bool placed_ = false;
};

// A rich-text item (type 1). An LNRichText made empty, or bound to an item
// of another kind, has no elements and an empty text.
class LNRichText : public LNItem {
 public:
  LNRichText() = default;
  LNRichText(const LNItem& item) : LNItem(item) {}

  // The plain text: the text of every paragraph (its runs and links) and of
  // every table cell and section title, separated by CR LF. Pictures,
  // attachment icons, document links and rules give no text. Raises
  // LNError(LNERR_ITEM_VALUE_DAMAGED) when the stored elements are damaged.
  LNString GetText() const;

  // A cursor before the first element. Always succeeds.
  LNSTATUS GetCursor(LNRTCursor* cursor) const;

  // The top-level blocks (read-only). Raises as GetText.
  const std::vector<LNRTElement>& GetElements() const;
};

namespace ln {

// The plain text of a list of blocks, as LNRichText::GetText gives it.
std::string RichTextPlainText(const std::vector<LNRTElement>& blocks);

}  // namespace ln
