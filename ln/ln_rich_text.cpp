/*
 * Turns the element tree of a rich-text item into plain text and into a flat list that a cursor
 * walks. CollectLines gathers one line per paragraph, per section title and per cell's content,
 * and RichTextPlainText joins those lines with CR LF. Reset flattens the tree in pre-order into
 * pointers to the elements, holding the owner so they stay valid. Seek scans forward from an index
 * for a matching type. GotoFirst starts that scan at 0, GotoNext one past the current element, and
 * both end up in Seek. GetElements gives a shared empty list for a null item.
 */
#include "ln/ln_rich_text.h"

#include "ln/ln_internal.h"

namespace ln {
namespace {

// The text of one paragraph: its runs and the runs of its links.
void AppendRunText(std::string& out, const std::vector<LNRTElement>& runs) {
  // Styled runs give their text and URL links give the text of the runs they show; any other run
  // type adds nothing.
  for (const LNRTElement& run : runs) {
    if (run.Type == LNRTTYPE_STYLED_TEXT)
      out += run.Text;
    else if (run.Type == LNRTTYPE_URL_LINK)
      AppendRunText(out, run.Children);
  }
}

// Collects the lines of a list of blocks: one per paragraph, one per
// section title, and the lines of every cell.
void CollectLines(const std::vector<LNRTElement>& blocks, std::vector<std::string>& lines) {
  for (const LNRTElement& block : blocks) {
    switch (block.Type) {
      case LNRTTYPE_PARAGRAPH: {
        std::string line;
        AppendRunText(line, block.Children);
        lines.push_back(std::move(line));
        break;
      }
      case LNRTTYPE_SECTION:
        // The title comes before the body's lines, so a section titled "A" holding one paragraph
        // "b" gives the lines "A", "b".
        lines.push_back(block.Text);
        CollectLines(block.Children, lines);
        break;
      case LNRTTYPE_TABLE:
        for (const LNRTElement& row : block.Children)
          for (const LNRTElement& cell : row.Children) {
            // Remembering the count lets an empty cell be noticed: cells "x", empty, "y" give the
            // lines "x", "", "y", which join as "x\r\n\r\ny".
            size_t before = lines.size();
            CollectLines(cell.Children, lines);
            // An empty cell still takes its place between its neighbours.
            if (lines.size() == before) lines.emplace_back();
          }
        break;
      default:
        break;  // pictures, attachment icons, document links and rules have no text
    }
  }
}

// Pre-order, each element before its children, which is the order LNRTCursor walks in. The
// pointers stay valid only while the element vectors are unchanged.
void Flatten(const std::vector<LNRTElement>& elements, std::vector<const LNRTElement*>& out) {
  for (const LNRTElement& e : elements) {
    out.push_back(&e);
    Flatten(e.Children, out);
  }
}

const std::vector<LNRTElement>& NoElements() {
  // Static, so the reference returned for a null item outlives the call.
  static const std::vector<LNRTElement> empty;
  return empty;
}

}  // namespace

std::string RichTextPlainText(const std::vector<LNRTElement>& blocks) {
  std::vector<std::string> lines;
  CollectLines(blocks, lines);
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The separator goes only between lines, so there is no trailing CR LF; one paragraph gives no
    // separator and no blocks give "".
    if (i) out += "\r\n";
    out += lines[i];
  }
  return out;
}

}  // namespace ln

const std::vector<LNRTElement>& LNRichText::GetElements() const {
  if (IsNull()) return ln::NoElements();
  return Data()->Elements();
}

LNString LNRichText::GetText() const { return LNString(ln::RichTextPlainText(GetElements())); }

LNSTATUS LNRichText::GetCursor(LNRTCursor* cursor) const {
  if (!cursor) return LNERR_NULL_OBJECT;
  // Data() is passed as the owner, so the pointers the cursor keeps stay alive even if this
  // LNRichText goes away.
  cursor->Reset(Data(), &GetElements());
  return LNNOERROR;
}

void LNRTCursor::Reset(std::shared_ptr<const void> owner,
                       const std::vector<LNRTElement>* elements) {
  owner_ = std::move(owner);
  order_.clear();
  // With null elements the order stays empty and every move returns LNWARN_NOT_FOUND.
  if (elements) ln::Flatten(*elements, order_);
  position_ = 0;
  placed_ = false;
}

LNSTATUS LNRTCursor::Seek(size_t from, LNRTTYPE type, LNDocumentLink* link) {
  for (size_t i = from; i < order_.size(); ++i) {
    if (type != LNRTTYPE_ANY && order_[i]->Type != type) continue;
    position_ = i;
    placed_ = true;
    if (link)
      *link =
          order_[i]->Type == LNRTTYPE_DOCUMENT_LINK ? LNDocumentLink(*order_[i]) : LNDocumentLink();
    return LNNOERROR;
  }
  // Past the end, position_ equals the size, so GetElement gives null while placed_ is true. A
  // further GotoNext starts beyond the end and finds nothing again.
  position_ = order_.size();
  placed_ = true;
  if (link) *link = LNDocumentLink();
  return LNWARN_NOT_FOUND;
}

LNSTATUS LNRTCursor::GotoFirst(LNRTTYPE type) { return Seek(0, type, nullptr); }

LNSTATUS LNRTCursor::GotoNext(LNRTTYPE type) {
  // Before any move placed_ is false, so GotoNext acts as GotoFirst; after a move it starts one
  // past the current element.
  return Seek(placed_ ? position_ + 1 : 0, type, nullptr);
}

LNSTATUS LNRTCursor::GotoFirst(LNRTTYPE type, LNDocumentLink* link) { return Seek(0, type, link); }

LNSTATUS LNRTCursor::GotoNext(LNRTTYPE type, LNDocumentLink* link) {
  return Seek(placed_ ? position_ + 1 : 0, type, link);
}

const LNRTElement* LNRTCursor::GetElement() const {
  return placed_ && position_ < order_.size() ? order_[position_] : nullptr;
}
