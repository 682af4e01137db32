#include "dxl/dxl_values.h"

#include <cctype>
#include <string>

#include "ln/ln_rich_text.h"

namespace dxl {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

std::optional<LNUniversalID> ParseUnid(std::string_view raw) {
  std::string_view text = Trim(raw);
  if (text.size() != 32) return std::nullopt;
  LNUniversalID id;
  if (!ln::ParseUniversalId(text, &id)) return std::nullopt;
  return id;
}

std::optional<LNReplicaID> ParseReplicaId(std::string_view raw) {
  std::string_view text = Trim(raw);
  std::string digits;
  for (char c : text)
    if (c != ':') digits.push_back(c);
  LNReplicaID id;
  if (digits.size() != 16 || !ln::ParseHex32(std::string_view(digits).substr(0, 8), &id.First) ||
      !ln::ParseHex32(std::string_view(digits).substr(8, 8), &id.Second))
    return std::nullopt;
  return id;
}

uint32_t ParseNoteId(std::string_view raw) {
  uint32_t id = 0;
  return ln::ParseHex32(Trim(raw), &id) ? id : 0;
}

std::optional<uint16_t> ParseTypeWord(std::string_view raw) {
  std::string_view text = Trim(raw);
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  uint32_t v = 0;
  if (!ln::ParseHex32(text, &v) || v > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(v);
}

bool IsTrue(std::string_view text) { return Trim(text) == "true"; }

int32_t ParseColor(std::string_view raw) {
  std::string_view text = Trim(raw);
  uint32_t rgb = 0;
  if (text.size() == 7 && text[0] == '#' && ln::ParseHex32(text.substr(1), &rgb))
    return static_cast<int32_t>(rgb);
  static const struct {
    const char* name;
    int32_t rgb;
  } kNames[] = {
      {"black", 0x000000}, {"white", 0xFFFFFF},   {"red", 0xFF0000},    {"lime", 0x00FF00},
      {"blue", 0x0000FF},  {"fuchsia", 0xFF00FF}, {"yellow", 0xFFFF00}, {"aqua", 0x00FFFF},
      {"navy", 0x000080},  {"purple", 0x800080},  {"maroon", 0x800000}, {"green", 0x008000},
      {"olive", 0x808000}, {"teal", 0x008080},    {"gray", 0x808080},   {"silver", 0xC0C0C0},
  };
  for (const auto& color : kNames)
    if (EqualsIgnoringCase(text, color.name)) return color.rgb;
  return -1;
}

uint8_t ParseAlign(std::string_view raw) {
  std::string_view text = Trim(raw);
  if (text == "center") return LNRTALIGN_CENTER;
  if (text == "right") return LNRTALIGN_RIGHT;
  if (text == "full" || text == "justify") return LNRTALIGN_JUSTIFY;
  return LNRTALIGN_LEFT;
}

uint16_t ParsePointSize(std::string_view raw) {
  std::string_view text = Trim(raw);
  unsigned value = 0;
  size_t i = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 10000; ++i)
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  if (i == 0 || value > 0xFFFF) return 0;
  std::string_view rest = text.substr(i);
  // A fraction ("10.5pt") is rounded down.
  if (!rest.empty() && rest[0] == '.') {
    size_t j = 1;
    while (j < rest.size() && std::isdigit(static_cast<unsigned char>(rest[j]))) ++j;
    rest.remove_prefix(j);
  }
  if (!rest.empty() && rest != "pt") return 0;
  return static_cast<uint16_t>(value);
}

}  // namespace dxl
