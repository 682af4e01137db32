#include "notes/rich_text_html.h"

#include <algorithm>
#include <array>
#include <exception>

#include "sys/digits.h"
#include "sys/utf16.h"

namespace notes {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// Lines of the HTML stay short, so the text fits the line limit of an
// 8-bit mail body (RFC 5322 section 2.1.1): a blank in text becomes a line
// break once a line is this long ...
constexpr size_t kWrapColumn = 76;
// ... and a word that runs on past this column is broken inside a <wbr>
// tag, which adds no visible space.
constexpr size_t kHardWrapColumn = 900;

constexpr const char* kAllowedSchemes[] = {"http", "https", "mailto", "ftp",
                                           "news", "notes", "tel"};

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Appends the escaped form of one character (the bytes of a valid UTF-8
// sequence); control characters other than tab are dropped.
void AppendEscapedCharacter(std::string& out, std::string_view ch) {
  if (ch.size() == 1) {
    switch (ch[0]) {
      case '&':
        out += "&amp;";
        return;
      case '<':
        out += "&lt;";
        return;
      case '>':
        out += "&gt;";
        return;
      case '"':
        out += "&quot;";
        return;
      case '\'':
        out += "&#39;";
        return;
      case '\t':
        out += '\t';
        return;
      default:
        if (static_cast<unsigned char>(ch[0]) < 0x20 || ch[0] == 0x7F) return;
        out += ch;
        return;
    }
  }
  out += ch;
}

// Whether an ASCII byte stands for itself in HTML text: a visible
// character other than the ones escaped (a blank may become a line break).
constexpr bool IsPlainAsciiByRule(unsigned char c) {
  return c > 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
}

// The same answer looked up, for the loop over every character of a text.
constexpr auto kPlainAscii = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = IsPlainAsciiByRule(static_cast<unsigned char>(c));
  return table;
}();

bool IsPlainAscii(unsigned char c) { return kPlainAscii[c]; }

// The length of the run at `pos` of plain ASCII characters and valid UTF-8
// sequences, which HTML text takes unchanged.
size_t PlainRunLength(std::string_view text, size_t pos) {
  const size_t start = pos;
  while (pos < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {
      if (!IsPlainAscii(c)) break;
      ++pos;
      continue;
    }
    const size_t len = sys::Utf8SequenceLength(text, pos);
    if (len == 0) break;
    pos += len;
  }
  return pos - start;
}

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The HTML text being built, with the column of its current line.
class HtmlOutput {
 public:
  // Markup written as it is.
  void Raw(std::string_view markup) {
    html_ += markup;
    size_t nl = markup.rfind('\n');
    column_ = nl == std::string_view::npos ? column_ + markup.size() : markup.size() - nl - 1;
  }
  void NewLine() { Raw(kCrLf); }

  // A run of characters that need no escaping (see PlainRunLength). A
  // character that starts past the hard-wrap column gets a <wbr> break
  // before it, as in Text.
  void PlainRun(std::string_view run) {
    while (!run.empty()) {
      if (column_ >= kHardWrapColumn) Raw("<wbr\r\n>");
      size_t take = std::min(run.size(), kHardWrapColumn - column_);
      while (take < run.size() && IsUtf8Continuation(run[take])) ++take;
      html_.append(run.data(), take);
      column_ += take;
      run.remove_prefix(take);
    }
  }

  // Document text: escaped; line breaks in it become <br>, and long lines
  // are broken where that does not change what is shown. Runs of characters
  // that need no escaping are appended whole.
  void Text(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
      // Words of plain ASCII and the blanks between them, while the line is
      // short of the wrap column, go in unchanged as one piece: what the
      // steps below would do for each of them.
      const size_t blank_run = ShortLineRunLength(text, pos);
      if (blank_run > 0) {
        html_.append(text.data() + pos, blank_run);
        column_ += blank_run;
        pos += blank_run;
        continue;
      }
      const size_t run = PlainRunLength(text, pos);
      if (run > 0) {
        PlainRun(text.substr(pos, run));
        pos += run;
        continue;
      }
      char c = text[pos];
      if (c == ' ' && column_ < kWrapColumn) {
        html_ += ' ';
        ++column_;
        ++pos;
        continue;
      }
      size_t len = sys::Utf8SequenceLength(text, pos);
      if (len == 0) {
        Raw("\xEF\xBF\xBD");  // U+FFFD for a byte that is not UTF-8
        ++pos;
        continue;
      }
      if (c == '\r' || c == '\n') {
        if (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
        Raw("<br>\r\n");
      } else if (c == ' ' && column_ >= kWrapColumn) {
        NewLine();
      } else {
        if (column_ >= kHardWrapColumn) Raw("<wbr\r\n>");
        const size_t before = html_.size();
        AppendEscapedCharacter(html_, text.substr(pos, len));
        column_ += html_.size() - before;
      }
      pos += len;
    }
  }

  // Document text inside an attribute value: escaped, never broken.
  void Attribute(std::string_view text) {
    std::string piece;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t len = sys::Utf8SequenceLength(text, pos);
      if (len == 0) {
        piece += "\xEF\xBF\xBD";
        ++pos;
        continue;
      }
      AppendEscapedCharacter(piece, text.substr(pos, len));
      pos += len;
    }
    Raw(piece);
  }

  std::string Take() { return std::move(html_); }

 private:
  // The length of the run at `pos` of plain ASCII characters and blanks,
  // each starting before the wrap column.
  size_t ShortLineRunLength(std::string_view text, size_t pos) const {
    if (column_ >= kWrapColumn) return 0;
    const size_t end = std::min(text.size(), pos + (kWrapColumn - column_));
    size_t at = pos;
    while (at < end && (text[at] == ' ' || IsPlainAscii(static_cast<unsigned char>(text[at]))))
      ++at;
    return at - pos;
  }

  std::string html_;
  size_t column_ = 0;
};

// A font name as it may stand inside a quoted CSS string: letters (also
// non-ASCII ones), digits, blanks, "-", "_" and "." only.
std::string SafeFontName(std::string_view font) {
  std::string safe;
  std::string clean = sys::SanitizeUtf8(font);
  for (char c : clean) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80 || IsAsciiAlpha(c) || IsAsciiDigit(c) || c == ' ' || c == '-' || c == '_' ||
        c == '.')
      safe.push_back(c);
  }
  return safe;
}

std::string RunStyle(const LNRTElement& run) {
  std::string style;
  if (run.Color >= 0) {
    style += "color:#";
    sys::AppendHex(style, static_cast<unsigned>(run.Color & 0xFFFFFF), 6);
    style += ';';
  }
  if (run.PointSize > 0) {
    style += "font-size:";
    sys::AppendDecimal(style, static_cast<unsigned>(run.PointSize));
    style += "pt;";
  }
  std::string font = SafeFontName(run.Font);
  if (!font.empty()) style += "font-family:'" + font + "';";
  return style;
}

const char* AlignName(uint8_t align) {
  switch (align) {
    case LNRTALIGN_CENTER:
      return "center";
    case LNRTALIGN_RIGHT:
      return "right";
    case LNRTALIGN_JUSTIFY:
      return "justify";
    default:
      return nullptr;
  }
}

const char* MediaTypeOf(const std::string& format) {
  if (format == "gif") return "image/gif";
  if (format == "png") return "image/png";
  if (format == "jpeg") return "image/jpeg";
  return nullptr;
}

const char* ExtensionOf(const std::string& format) {
  if (format == "gif") return ".gif";
  if (format == "png") return ".png";
  return ".jpg";
}

std::string Hex8(uint32_t value) {
  std::string text;
  sys::AppendHex(text, value, 8);
  return text;
}

// The notes:// address of a document link: replica ID, view UNID ("0" for
// none) and document UNID, each as hexadecimal digits.
std::string NotesLinkAddress(const LNRTElement& link) {
  std::string address =
      "notes:///" + Hex8(link.LinkedReplica.First) + Hex8(link.LinkedReplica.Second) + "/";
  address += link.LinkedView.IsNull() ? "0" : link.LinkedView.GetText();
  address += "/" + link.LinkedDocument.GetText();
  return address;
}

class Renderer {
 public:
  Renderer(NOTEID note_id, HtmlImageMode mode) : note_id_(note_id), mode_(mode) {}

  RichTextHtml Render(const std::vector<LNRTElement>& blocks) {
    out_.Raw(
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
        "charset=UTF-8\"></head>\r\n");
    out_.Raw("<body>\r\n");
    Blocks(blocks);
    out_.Raw("</body></html>\r\n");
    RichTextHtml result;
    result.Html = out_.Take();
    result.Images = std::move(images_);
    return result;
  }

 private:
  void Blocks(const std::vector<LNRTElement>& blocks) {
    for (const LNRTElement& block : blocks) Block(block);
  }

  void Block(const LNRTElement& block) {
    switch (block.Type) {
      case LNRTTYPE_PARAGRAPH:
        Paragraph(block);
        break;
      case LNRTTYPE_TABLE:
        Table(block);
        break;
      case LNRTTYPE_SECTION:
        Section(block);
        break;
      case LNRTTYPE_GRAPHIC:
        Picture(block);
        break;
      case LNRTTYPE_ATTACHMENT:
        out_.Raw("<div class=\"attachment\">&#128206; ");
        out_.Text(block.Text);
        out_.Raw("</div>\r\n");
        break;
      case LNRTTYPE_DOCUMENT_LINK:
        out_.Raw("<div><a href=\"");
        out_.Attribute(NotesLinkAddress(block));
        out_.Raw("\">");
        out_.Text(block.Text.empty() ? std::string_view("Document link")
                                     : std::string_view(block.Text));
        out_.Raw("</a></div>\r\n");
        break;
      case LNRTTYPE_HORIZONTAL_RULE:
        out_.Raw("<hr>\r\n");
        break;
      // Runs and links outside a paragraph still show their text.
      case LNRTTYPE_STYLED_TEXT:
      case LNRTTYPE_URL_LINK:
        out_.Raw("<div>");
        Run(block);
        out_.Raw("</div>\r\n");
        break;
      default:
        break;  // rows and cells only appear inside their table
    }
  }

  void Paragraph(const LNRTElement& paragraph) {
    const char* align = AlignName(paragraph.Align);
    if (align) {
      out_.Raw("<div style=\"text-align:");
      out_.Raw(align);
      out_.Raw("\">");
    } else {
      out_.Raw("<div>");
    }
    bool shown = false;
    for (const LNRTElement& run : paragraph.Children) shown |= Run(run);
    // An empty paragraph is an empty line, as in the document.
    if (!shown) out_.Raw("<br>");
    out_.Raw("</div>\r\n");
  }

  // Writes one run or URL link; returns whether it showed any text.
  bool Run(const LNRTElement& run) {
    if (run.Type == LNRTTYPE_URL_LINK) {
      std::string address = SafeLinkAddress(run.Url);
      if (!address.empty()) {
        out_.Raw("<a href=\"");
        out_.Attribute(address);
        out_.Raw("\">");
      }
      bool shown = false;
      for (const LNRTElement& child : run.Children) shown |= Run(child);
      if (!shown && !run.Url.empty()) {
        out_.Text(run.Url);
        shown = true;
      }
      if (!address.empty()) out_.Raw("</a>");
      return shown;
    }
    if (run.Type != LNRTTYPE_STYLED_TEXT || run.Text.empty()) return false;
    std::string style = RunStyle(run);
    if (!style.empty()) {
      out_.Raw("<span style=\"");
      out_.Attribute(style);
      out_.Raw("\">");
    }
    if (run.Style & LNRTSTYLE_BOLD) out_.Raw("<b>");
    if (run.Style & LNRTSTYLE_ITALIC) out_.Raw("<i>");
    if (run.Style & LNRTSTYLE_UNDERLINE) out_.Raw("<u>");
    if (run.Style & LNRTSTYLE_STRIKE) out_.Raw("<s>");
    out_.Text(run.Text);
    if (run.Style & LNRTSTYLE_STRIKE) out_.Raw("</s>");
    if (run.Style & LNRTSTYLE_UNDERLINE) out_.Raw("</u>");
    if (run.Style & LNRTSTYLE_ITALIC) out_.Raw("</i>");
    if (run.Style & LNRTSTYLE_BOLD) out_.Raw("</b>");
    if (!style.empty()) out_.Raw("</span>");
    return true;
  }

  void Table(const LNRTElement& table) {
    out_.Raw("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">\r\n");
    for (const LNRTElement& row : table.Children) {
      if (row.Type != LNRTTYPE_TABLE_ROW) continue;
      out_.Raw("<tr>\r\n");
      for (const LNRTElement& cell : row.Children) {
        if (cell.Type != LNRTTYPE_TABLE_CELL) continue;
        out_.Raw("<td valign=\"top\">\r\n");
        Blocks(cell.Children);
        out_.Raw("</td>\r\n");
      }
      out_.Raw("</tr>\r\n");
    }
    out_.Raw("</table>\r\n");
  }

  // A section is shown expanded: its title in bold, then its blocks.
  void Section(const LNRTElement& section) {
    out_.Raw("<div class=\"section\">\r\n");
    if (!section.Text.empty()) {
      out_.Raw("<div><b>");
      out_.Text(section.Text);
      out_.Raw("</b></div>\r\n");
    }
    Blocks(section.Children);
    out_.Raw("</div>\r\n");
  }

  void Picture(const LNRTElement& picture) {
    const char* media_type = MediaTypeOf(picture.Format);
    if (mode_ == HtmlImageMode::kOmit || !media_type || picture.Data.empty()) return;
    HtmlImage image;
    std::string number = std::to_string(images_.size() + 1);
    image.ContentId = "image" + number + "." + Hex8(note_id_) + "@pellitrane";
    image.MediaType = media_type;
    image.FileName = "image" + number + ExtensionOf(picture.Format);
    image.Data = picture.Data;
    out_.Raw("<div><img src=\"cid:");
    out_.Attribute(image.ContentId);
    out_.Raw("\" alt=\"");
    out_.Attribute(image.FileName);
    out_.Raw("\"></div>\r\n");
    images_.push_back(std::move(image));
  }

  NOTEID note_id_;
  HtmlImageMode mode_;
  HtmlOutput out_;
  std::vector<HtmlImage> images_;
};

}  // namespace

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t len = sys::Utf8SequenceLength(text, pos);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++pos;
      continue;
    }
    char c = text[pos];
    if (c == '\r' || c == '\n')
      out += c;
    else
      AppendEscapedCharacter(out, text.substr(pos, len));
    pos += len;
  }
  return out;
}

std::string SafeLinkAddress(std::string_view url) {
  std::string address;
  for (char c : url) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) address.push_back(c);
  }
  size_t first = address.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  address = address.substr(first, address.find_last_not_of(' ') - first + 1);

  // A scheme is the run of letters, digits, "+", "-" and "." before the
  // first ":", starting with a letter; anything else is a relative address.
  size_t colon = address.find(':');
  if (colon == std::string::npos || colon == 0 || !IsAsciiAlpha(address[0])) return address;
  std::string scheme;
  for (size_t i = 0; i < colon; ++i) {
    char c = address[i];
    if (!IsAsciiAlpha(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.') return address;
    scheme.push_back(LowerAscii(c));
  }
  for (const char* allowed : kAllowedSchemes)
    if (scheme == allowed) return address;
  return {};
}

RichTextHtml RenderRichTextElementsAsHtml(const std::vector<LNRTElement>& blocks, NOTEID note_id,
                                          HtmlImageMode images) {
  return Renderer(note_id, images).Render(blocks);
}

RichTextHtml RenderRichTextAsHtml(DBHANDLE database, NOTEHANDLE note, NOTEID note_id,
                                  HtmlImageMode images, std::string_view item_name) {
  if (!database || !note) return {};
  try {
    LNNote handle(note);
    LNItem item;
    if (handle.GetItem(LNString(item_name), &item) != LNNOERROR ||
        item.GetType() != LNITEMTYPE_RICHTEXT)
      return {};
    LNRichText rich_text(item);
    return RenderRichTextElementsAsHtml(rich_text.GetElements(), note_id, images);
  } catch (const LNError& error) {
    // A store whose bytes fail their checks is the reader's error: the
    // document is not written as if its body were empty.
    if (IsStoreDamage(error.GetStatus())) throw;
    return {};
  } catch (const std::exception&) {
    // An item whose records do not decode, or memory exhaustion: no HTML,
    // as for any failure.
    return {};
  }
}

}  // namespace notes
