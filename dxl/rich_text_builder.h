// Turns the elements inside a DXL <richtext> into the store's rich-text
// model (ln/ln_rich_text.h): paragraphs with their alignment and list
// marks, styled runs, line breaks, URL links, tables, sections, pictures
// (gif, jpeg, png), document links, attachment icons and rules. What the
// model cannot hold is imported as what it can be (its text, a placeholder)
// and noted; formulas (<code>: hide-when, computed titles) are left out
// with a note.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dxl/import_notes.h"
#include "dxl/xml_stream.h"
#include "ln/ln_rich_text.h"
#include "mime/mime_code_base64.h"

namespace dxl {

// Container elements (tables, rows, cells, sections, paragraphs, links) may
// nest this deep; the store's readers take 64 levels of records.
constexpr size_t kMaxRichTextDepth = 56;

class RichTextBuilder {
 public:
  RichTextBuilder(const XmlStream& stream, ImportNotes& notes) : stream_(stream), notes_(notes) {
    model_.reserve(8);
    blocks_.reserve(16);
  }

  // The events between <richtext> and </richtext>.
  void Start(std::string_view name, const XmlAttributes& attributes);
  void End(std::string_view name);
  void Text(std::string_view text);

  // The blocks, once </richtext> is reached (one builder per item).
  std::vector<LNRTElement> Finish();
  // The document links met, for the note's $Links item.
  const std::vector<LNRTElement>& Links() const { return links_; }

 private:
  // What a start tag of rich text does, one per element name (the table in
  // rich_text_builder.cpp); false when the element cannot be that here,
  // and is then kept as its text. `quiet`: inside a section title or a
  // link, where only the text is wanted.
  using StartHandler = bool (RichTextBuilder::*)(std::string_view name,
                                                 const XmlAttributes& attributes, bool quiet);
  bool StartCode(std::string_view name, const XmlAttributes& attributes, bool quiet);
  bool StartParagraph(std::string_view name, const XmlAttributes& attributes, bool quiet);
  bool StartParagraphDefinition(std::string_view name, const XmlAttributes& attributes, bool quiet);
  bool StartRun(std::string_view name, const XmlAttributes& attributes, bool quiet);
  bool StartFont(std::string_view name, const XmlAttributes& attributes, bool quiet);
  bool StartBreak(std::string_view name, const XmlAttributes& attributes, bool quiet);
  bool StartUrlLink(std::string_view name, const XmlAttributes& attributes, bool quiet);
  bool StartTable(std::string_view name, const XmlAttributes& attributes, bool quiet);
  bool StartTablePart(std::string_view name, const XmlAttributes& attributes, bool quiet);
  bool StartSection(std::string_view name, const XmlAttributes& attributes, bool quiet);
  bool StartSectionTitle(std::string_view name, const XmlAttributes& attributes, bool quiet);
  bool StartPicture(std::string_view name, const XmlAttributes& attributes, bool quiet);
  bool StartLink(std::string_view name, const XmlAttributes& attributes, bool quiet);
  bool StartAttachmentIcon(std::string_view name, const XmlAttributes& attributes, bool quiet);
  bool StartRule(std::string_view name, const XmlAttributes& attributes, bool quiet);
  bool StartLayoutOnly(std::string_view name, const XmlAttributes& attributes, bool quiet);
  // The handler of a start tag of that name; null for one unknown here.
  static StartHandler HandlerFor(std::string_view name);

  enum class Role {
    kParagraph,
    kRun,
    kFont,
    kBreak,
    kUrlLink,
    kTable,
    kRow,
    kCell,
    kSection,
    kSectionTitle,
    kPicture,
    kImageData,
    kLink,
    kBlockDone,
    kIgnored,
    kTransparent,
    kPardef,
  };
  struct Style {
    uint32_t Bits = 0;
    int32_t Color = -1;
    uint16_t Size = 0;
    std::string Font;
  };
  struct ParagraphDefinition {
    uint8_t Align = LNRTALIGN_LEFT;
    std::string List;
  };

  std::vector<LNRTElement>& Container();
  bool InBlockContainer() const;
  void CloseInline(bool keep_empty);
  void Pop();
  void Push(LNRTElement element);
  void AddBlock(LNRTElement element);
  LNRTElement& InlineTarget();
  void AppendText(std::string_view text);
  void OpenParagraph(std::string_view definition);
  // A table or section where blocks may stand; elsewhere the element is
  // noted and kept as its text. Always true (the element is taken).
  bool OpenBlockContainer(LNRTTYPE type, Role role, std::string_view element);
  void Note(const std::string& text);
  void Ignore(Role role);

  const XmlStream& stream_;
  ImportNotes& notes_;
  std::vector<LNRTElement> blocks_;
  std::vector<LNRTElement> model_;  // open containers, outermost first
  std::vector<Role> roles_;         // one per open XML element
  std::vector<Style> styles_{Style{}};
  std::map<std::string, ParagraphDefinition, std::less<>> definitions_;
  std::vector<LNRTElement> links_;
  int ignored_depth_ = 0;
  // A paragraph split by a picture or link continues with this alignment.
  uint8_t resume_align_ = LNRTALIGN_LEFT;
  // List numbering of consecutive list paragraphs.
  std::string list_definition_;
  int list_number_ = 0;
  // Section titles, pictures and document links being read.
  bool in_title_ = false;
  LNRTElement picture_;
  std::string placeholder_;
  mime::Base64Stream base64_;
  bool in_link_ = false;
  LNRTElement link_;
  std::string link_text_;
};

}  // namespace dxl
