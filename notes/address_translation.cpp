#include "notes/address_translation.h"

#include <vector>

#include "notes/csv_address_map.h"
#include "notes/placeholder_address.h"
#include "notes/token.h"
#include "sys/utf16.h"

namespace notes {
namespace {

constexpr std::string_view kListDelimiter = ";";
constexpr std::string_view kCommonNameTag = "CN=";

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The common name, or the name itself when it has none.
std::string CommonNameOrName(std::string_view name) {
  std::string common = CommonName(name);
  return common.empty() ? std::string(name) : common;
}

// An Internet piece that still holds a Notes name is shown by its common name.
std::string InternetPiece(const std::string& piece) {
  return Contains(piece, kCommonNameTag) ? CommonNameOrName(piece) : piece;
}

// Builds a list: every piece is followed by ";", and the trailing run of
// ";" goes at the end.
class ListBuilder {
 public:
  void Append(std::string_view piece) {
    text_ += piece;
    text_ += ';';
  }
  std::string Finish() {
    size_t last = text_.find_last_not_of(';');
    text_.erase(last == std::string::npos ? 0 : last + 1);
    return std::move(text_);
  }

 private:
  std::string text_;
};

// The first character of a UTF-8 text (one byte when it is not UTF-8).
std::string_view FirstCharacter(std::string_view text) {
  if (text.empty()) return {};
  size_t len = sys::Utf8SequenceLength(text, 0);
  return text.substr(0, len ? len : 1);
}

std::string WithoutBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ') out.push_back(c);
  return out;
}

// The address translation makes for one Notes name.
std::string TranslateName(std::string_view name, const app::ConversionSettings& settings) {
  if (settings.UseSmtpPattern == 1) {
    std::string common = CommonName(name);
    return common.empty() ? std::string(name) : SmtpFromName(common, settings);
  }
  std::string key_name = CommonNameOrName(name);
  // An empty name (an empty header) is never looked up, so a map line with
  // an empty name cannot put an address into a header that has none.
  if (key_name.empty()) return key_name;
  auto found = settings.CsvAddressMap.find(CsvAddressMapKey(key_name));
  return found != settings.CsvAddressMap.end() ? found->second : key_name;
}

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The pieces of a ";" list, each trimmed, empty ones dropped.
std::vector<std::string> ListPieces(std::string_view text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = Trimmed(text.substr(start, end - start));
    if (!piece.empty()) pieces.emplace_back(piece);
    start = end + 1;
  }
  return pieces;
}

bool LooksLikeAddress(std::string_view text) {
  const size_t at = text.find('@');
  return at != std::string_view::npos && at > 0 && at + 1 < text.size() &&
         text.find_first_of(" \t/<>\"") == std::string_view::npos;
}

// A display name without the quotes a mail header may have put round it.
std::string Unquoted(std::string_view name) {
  name = Trimmed(name);
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
    name = name.substr(1, name.size() - 2);
  return std::string(Trimmed(name));
}

// What one piece of either list says: "Name <addr>", "addr", a Notes name
// ("CN=Ann Lee/O=Corp", "Ann Lee/Corp") or a plain name.
MailAddress ParsePiece(std::string_view piece) {
  MailAddress parsed;
  piece = Trimmed(piece);
  if (piece.empty() || piece == ".") return parsed;
  const size_t open = piece.rfind('<');
  const size_t close = piece.rfind('>');
  if (open != std::string_view::npos && close != std::string_view::npos && open < close &&
      LooksLikeAddress(Trimmed(piece.substr(open + 1, close - open - 1)))) {
    parsed.Address = Trimmed(piece.substr(open + 1, close - open - 1));
    parsed.DisplayName = Unquoted(piece.substr(0, open));
    return parsed;
  }
  if (LooksLikeAddress(piece)) {
    parsed.Address = piece;
    return parsed;
  }
  std::string common = CommonName(piece);
  if (common.empty()) common = std::string(piece.substr(0, piece.find('/')));
  // A Notes name may carry its routing domain: "Ann Lee/Corp@CorpDomain".
  if (piece.find('/') != std::string_view::npos ||
      piece.find(kCommonNameTag) != std::string_view::npos)
    common = common.substr(0, common.find('@'));
  parsed.DisplayName = Unquoted(common);
  return parsed;
}

// One entry from a Notes name and its Internet piece ("." or empty when
// it has none).
MailAddress PairedEntry(std::string_view name, std::string_view internet,
                        const app::ConversionSettings& settings) {
  MailAddress from_name = ParsePiece(name);
  MailAddress from_internet = ParsePiece(internet);
  MailAddress entry;
  entry.DisplayName =
      !from_name.DisplayName.empty() ? from_name.DisplayName : from_internet.DisplayName;
  entry.Address = from_internet.Address;
  if (entry.Address.empty() && settings.TranslateAddresses == 1 && from_name.Address.empty()) {
    std::string translated = TranslateName(name, settings);
    if (LooksLikeAddress(translated)) entry.Address = std::move(translated);
  }
  if (entry.Address.empty()) entry.Address = from_name.Address;
  if (entry.Address.empty() && !entry.DisplayName.empty()) {
    // A hierarchical name gives its organisation as the domain; a flat
    // one is made from the name as shown.
    const bool hierarchical =
        name.find('/') != std::string_view::npos || Contains(name, kCommonNameTag);
    entry.Address = PlaceholderAddress(hierarchical ? name : std::string_view(entry.DisplayName));
    entry.Placeholder = !entry.Address.empty();
  }
  if (entry.DisplayName == entry.Address) entry.DisplayName.clear();
  return entry;
}

void AddEntry(MailAddressList& list, MailAddress entry) {
  if (!entry.DisplayName.empty() || !entry.Address.empty()) list.push_back(std::move(entry));
}

}  // namespace

std::string CommonName(std::string_view name) {
  size_t tag = name.find(kCommonNameTag);
  if (tag == std::string_view::npos) return {};
  std::string_view rest = name.substr(tag + kCommonNameTag.size());
  return std::string(rest.substr(0, rest.find('/')));
}

std::string SmtpFromName(std::string_view common_name, std::int32_t pattern_index,
                         std::string_view domain) {
  std::string first;
  std::string last;
  size_t blank = common_name.rfind(' ');
  if (blank != std::string_view::npos) {
    first = WithoutBlanks(common_name.substr(0, blank));
    last = WithoutBlanks(common_name.substr(blank + 1));
  } else {
    first = common_name;
    last = "SMTP";
  }
  std::string fi(FirstCharacter(first));
  std::string li(FirstCharacter(last));
  std::string at_domain = "@" + std::string(domain);
  switch (pattern_index) {
    case 0:
      return first + at_domain;
    case 1:
      return last + at_domain;
    case 2:
      return first + "." + last + at_domain;
    case 3:
      return last + "." + first + at_domain;
    case 4:
      return fi + "." + last + at_domain;
    case 5:
      return last + "." + fi + at_domain;
    case 6:
      return first + "." + li + at_domain;
    case 7:
      return li + "." + first + at_domain;
    default:
      return std::string(common_name);
  }
}

std::string SmtpFromName(std::string_view common_name, const app::ConversionSettings& settings) {
  return SmtpFromName(common_name, settings.SmtpPatternIndex, settings.SmtpDomain);
}

std::string ResolveAddressList(std::string_view internet_text, std::string_view notes_text) {
  if (!internet_text.empty() && internet_text != "." && !Contains(internet_text, kListDelimiter) &&
      !Contains(internet_text, kCommonNameTag))
    return std::string(internet_text);

  std::vector<std::string> internet = TokenPieces(internet_text, kListDelimiter);
  std::vector<std::string> names = TokenPieces(notes_text, kListDelimiter);
  if (internet.empty() && names.empty()) return CommonNameOrName(notes_text);

  ListBuilder list;
  if (internet.size() == names.size()) {
    for (size_t i = 0; i < internet.size(); ++i)
      list.Append(internet[i] == "." ? CommonNameOrName(names[i]) : InternetPiece(internet[i]));
  } else if (internet.empty()) {
    // Every Notes name is kept, not only the first one of the list.
    for (const std::string& name : names) list.Append(CommonNameOrName(name));
  } else {
    // The lists do not line up, so a "." cannot be matched to its name.
    for (const std::string& piece : internet)
      if (piece != ".") list.Append(InternetPiece(piece));
  }
  return list.Finish();
}

std::string TranslateAddressList(std::string_view internet_text, std::string_view notes_text,
                                 const app::ConversionSettings& settings) {
  if (!internet_text.empty() && internet_text != "." && !Contains(internet_text, kListDelimiter))
    return std::string(internet_text);

  std::vector<std::string> internet = TokenPieces(internet_text, kListDelimiter);
  std::vector<std::string> names = TokenPieces(notes_text, kListDelimiter);
  if (internet.empty() && names.empty()) return TranslateName(notes_text, settings);

  ListBuilder list;
  if (internet.size() == names.size()) {
    for (size_t i = 0; i < internet.size(); ++i)
      list.Append(internet[i] == "." ? TranslateName(names[i], settings) : internet[i]);
  } else if (internet.empty()) {
    for (const std::string& name : names) list.Append(TranslateName(name, settings));
  } else {
    for (const std::string& piece : internet)
      if (piece != ".") list.Append(piece);
  }
  return list.Finish();
}

MailAddressList ConvertAddressEntries(std::string_view internet_text, std::string_view notes_text,
                                      const app::ConversionSettings& settings) {
  const std::vector<std::string> internet = ListPieces(internet_text);
  const std::vector<std::string> names = ListPieces(notes_text);
  MailAddressList list;
  if (internet.size() == names.size()) {
    for (size_t i = 0; i < names.size(); ++i)
      AddEntry(list, PairedEntry(names[i], internet[i], settings));
  } else if (internet.empty()) {
    for (const std::string& name : names) AddEntry(list, PairedEntry(name, {}, settings));
  } else {
    // The lists do not line up, so a name cannot be matched to its address.
    for (const std::string& piece : internet) AddEntry(list, PairedEntry({}, piece, settings));
  }
  return list;
}

std::string ConvertAddressList(std::string_view internet_text, std::string_view notes_text,
                               const app::ConversionSettings& settings) {
  if (settings.TranslateAddresses == 1)
    return TranslateAddressList(internet_text, notes_text, settings);
  return ResolveAddressList(internet_text, notes_text);
}

}  // namespace notes
