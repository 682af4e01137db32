/*
 * ReadCsvAddressMap loads a file's bytes and hands them to ParseCsvAddressMap. That function picks
 * the encoding, splits the text at LF and passes each line to ParseLine. The first refused line
 * ends parsing with kCsvNotValidMessage, and the entries gathered up to that point are kept. Keys
 * come from CsvAddressMapKey, which lowers ASCII letters directly and other code points through
 * the ctype facet of the UTF-8 "C" locale, looked up once and cached.
 */
#include "notes/csv_address_map.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale>
#include <stdexcept>

#include "sys/utf16.h"

namespace notes {
namespace {

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Text made only of characters in the set trims to empty.
std::string_view TrimLeft(std::string_view text, std::string_view set) {
  size_t first = text.find_first_not_of(set);
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view TrimRight(std::string_view text, std::string_view set) {
  size_t last = text.find_last_not_of(set);
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view Trim(std::string_view text, std::string_view set) {
  return TrimRight(TrimLeft(text, set), set);
}

// Empty text counts as valid, and the first byte that starts no valid sequence makes the whole
// text invalid.
bool IsValidUtf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    size_t len = sys::Utf8SequenceLength(text, pos);
    if (len == 0) return false;
    pos += len;
  }
  return true;
}

// The wide-character classification of the UTF-8 "C" locale, which lowers
// every cased letter, not only A to Z. Null when the system lacks it.
const std::ctype<wchar_t>* Utf8CaseTable() {
  // The static lambda runs only once; the locale is static so the facet pointer stays valid for
  // the program's life, and std::locale throws runtime_error for a name the system lacks.
  static const std::ctype<wchar_t>* table = []() -> const std::ctype<wchar_t>* {
    try {
      static const std::locale utf8("C.UTF-8");
      return &std::use_facet<std::ctype<wchar_t>>(utf8);
    } catch (const std::runtime_error&) {
      return nullptr;
    }
  }();
  return table;
}

// One line of the file: adds its entry, or returns false when it makes the
// file not valid.
bool ParseLine(std::string_view line, std::map<std::string, std::string>& map) {
  // A lone "\r" line also arrives here empty, so "a,b\r\n\r\n" is refused at its second line.
  if (line.empty()) return false;
  std::string_view name;
  std::string_view value;
  if (line.front() == '"') {
    std::string_view rest = line.substr(1);
    size_t close = rest.find('"');
    // A line that is only a quote, or lacks a closing one, adds nothing but does not stop parsing.
    if (rest.empty() || close == std::string_view::npos) return true;  // ignored
    name = TrimLeft(TrimRight(TrimRight(rest.substr(0, close), kWhiteSpace), "\""), kWhiteSpace);
    value = rest.substr(close + 1);
  } else {
    // Only the first comma splits the line: "a,b,c" gives name "a" and address "b,c".
    size_t comma = line.find(',');
    if (comma == std::string_view::npos) return false;
    name = Trim(line.substr(0, comma), kWhiteSpace);
    value = line.substr(comma + 1);
  }
  value = Trim(Trim(Trim(value, kWhiteSpace), ","), "\"");
  // Assigning through operator[] lets a later duplicate name replace the earlier address.
  map[CsvAddressMapKey(name)] = std::string(value);
  return true;
}

}  // namespace

std::string CsvAddressMapKey(std::string_view name) {
  const std::ctype<wchar_t>* table = Utf8CaseTable();
  std::string key;
  key.reserve(name.size());
  for (size_t pos = 0; pos < name.size();) {
    unsigned char c = static_cast<unsigned char>(name[pos]);
    // ASCII is lowered by hand, A to Z only, so these keys do not depend on the locale being
    // available.
    if (c < 0x80) {
      key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
      ++pos;
      continue;
    }
    size_t len = sys::Utf8SequenceLength(name, pos);
    // A byte that starts no valid sequence is copied unchanged, and decoding resumes at the next
    // byte.
    if (len == 0) {
      key.push_back(static_cast<char>(c));
      ++pos;
      continue;
    }
    char32_t cp = sys::DecodeUtf8(name, pos, len);
    // Without the locale, non-ASCII letters keep their case, so "É" and "é" give different keys.
    if (table) cp = static_cast<char32_t>(table->tolower(static_cast<wchar_t>(cp)));
    sys::AppendUtf8(key, cp);
    pos += len;
  }
  return key;
}

CsvAddressMapResult ParseCsvAddressMap(std::string_view bytes, const sys::CodePage& ansi) {
  std::string converted;
  std::string_view text = bytes;
  // After a byte-order mark the text is taken as UTF-8 without being checked.
  if (text.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
    text.remove_prefix(kUtf8ByteOrderMark.size());
  } else if (!IsValidUtf8(text)) {
    converted = ansi.ToUtf8(text);
    text = converted;
  }

  CsvAddressMapResult result;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    size_t next = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line =
        text.substr(start, (end == std::string_view::npos ? text.size() : end) - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!ParseLine(line, result.map)) {
      result.message = kCsvNotValidMessage;
      return result;
    }
    start = next;
  }
  return result;
}

CsvAddressMapResult ReadCsvAddressMap(const std::string& path, const sys::CodePage& ansi) {
  CsvAddressMapResult cannot_open;
  cannot_open.message = kCsvCannotOpenMessage;
  std::error_code ec;
  // The error_code overload of is_directory reports failure without throwing, so a path it cannot
  // check goes on to the open attempt.
  if (path.empty() || std::filesystem::is_directory(path, ec)) return cannot_open;
  std::ifstream in(path, std::ios::binary);
  if (!in) return cannot_open;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only bad(), a real read error, counts; reaching the end of the file is normal here.
  if (in.bad()) return cannot_open;
  return ParseCsvAddressMap(bytes, ansi);
}

}  // namespace notes
