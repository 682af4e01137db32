#include "notes/address_translation.h"

#include <vector>

#include "notes/csv_address_map.h"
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
    case 0: return first + at_domain;
    case 1: return last + at_domain;
    case 2: return first + "." + last + at_domain;
    case 3: return last + "." + first + at_domain;
    case 4: return fi + "." + last + at_domain;
    case 5: return last + "." + fi + at_domain;
    case 6: return first + "." + li + at_domain;
    case 7: return li + "." + first + at_domain;
    default: return std::string(common_name);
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

std::string ConvertAddressList(std::string_view internet_text, std::string_view notes_text,
                               const app::ConversionSettings& settings) {
  if (settings.TranslateAddresses == 1)
    return TranslateAddressList(internet_text, notes_text, settings);
  return ResolveAddressList(internet_text, notes_text);
}

}  // namespace notes
