/*
 * Builds the Save Internet Header text by walking a note's items in order. Each item gets its
 * name, and a value only when it passes the flag and size test; the value is rendered according to
 * the item's type, and every name and value is forced onto one line.
 */
#include "mail/item_dump.h"

#include <cstdio>

#include "sys/utf16.h"

namespace mail {
namespace {

constexpr LNITEMFLAGS kDumpedFlagsA = 4;
constexpr LNITEMFLAGS kDumpedFlagsB = 8;

// The text on one line: control characters become blanks.
std::string OneLine(std::string_view text) {
  // Sanitizing first keeps multi-byte UTF-8 intact; afterwards only single bytes below 0x20 and
  // DEL are blanked, and bytes of 0x80 and above pass through unchanged.
  std::string line = sys::SanitizeUtf8(text);
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return line;
}

std::string NumberText(double value) {
  char text[32];
  // Fifteen significant digits drop binary noise, so 0.1 prints as "0.1" rather than
  // 0.10000000000000001.
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

std::string ValueText(const LNItem& item) {
  switch (item.GetType()) {
    case LNITEMTYPE_TIME:
    case LNITEMTYPE_TIME_LIST:
      return LNDatetimes(item).GetText(",").str();
    case LNITEMTYPE_TEXT:
      return LNText(item).GetText(";").str();
    case LNITEMTYPE_NUMBER: {
      LNNumbers numbers(item);
      std::string text;
      for (LNINT i = 0; i < numbers.GetCount(); ++i) {
        if (i) text += ';';
        text += NumberText(numbers[i]);
      }
      return text;
    }
    default: {
      std::string value(item.GetValueSize(), '\0');
      size_t size = item.Read(value.data(), value.size());
      value.resize(size);
      // The first two bytes are the type word; the caller's GetValueSize() > 2 test keeps this
      // substr in range.
      std::string_view bytes = std::string_view(value).substr(2);
      return std::string(bytes.substr(0, bytes.find('\0')));
    }
  }
}

}  // namespace

std::string BuildItemDump(const LNNote& note) {
  LNItemArray items;
  note.GetItems(&items);
  std::string dump;
  for (LNINT i = 0; i < items.GetCount(); ++i) {
    LNItem item = items[i];
    dump += OneLine(item.GetName().str());
    dump += ':';
    LNITEMFLAGS flags = item.GetFlags();
    // The flags must equal one of the two constants exactly; an item with any further flag bit set
    // still gets its name line, but with an empty value.
    if ((flags == kDumpedFlagsA || flags == kDumpedFlagsB) && item.GetValueSize() > 2)
      dump += OneLine(ValueText(item));
    dump += "\r\n";
  }
  return dump;
}

}  // namespace mail
