/*
 * Builds the rich-text model from DXL rich text fed to Start, Text and End in document order;
 * Finish returns the top-level blocks. model_ is a stack of open elements: Push opens one, and Pop
 * moves the top into the children of the one below, or into blocks_. Each Start pushes one role
 * onto roles_ and each End pops one, so End knows what its tag opened; ignored_depth_ counts tags
 * inside a skipped element. Section titles and links collect only their text, through in_title_
 * and in_link_.
 */
#include "dxl/rich_text_builder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>

#include "dxl/dxl_values.h"

namespace dxl {
namespace {

// Room made for the runs of a paragraph at its first run: most paragraphs
// hold a few, and growing one by one moves every run each time.
constexpr size_t kRunsPerParagraph = 4;

// Paragraphs and URL links are the only elements that take text runs directly; all others are
// blocks.
bool IsInline(const LNRTElement& e) {
  return e.Type == LNRTTYPE_PARAGRAPH || e.Type == LNRTTYPE_URL_LINK;
}

bool IsBlank(std::string_view text) {
  // The cast keeps bytes above 0x7F from reaching isspace as negative values.
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  return true;
}

// The text of a list mark: bullets for the bullet kinds, numbers otherwise.
std::string ListMark(const std::string& kind, int number) {
  if (kind == "bullet" || kind == "square" || kind == "circle" || kind == "check" ||
      kind == "uncheck")
    return "\u2022 ";
  // Letters only reach Z: with alphaupper, number 3 gives "C. " and number 27 falls back to "27.
  // ".
  if (kind == "alphaupper" && number <= 26)
    return std::string(1, static_cast<char>('A' + number - 1)) + ". ";
  if (kind == "alphalower" && number <= 26)
    return std::string(1, static_cast<char>('a' + number - 1)) + ". ";
  return std::to_string(number) + ". ";
}

}  // namespace

void RichTextBuilder::Note(const std::string& text) {
  // Each note carries the file and line the stream is at when it is made.
  notes_.Add(text, stream_.File(), stream_.Line());
}

std::vector<LNRTElement>& RichTextBuilder::Container() {
  // The children of the innermost open element, or blocks_ when none is open.
  return model_.empty() ? blocks_ : model_.back().Children;
}

bool RichTextBuilder::InBlockContainer() const {
  // Blocks may only stand at the top level, in a table cell or in a section; a table or a row
  // holds only rows or cells.
  return model_.empty() || model_.back().Type == LNRTTYPE_TABLE_CELL ||
         model_.back().Type == LNRTTYPE_SECTION;
}

void RichTextBuilder::Push(LNRTElement element) {
  // Checked before the push: with kMaxRichTextDepth elements already open, one more calls
  // stream_.Fail.
  if (model_.size() >= kMaxRichTextDepth)
    stream_.Fail("rich text nests deeper than " + std::to_string(kMaxRichTextDepth) + " levels");
  model_.push_back(std::move(element));
}

void RichTextBuilder::Pop() {
  // The element leaves the stack before Container() is asked, so it lands in its parent rather
  // than in itself.
  LNRTElement element = std::move(model_.back());
  model_.pop_back();
  Container().push_back(std::move(element));
}

void RichTextBuilder::CloseInline(bool keep_empty) {
  // Closes the whole inline chain on top, a URL link first and then the paragraph around it.
  while (!model_.empty() && IsInline(model_.back())) {
    LNRTElement& top = model_.back();
    if (top.Type == LNRTTYPE_URL_LINK) {
      // A link with no text of its own shows its URL.
      if (top.Children.empty()) {
        LNRTElement shown;
        shown.Type = LNRTTYPE_STYLED_TEXT;
        shown.Text = top.Url;
        top.Children.push_back(std::move(shown));
      }
      Pop();
    } else if (top.Children.empty() && !keep_empty) {
      model_.pop_back();
    } else {
      Pop();
    }
  }
}

void RichTextBuilder::AddBlock(LNRTElement element) {
  // A block never goes inside a paragraph: any open paragraph or link is closed first, and the
  // block follows it.
  CloseInline(false);
  if (!InBlockContainer()) {
    Note("rich-text content outside table cells was left out");
    return;
  }
  Container().push_back(std::move(element));
}

LNRTElement& RichTextBuilder::InlineTarget() {
  // Text goes into the open paragraph or link; otherwise a new paragraph takes the alignment of
  // the last paragraph definition used, so text after a block inside one <par> keeps that
  // alignment.
  if (!model_.empty() && IsInline(model_.back())) return model_.back();
  LNRTElement paragraph;
  paragraph.Type = LNRTTYPE_PARAGRAPH;
  paragraph.Align = resume_align_;
  Push(std::move(paragraph));
  return model_.back();
}

void RichTextBuilder::AppendText(std::string_view text) {
  // Outside block containers, text is taken only into an inline element already open; whitespace
  // there is dropped without a note.
  if (!InBlockContainer() && (model_.empty() || !IsInline(model_.back()))) {
    if (!IsBlank(text)) Note("rich-text content outside table cells was left out");
    return;
  }
  LNRTElement& target = InlineTarget();
  const Style& style = styles_.back();
  if (!target.Children.empty()) {
    LNRTElement& last = target.Children.back();
    // A run with the same style, colour, size and font as the last one is merged: "Hello" then "
    // world" in one style give the single run "Hello world".
    if (last.Type == LNRTTYPE_STYLED_TEXT && last.Style == style.Bits &&
        last.Color == style.Color && last.PointSize == style.Size && last.Font == style.Font) {
      last.Text.append(text);
      return;
    }
  }
  // Built in place: an element is large, and a paragraph holds few runs.
  if (target.Children.empty()) target.Children.reserve(kRunsPerParagraph);
  LNRTElement& run = target.Children.emplace_back();
  run.Type = LNRTTYPE_STYLED_TEXT;
  run.Text.assign(text);
  run.Style = style.Bits;
  run.Color = style.Color;
  run.PointSize = style.Size;
  run.Font = style.Font;
}

void RichTextBuilder::OpenParagraph(std::string_view definition) {
  CloseInline(false);
  // An unknown or missing definition id gives the default definition.
  static const ParagraphDefinition kNone;
  const auto found = definitions_.find(definition);
  const ParagraphDefinition& d = found != definitions_.end() ? found->second : kNone;
  resume_align_ = d.Align;
  if (!InBlockContainer()) {
    Note("rich-text content outside table cells was left out");
    return;
  }
  LNRTElement paragraph;
  paragraph.Type = LNRTTYPE_PARAGRAPH;
  paragraph.Align = d.Align;
  if (!d.List.empty()) {
    // Consecutive list paragraphs of one definition count up and any other definition restarts:
    // three <par def='3'> of a numbered list give "1. ", "2. ", "3. ", and a paragraph without a
    // list clears the count. A paragraph left out above does not touch it.
    list_number_ = list_definition_ == definition ? list_number_ + 1 : 1;
    list_definition_.assign(definition);
    LNRTElement mark;
    mark.Type = LNRTTYPE_STYLED_TEXT;
    mark.Text = ListMark(d.List, list_number_);
    paragraph.Children.push_back(std::move(mark));
  } else {
    list_definition_.clear();
  }
  Push(std::move(paragraph));
}

void RichTextBuilder::Ignore(Role role) {
  roles_.push_back(role);
  ignored_depth_ = 1;
}

bool RichTextBuilder::StartCode(std::string_view, const XmlAttributes&, bool) {
  // A formula (hide-when, computed title or value) is not content: its
  // source text is never shown.
  Note("a formula (<code>) in rich text was left out");
  Ignore(Role::kIgnored);
  return true;
}

bool RichTextBuilder::StartParagraph(std::string_view, const XmlAttributes& a, bool quiet) {
  // A <par> inside a section title or link adds nothing but its text.
  if (quiet) return false;
  OpenParagraph(a.Get("def"));
  roles_.push_back(Role::kParagraph);
  return true;
}

bool RichTextBuilder::StartParagraphDefinition(std::string_view, const XmlAttributes& a, bool) {
  ParagraphDefinition d;
  d.Align = ParseAlign(a.Get("align"));
  d.List.assign(a.Get("list"));
  // A later definition with the same id replaces the earlier one; the element's children are
  // skipped.
  definitions_[std::string(a.Get("id"))] = d;
  Ignore(Role::kPardef);
  return true;
}

bool RichTextBuilder::StartRun(std::string_view, const XmlAttributes&, bool) {
  // A run starts with a copy of the style around it, which its <font> elements then change.
  styles_.push_back(styles_.back());
  roles_.push_back(Role::kRun);
  return true;
}

bool RichTextBuilder::StartFont(std::string_view, const XmlAttributes& a, bool) {
  // Only a style pushed by a run is changed; the bottom entry stays as it is.
  if (styles_.size() > 1) {
    Style& s = styles_.back();
    std::string_view style = a.Get("style");
    size_t at = 0;
    // Words are split at single spaces and unknown ones ignored: "bold italic" sets both bits, and
    // an empty word from two spaces matches nothing.
    while (at < style.size()) {
      size_t end = style.find(' ', at);
      if (end == std::string_view::npos) end = style.size();
      std::string_view word = style.substr(at, end - at);
      if (word == "bold")
        s.Bits |= LNRTSTYLE_BOLD;
      else if (word == "italic")
        s.Bits |= LNRTSTYLE_ITALIC;
      else if (word == "underline")
        s.Bits |= LNRTSTYLE_UNDERLINE;
      else if (word == "strikethrough")
        s.Bits |= LNRTSTYLE_STRIKE;
      at = end + 1;
    }
    if (a.Has("color")) s.Color = ParseColor(a.Get("color"));
    if (a.Has("size")) s.Size = ParsePointSize(a.Get("size"));
    if (a.Has("name")) s.Font.assign(a.Get("name"));
  }
  roles_.push_back(Role::kFont);
  return true;
}

bool RichTextBuilder::StartBreak(std::string_view, const XmlAttributes&, bool) {
  // In a section title or link a break becomes a space, since only their plain text is kept;
  // elsewhere it is a line break in the run.
  if (in_title_)
    model_.back().Text.push_back(' ');
  else if (in_link_)
    link_text_.push_back(' ');
  else
    AppendText("\n");
  roles_.push_back(Role::kBreak);
  return true;
}

bool RichTextBuilder::StartUrlLink(std::string_view, const XmlAttributes& a, bool quiet) {
  // Refused, and so kept as its text, inside a title or link, directly inside another URL link, or
  // where neither text nor blocks may go.
  if (quiet || (!model_.empty() && model_.back().Type == LNRTTYPE_URL_LINK) ||
      !(InBlockContainer() || (!model_.empty() && IsInline(model_.back()))))
    return false;
  // Makes sure a paragraph is open, so the link sits inside it.
  InlineTarget();
  LNRTElement link;
  link.Type = LNRTTYPE_URL_LINK;
  link.Url.assign(a.Get("href"));
  Push(std::move(link));
  roles_.push_back(Role::kUrlLink);
  return true;
}

bool RichTextBuilder::OpenBlockContainer(LNRTTYPE type, Role role, std::string_view element) {
  CloseInline(false);
  if (!InBlockContainer()) {
    // Its children are still read and flow into the element around it.
    Note("a <" + std::string(element) + "> outside table cells was kept as its text");
    roles_.push_back(Role::kTransparent);
    return true;
  }
  LNRTElement container;
  container.Type = type;
  Push(std::move(container));
  roles_.push_back(role);
  return true;
}

bool RichTextBuilder::StartTable(std::string_view name, const XmlAttributes&, bool quiet) {
  return !quiet && OpenBlockContainer(LNRTTYPE_TABLE, Role::kTable, name);
}

bool RichTextBuilder::StartTablePart(std::string_view name, const XmlAttributes&, bool quiet) {
  if (quiet) return false;
  CloseInline(false);
  const bool row = name == "tablerow";
  // A row must sit directly in a table and a cell directly in a row.
  if (model_.empty() || model_.back().Type != (row ? LNRTTYPE_TABLE : LNRTTYPE_TABLE_ROW)) {
    Note("a <" + std::string(name) + "> outside its table was kept as its text");
    roles_.push_back(Role::kTransparent);
    return true;
  }
  LNRTElement part;
  part.Type = row ? LNRTTYPE_TABLE_ROW : LNRTTYPE_TABLE_CELL;
  Push(std::move(part));
  roles_.push_back(row ? Role::kRow : Role::kCell);
  return true;
}

bool RichTextBuilder::StartSection(std::string_view name, const XmlAttributes&, bool quiet) {
  return !quiet && OpenBlockContainer(LNRTTYPE_SECTION, Role::kSection, name);
}

bool RichTextBuilder::StartSectionTitle(std::string_view, const XmlAttributes&, bool quiet) {
  if (quiet || model_.empty() || model_.back().Type != LNRTTYPE_SECTION) return false;
  // Until the end tag, text and breaks go into the section's own Text; no element is pushed
  // meanwhile, as every handler refuses or skips while quiet, so the section stays on top.
  in_title_ = true;
  roles_.push_back(Role::kSectionTitle);
  return true;
}

bool RichTextBuilder::StartPicture(std::string_view, const XmlAttributes&, bool quiet) {
  // Inside a section title or link only the text is wanted.
  if (quiet) {
    // Inside a title or link the whole picture is skipped.
    Ignore(Role::kIgnored);
    return true;
  }
  // Reset here, since an earlier picture may have left data, a format or a placeholder name.
  picture_ = LNRTElement();
  picture_.Type = LNRTTYPE_GRAPHIC;
  placeholder_.clear();
  roles_.push_back(Role::kPicture);
  return true;
}

bool RichTextBuilder::StartLink(std::string_view name, const XmlAttributes& a, bool quiet) {
  if (quiet) return false;
  link_ = LNRTElement();
  link_.Type = LNRTTYPE_DOCUMENT_LINK;
  link_text_.clear();
  // The database, view and document are each taken only when they parse; a bad one leaves that
  // field as freshly reset.
  if (auto replica = ParseReplicaId(a.Get("database"))) link_.LinkedReplica = *replica;
  if (auto view = ParseUnid(a.Get("view"))) link_.LinkedView = *view;
  if (auto document = ParseUnid(a.Get("document")))
    link_.LinkedDocument = *document;
  else if (name == "doclink")
    Note("a <doclink> without a valid document UNID links to no document");
  // The description is the shown text; an empty one is replaced at the end tag by the text read
  // inside the link.
  link_.Text.assign(a.Get("description"));
  in_link_ = true;
  roles_.push_back(Role::kLink);
  return true;
}

bool RichTextBuilder::StartAttachmentIcon(std::string_view, const XmlAttributes& a, bool quiet) {
  if (quiet) return false;
  LNRTElement icon;
  icon.Type = LNRTTYPE_ATTACHMENT;
  icon.Text.assign(a.Has("name") ? a.Get("name") : a.Get("displayname"));
  // The icon is added at once, and Ignore skips whatever the element holds.
  AddBlock(std::move(icon));
  Ignore(Role::kBlockDone);
  return true;
}

bool RichTextBuilder::StartRule(std::string_view, const XmlAttributes&, bool quiet) {
  if (quiet) return false;
  LNRTElement rule;
  rule.Type = LNRTTYPE_HORIZONTAL_RULE;
  AddBlock(std::move(rule));
  Ignore(Role::kBlockDone);
  return true;
}

bool RichTextBuilder::StartLayoutOnly(std::string_view, const XmlAttributes&, bool) {
  Ignore(Role::kIgnored);
  return true;
}

RichTextBuilder::StartHandler RichTextBuilder::HandlerFor(std::string_view name) {
  struct Entry {
    std::string_view Name;
    StartHandler Handler;
  };
  // The elements of rich text with a meaning of their own; layout-only ones
  // have nothing to show.
  static constexpr Entry kStartHandlers[] = {
      {"attachmentref", &RichTextBuilder::StartAttachmentIcon},
      {"background", &RichTextBuilder::StartLayoutOnly},
      {"border", &RichTextBuilder::StartLayoutOnly},
      {"break", &RichTextBuilder::StartBreak},
      {"cellbackground", &RichTextBuilder::StartLayoutOnly},
      {"code", &RichTextBuilder::StartCode},
      {"databaselink", &RichTextBuilder::StartLink},
      {"doclink", &RichTextBuilder::StartLink},
      {"font", &RichTextBuilder::StartFont},
      {"horizrule", &RichTextBuilder::StartRule},
      {"par", &RichTextBuilder::StartParagraph},
      {"pardef", &RichTextBuilder::StartParagraphDefinition},
      {"parstyle", &RichTextBuilder::StartLayoutOnly},
      {"picture", &RichTextBuilder::StartPicture},
      {"run", &RichTextBuilder::StartRun},
      {"section", &RichTextBuilder::StartSection},
      {"sectiontitle", &RichTextBuilder::StartSectionTitle},
      {"table", &RichTextBuilder::StartTable},
      {"tablecell", &RichTextBuilder::StartTablePart},
      {"tablecolumn", &RichTextBuilder::StartLayoutOnly},
      {"tablerow", &RichTextBuilder::StartTablePart},
      {"tabstop", &RichTextBuilder::StartLayoutOnly},
      {"urllink", &RichTextBuilder::StartUrlLink},
      {"viewlink", &RichTextBuilder::StartLink},
  };
  // Every start tag of rich text is looked up: by a hash of its length and
  // its first and last letters, which no two names above share.
  constexpr size_t kSlots = 64;
  // For example "par" gives (3*6 + 112*14 + 114*15) % 64 = 3296 % 64 = 32.
  constexpr auto slot_of = [](std::string_view n) {
    return (n.size() * 6 + static_cast<unsigned char>(n.front()) * 14 +
            static_cast<unsigned char>(n.back()) * 15) %
           kSlots;
  };
  // Built at compile time; a name landing in a taken slot would overwrite it, which the count
  // below catches.
  static constexpr auto kSlotTable = [&] {
    std::array<int, kSlots> slots{};
    slots.fill(-1);
    for (size_t i = 0; i < std::size(kStartHandlers); ++i)
      slots[slot_of(kStartHandlers[i].Name)] = static_cast<int>(i);
    return slots;
  }();
  static_assert(
      std::ranges::count_if(kSlotTable, [](int i) { return i >= 0; }) == std::size(kStartHandlers),
      "two element names share a slot");
  // front() and back() need at least one character.
  if (name.empty()) return nullptr;
  const int at = kSlotTable[slot_of(name)];
  // The name is compared too, because a name not in the table can hash to a taken slot.
  return at >= 0 && kStartHandlers[at].Name == name ? kStartHandlers[at].Handler : nullptr;
}

void RichTextBuilder::Start(std::string_view name, const XmlAttributes& a) {
  // Inside a skipped element every nested tag only deepens the count, so End can tell when the
  // skipped element itself closes.
  if (ignored_depth_ > 0) {
    ++ignored_depth_;
    roles_.push_back(Role::kIgnored);
    return;
  }
  const Role parent = roles_.empty() ? Role::kTransparent : roles_.back();
  // Only the image data matters in a picture: gif, jpeg or png becomes its data, a caption is
  // skipped, and any other child is remembered as the placeholder name and skipped, the last one
  // winning.
  if (parent == Role::kPicture) {
    if (name == "gif" || name == "jpeg" || name == "png") {
      picture_.Format.assign(name);
      base64_.Reset();
      roles_.push_back(Role::kImageData);
    } else if (name == "caption") {
      Ignore(Role::kIgnored);
    } else {
      placeholder_.assign(name);
      Ignore(Role::kIgnored);
    }
    return;
  }
  if (parent == Role::kImageData) {
    Ignore(Role::kIgnored);
    return;
  }
  const bool quiet = in_title_ || in_link_;  // only their text is wanted
  if (StartHandler handler = HandlerFor(name); handler && (this->*handler)(name, a, quiet)) return;
  // Unknown here: its text is kept.
  if (!quiet) Note("a <" + std::string(name) + "> in rich text was kept as its text");
  roles_.push_back(Role::kTransparent);
}

void RichTextBuilder::End(std::string_view) {
  Role role = roles_.back();
  roles_.pop_back();
  // Tags closing inside a skipped element, and the skipped element itself, which brings the count
  // back to 0, do nothing more.
  if (ignored_depth_ > 0) {
    --ignored_depth_;
    return;
  }
  switch (role) {
    case Role::kParagraph:
      CloseInline(true);
      break;
    case Role::kRun:
      // The bottom style is never popped, matching StartFont, which only changes styles above it.
      if (styles_.size() > 1) styles_.pop_back();
      break;
    case Role::kUrlLink:
      // Only the link is closed; the paragraph around it stays open, so text after the link
      // continues it.
      if (!model_.empty() && model_.back().Type == LNRTTYPE_URL_LINK) {
        if (model_.back().Children.empty()) {
          LNRTElement shown;
          shown.Type = LNRTTYPE_STYLED_TEXT;
          shown.Text = model_.back().Url;
          model_.back().Children.push_back(std::move(shown));
        }
        Pop();
      }
      break;
    case Role::kTable:
    case Role::kRow:
    case Role::kCell:
    case Role::kSection: {
      CloseInline(false);
      LNRTTYPE type = role == Role::kTable  ? LNRTTYPE_TABLE
                      : role == Role::kRow  ? LNRTTYPE_TABLE_ROW
                      : role == Role::kCell ? LNRTTYPE_TABLE_CELL
                                            : LNRTTYPE_SECTION;
      // Popped only when the top is of the kind this tag opened.
      if (!model_.empty() && model_.back().Type == type) Pop();
      break;
    }
    case Role::kSectionTitle:
      in_title_ = false;
      break;
    case Role::kImageData:
      if (!base64_.Complete())
        stream_.Fail("the picture data ends in the middle of a base64 group");
      break;
    case Role::kPicture:
      // Data with a format becomes a graphic block, a picture of another kind shows as the text
      // [picture], and anything else is left out.
      if (!picture_.Data.empty() && !picture_.Format.empty()) {
        AddBlock(std::move(picture_));
      } else if (!placeholder_.empty()) {
        AppendText("[picture]");
        Note("a <" + placeholder_ + "> picture became the text [picture]");
      } else {
        Note("a <picture> without gif, jpeg or png data was left out");
      }
      picture_ = LNRTElement();
      break;
    case Role::kLink:
      in_link_ = false;
      if (link_.Text.empty()) link_.Text = link_text_;
      // A copy goes to links_ before the element moves into the model.
      links_.push_back(link_);
      AddBlock(std::move(link_));
      break;
    default:
      break;
  }
}

void RichTextBuilder::Text(std::string_view text) {
  if (ignored_depth_ > 0) return;
  // Picture data arrives as base64 text: each piece is decoded and appended to the picture's
  // bytes, and the end tag checks that no group is left half read.
  if (!roles_.empty() && roles_.back() == Role::kImageData) {
    if (!base64_.Decode(text, picture_.Data)) stream_.Fail("the picture data is not base64");
    return;
  }
  if (!roles_.empty() && roles_.back() == Role::kPicture) return;  // blanks between its parts
  if (in_title_) {
    model_.back().Text.append(text);
    return;
  }
  if (in_link_) {
    link_text_.append(text);
    return;
  }
  bool open = !model_.empty() && IsInline(model_.back());
  // Whitespace with no paragraph open lies between blocks and opens none.
  if (!open && IsBlank(text)) return;  // layout between blocks
  AppendText(text);
}

std::vector<LNRTElement> RichTextBuilder::Finish() {
  // Empty paragraphs still open are kept as at a </par>, and every open element is then folded
  // into its parent.
  CloseInline(true);
  while (!model_.empty()) Pop();
  return std::move(blocks_);
}

}  // namespace dxl
