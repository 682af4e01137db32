// The raw items of a document whose layout is known, read into what the
// converter reads: RFC 822 text items (0x0502) into text and time items,
// the MIME part items (0x19) of a mail kept as MIME into one MIME message
// item, raw rich text (1) into rich text. Whatever stays raw is said in a
// note: by document where it held a header field or the body, and by item
// name and type, counted in documents, for the rest.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dxl/mime_rebuild.h"
#include "dxl/raw_rich_text.h"
#include "ln/store_assembler.h"

namespace dxl {

class RawItemDecoding {
 public:
  // Receives a note's text and the line it is about.
  using NoteSink = std::function<void(const std::string& text, long line)>;
  // The document's attached file of that name, if it has one.
  using Files = std::function<std::optional<MimeRebuildInput::AttachedFile>(std::string_view name)>;

  explicit RawItemDecoding(NoteSink note) : note_(std::move(note)) {}

  // A new document starts.
  void BeginDocument();

  // A raw item (its type and value as the DXL gave them) read at `line`,
  // appended to `items`: an RFC 822 item as text (a date as time) at once,
  // MIME parts and raw rich text as they are until the document ends.
  void Add(ln::AssembledItem item, std::vector<ln::AssembledItem>& items, long line);

  // The document ends; `who` names it in notes ("document 0A1B...").
  // Replaces the MIME part items by the message they make and the raw
  // rich-text items of one name by their rich text, where they can be
  // read, and notes what stays raw.
  void FinishDocument(std::vector<ln::AssembledItem>& items, const std::string& who,
                      const Files& files);

 private:
  struct RichText {
    std::vector<size_t> Indexes;  // of the item's pieces in the document
    RawRichText Decoder;
    bool Readable = true;
    long Line = 0;
  };
  struct Problem {
    std::string Text;
    long Line = 0;
  };

  void AddRfc822(ln::AssembledItem& item, long line);
  void FinishMime(std::vector<ln::AssembledItem>& items, std::vector<bool>& drop,
                  const std::string& who, const Files& files);
  void FinishRichText(std::vector<ln::AssembledItem>& items, std::vector<bool>& drop,
                      const std::string& who);

  NoteSink note_;
  std::vector<std::string> header_lines_;
  std::vector<size_t> mime_parts_;
  long mime_line_ = 0;
  std::map<std::string, RichText> rich_texts_;  // by lower-case item name
  std::map<size_t, long> raw_;                  // items added raw, not (yet) read: their lines
  std::vector<Problem> problems_;
};

}  // namespace dxl
