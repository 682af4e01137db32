/*
 * Decodes the raw items of one DXL document. Call BeginDocument first, then Add for each item in
 * order, then FinishDocument. Add turns RFC 822 items into text or time items, collects the
 * indexes of MIME part and composite data items, and records every item that is still raw together
 * with its source line. FinishDocument reports problems, rebuilds the MIME message into the first
 * part item, turns each rich text group into its first item, notes what stays raw, and finally
 * removes the dropped items. Indexes are positions in the items vector, so items must not be
 * reordered between the two calls.
 */
#include "dxl/raw_item_decoding.h"

#include <algorithm>
#include <cctype>

#include "dxl/header_text.h"
#include "dxl/mime_part_item.h"
#include "dxl/mime_rebuild.h"
#include "dxl/rfc822_item.h"
#include "ln/ln_item.h"
#include "ln/nsf_format.h"
#include "sys/digits.h"

namespace dxl {
namespace {

// Lowercases ASCII bytes; rich text pieces are grouped by their lowercased name.
std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string TypeText(uint16_t type) {
  std::string text = "0x";
  sys::AppendHex(text, type, 4);
  return text;
}

// The addresses of an address field, split at the commas that separate
// them (not those inside quotes, comments or angle brackets), each decoded
// on its own: a display name may hold a comma once decoded.
std::vector<std::string> AddressTexts(std::string_view body) {
  std::vector<std::string> texts;
  size_t begin = 0;
  int parens = 0;
  bool quoted = false, angle = false;
  // Decodes the text from begin up to end, skips an empty piece such as one after a trailing
  // comma, and moves begin past the comma.
  auto take = [&](size_t end) {
    std::string text = DecodeHeaderBody(body.substr(begin, end - begin));
    if (!text.empty()) texts.push_back(std::move(text));
    begin = end + 1;
  };
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (quoted) {
      // A backslash inside quotes skips the next character, so an escaped quote does not end the
      // quoted string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '(') {
      ++parens;
    } else if (c == ')' && parens > 0) {
      --parens;
    } else if (c == '<' && !parens) {
      angle = true;
    } else if (c == '>' && !parens) {
      angle = false;
    } else if (c == ',' && !parens && !angle) {
      take(i);
    }
  }
  // Takes the last address, the one after the final comma.
  take(body.size());
  return texts;
}

bool HoldsHeaderOrBody(std::string_view name) {
  // Names are compared lowercased, so "Subject" and "SUBJECT" both count.
  static constexpr std::string_view kNames[] = {"subject", "from", "sendto", "body"};
  const std::string lower = Lower(name);
  return std::find(std::begin(kNames), std::end(kNames), lower) != std::end(kNames);
}

constexpr const char* kMimeHint =
    "; export the documents again with MIME as DXL (the exporter's MIMEOption set to 0, "
    "MIMEOPTION_DXL) to "
    "import such mails with their MIME";

}  // namespace

void RawItemDecoding::BeginDocument() {
  header_lines_.clear();
  mime_parts_.clear();
  mime_line_ = 0;
  rich_texts_.clear();
  raw_.clear();
  problems_.clear();
}

void RawItemDecoding::Add(ln::AssembledItem item, std::vector<ln::AssembledItem>& items,
                          long line) {
  // The item's position once it is pushed at the end; raw_ and the group lists are keyed by it.
  const size_t index = items.size();
  switch (item.Type) {
    case kItemTypeRfc822Text:
      AddRfc822(item, line);
      // AddRfc822 changes the type on success, so only an item that failed to parse stays raw.
      if (item.Type == kItemTypeRfc822Text) raw_.emplace(index, line);
      break;
    case kItemTypeMimePart:
      // The first MIME part's line is used for every note about the message.
      if (mime_parts_.empty()) mime_line_ = line;
      mime_parts_.push_back(index);
      raw_.emplace(index, line);
      break;
    case kItemTypeCompositeData: {
      // Items whose names differ only by case are pieces of one rich text and are fed to a single
      // decoder in order.
      RichText& rich = rich_texts_[Lower(item.Name)];
      if (rich.Indexes.empty()) rich.Line = line;
      rich.Indexes.push_back(index);
      // Once one piece fails, no later pieces are fed, and the whole group stays raw.
      if (rich.Readable && !rich.Decoder.Feed(item.Value)) rich.Readable = false;
      raw_.emplace(index, line);
      break;
    }
    default:
      raw_.emplace(index, line);
      break;
  }
  items.push_back(std::move(item));
}

void RawItemDecoding::AddRfc822(ln::AssembledItem& item, long line) {
  // On failure the item keeps its type, and no header line is added, so a rebuilt message lacks
  // that field.
  std::optional<Rfc822Item> field = ParseRfc822Item(item.Value);
  if (!field) {
    problems_.push_back({"its RFC 822 item " + item.Name +
                             " does not hold the lengths it declares; it was kept raw",
                         line});
    return;
  }
  std::string header_line;
  header_line.reserve(field->Name.size() + field->Delimiter.size() + field->Body.size() + 2);
  header_line.append(field->Name).append(field->Delimiter).append(field->Body);
  // A body without a line end gets CR LF, so every collected line ends in a line break, as
  // RebuildMimeMessage expects.
  if (header_line.empty() || header_line.back() != '\n') header_line += "\r\n";
  header_lines_.push_back(std::move(header_line));

  // A parsed date replaces the item with a time item and returns; an unparsed date falls through
  // and becomes text.
  if (field->NativeKind == kRfc822NativeDate) {
    // The native date is the platform's binary form; the header's text
    // says the same.
    if (std::optional<LNDatetime> date = ParseMailDate(DecodeHeaderBody(field->Body))) {
      item.Type = LNITEMTYPE_TIME;
      item.Value = ln::format::EncodeTime(*date);
      return;
    }
    problems_.push_back({"its RFC 822 item " + item.Name + " is not a date (\"" +
                             DecodeHeaderBody(field->Body) + "\"); it was kept as text",
                         line});
  }
  // An address field becomes a text list with one entry per address; any other field becomes a
  // one-entry list.
  std::vector<std::string> texts;
  if (field->NativeKind == kRfc822NativeAddress)
    texts = AddressTexts(field->Body);
  else
    texts.push_back(DecodeHeaderBody(field->Body));
  item.Type = LNITEMTYPE_TEXT;
  item.Value = ln::format::EncodeTextList(texts);
}

void RawItemDecoding::FinishMime(std::vector<ln::AssembledItem>& items, std::vector<bool>& drop,
                                 const std::string& who, const Files& files) {
  // With no MIME part items, this does nothing.
  if (mime_parts_.empty()) return;
  // A document exported with its <mime> as well has its message already.
  for (const ln::AssembledItem& item : items)
    if (item.Type == LNITEMTYPE_MIME_MESSAGE) {
      // The part items are neither reported as raw nor dropped; they stay in items unchanged.
      for (size_t index : mime_parts_) raw_.erase(index);
      return;
    }
  MimeRebuildInput input;
  input.HeaderLines = header_lines_;
  input.Files = files;
  for (size_t index : mime_parts_) {
    std::optional<MimePartItem> part = ParseMimePartItem(items[index].Value);
    // A single malformed part abandons the rebuild, and all the parts stay raw and are reported
    // later.
    if (!part) {
      note_(who +
                ": a MIME part item does not hold the lengths it declares, so its MIME part items "
                "were kept "
                "raw and its body was not imported" +
                kMimeHint,
            mime_line_);
      return;
    }
    input.Parts.push_back(*part);
  }
  MimeRebuild rebuilt = RebuildMimeMessage(input);
  // An empty Message means the rebuild failed, and Problem says why.
  if (rebuilt.Message.empty()) {
    note_(who + ": its MIME part items were kept raw and its body was not imported, since " +
              rebuilt.Problem + kMimeHint,
          mime_line_);
    return;
  }
  for (const MimeRebuild::LeftAttached& file : rebuilt.FilesLeftAttached)
    note_(who + ": the MIME part of the file " + file.Name + " " + file.Why +
              ", so the file stays an attachment beside the message",
          mime_line_);
  // The message takes the first part item's place and the other parts are dropped, so one MIME
  // message item remains.
  ln::AssembledItem& first = items[mime_parts_.front()];
  first.Type = LNITEMTYPE_MIME_MESSAGE;
  first.Value = std::move(rebuilt.Message);
  for (size_t index : mime_parts_) raw_.erase(index);
  for (size_t i = 1; i < mime_parts_.size(); ++i) drop[mime_parts_[i]] = true;
}

void RawItemDecoding::FinishRichText(std::vector<ln::AssembledItem>& items, std::vector<bool>& drop,
                                     const std::string& who) {
  for (auto& [name, rich] : rich_texts_) {
    // Indexes is never empty, because an entry exists only once Add has pushed an index into it.
    ln::AssembledItem& first = items[rich.Indexes.front()];
    if (!rich.Readable) {
      note_(who + ": its raw rich text item " + first.Name +
                " is not a well-formed run of records; it was kept raw",
            rich.Line);
      continue;
    }
    // The skipped count is read before Finish.
    const size_t skipped = rich.Decoder.SkippedRecords();
    first.Type = LNITEMTYPE_RICHTEXT;
    // The first item holds the whole decoded rich text, and the later pieces are dropped.
    first.Value = ln::format::EncodeRichText(rich.Decoder.Finish());
    for (size_t index : rich.Indexes) raw_.erase(index);
    for (size_t i = 1; i < rich.Indexes.size(); ++i) drop[rich.Indexes[i]] = true;
    if (skipped)
      note_(who + ": " + std::to_string(skipped) + " records of its raw rich text item " +
                first.Name +
                " (tables, pictures, links and other parts that are not text) were left out",
            rich.Line);
  }
}

void RawItemDecoding::FinishDocument(std::vector<ln::AssembledItem>& items, const std::string& who,
                                     const Files& files) {
  // Problems from AddRfc822 are reported even when nothing stayed raw.
  for (const Problem& problem : problems_) note_(who + ": " + problem.Text, problem.Line);
  // An empty raw_ also means there are no MIME parts or rich text pieces, so nothing is dropped.
  if (raw_.empty()) return;
  std::vector<bool> drop(items.size(), false);
  FinishMime(items, drop, who, files);
  FinishRichText(items, drop, who);

  // What stays raw: by document where it carries a header field or the
  // body, by name and type (counted in documents) for everything.
  std::set<std::pair<std::string, uint16_t>> kinds;
  std::string fields;
  long fields_line = 0;
  for (const auto& [index, line] : raw_) {
    const ln::AssembledItem& item = items[index];
    if (drop[index]) continue;
    // Each name and type pair is reported once per document, at the line of its first item.
    if (kinds.emplace(item.Name, item.Type).second)
      note_("raw items kept as they were, not read by the converter: " + item.Name + " (type " +
                TypeText(item.Type) + ")",
            line);
    // Every listed name is followed by " (type", so the find keeps a header or body name to one
    // listing per document even when it has several types.
    if (HoldsHeaderOrBody(item.Name) && fields.find(item.Name + " ") == std::string::npos) {
      if (!fields.empty())
        fields += ", ";
      else
        fields_line = line;
      fields += item.Name + " (type " + TypeText(item.Type) + ")";
    }
  }
  if (!fields.empty())
    note_(who + ": its " + fields + " stayed raw, so the converter cannot write it and warns",
          fields_line);

  // Compacts items in place, keeping their order; the stored indexes are stale afterwards, until
  // the next BeginDocument.
  size_t kept = 0;
  for (size_t i = 0; i < items.size(); ++i)
    if (!drop[i]) {
      if (kept != i) items[kept] = std::move(items[i]);
      ++kept;
    }
  items.resize(kept);
}

}  // namespace dxl
