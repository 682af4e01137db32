/*
 * Reads a list of NSF paths from a file or standard input and splits it into paths. ReadFileList
 * gets the bytes and refuses lists it can tell are in the wrong form: a folder, UTF-16 text, or
 * NUL bytes when lines are expected. It then hands the text to ParseFileList, which drops a UTF-8
 * byte-order mark and empty entries. The paths are appended to the caller's vector, so several
 * lists can build up one set of paths.
 */
#include "cli/file_list.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace cli {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The whole text of `in`; false when reading failed part way.
bool ReadAll(std::istream& in, std::string& text) {
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Only badbit counts as failure; reaching the end of the input is the normal finish.
  return !in.bad();
}

}  // namespace

std::vector<std::string> ParseFileList(std::string_view text, ListSeparator separator) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  const char end = separator == ListSeparator::Nul ? '\0' : '\n';
  std::vector<std::string> paths;
  while (!text.empty()) {
    // With no separator left, the rest is the last entry: "a\nb" gives "a" then "b", so a missing
    // final line end loses nothing.
    const size_t stop = text.find(end);
    std::string_view entry = text.substr(0, stop);
    text.remove_prefix(stop == std::string_view::npos ? text.size() : stop + 1);
    if (separator == ListSeparator::Line) {
      // A Windows line end leaves "\r" before "\n"; it is dropped. Lines of only spaces and tabs
      // are skipped, while other entries keep their spaces.
      if (!entry.empty() && entry.back() == '\r') entry.remove_suffix(1);
      if (entry.find_first_not_of(" \t") == std::string_view::npos) continue;
    } else if (entry.empty()) {
      continue;
    }
    paths.emplace_back(entry);
  }
  return paths;
}

bool ReadFileList(const std::string& source, std::istream& standard_input, ListSeparator separator,
                  std::vector<std::string>& paths, std::string& message) {
  // The wording used in messages, so standard input reads naturally after "the file list".
  const std::string name = source == "-" ? "on standard input" : source;
  std::string text;
  if (source == "-") {
    if (!ReadAll(standard_input, text)) {
      message = "the file list cannot be read from standard input.";
      return false;
    }
  } else {
    struct stat st;
    // A folder is refused before it is opened, with a message of its own.
    if (::stat(source.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      message = "the file list " + source + " is a folder, not a file of NSF paths.";
      return false;
    }
    std::ifstream list(source, std::ios::binary);
    if (!list) {
      // errno comes from the failed open.
      message = "the file list " + source + " cannot be read: " + std::strerror(errno) + ".";
      return false;
    }
    if (!ReadAll(list, text)) {
      message = "the file list " + source + " cannot be read completely.";
      return false;
    }
  }
  // Tests for a UTF-16 byte-order mark in either byte order at the start.
  if (text.rfind("\xFF\xFE", 0) == 0 || text.rfind("\xFE\xFF", 0) == 0) {
    message = "the file list " + name +
              " is UTF-16 text (as Windows PowerShell writes it); save it as UTF-8.";
    return false;
  }
  if (separator == ListSeparator::Line && text.find('\0') != std::string::npos) {
    message = "the file list " + name +
              " holds NUL bytes: a list written by find -print0 is read with --null (-0).";
    return false;
  }
  std::vector<std::string> read = ParseFileList(text, separator);
  paths.insert(paths.end(), read.begin(), read.end());
  return true;
}

}  // namespace cli
