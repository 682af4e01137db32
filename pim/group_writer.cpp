/*
 * Turns a contact group into a UTF-16LE text file of five labelled lines, and writes the group's
 * vCard beside it. WriteGroupBytes builds the text in UTF-8 with each field flattened onto one
 * line, then converts it after the byte-order mark. Both file writers pass a byte-building lambda,
 * the path, the log and kCannotWrite to detail::WriteOutputFile.
 */
#include "pim/group_writer.h"

#include "pim/vcard_writer.h"
#include "pim/writer_support_p.h"
#include "sys/utf16.h"

namespace pim {
namespace {

constexpr std::string_view kCannotWrite = "ERROR:Invalid Path. Group Entry cannot be dump. \r\n";

// A field's value on its line: each line break in it (CR LF, CR or LF)
// becomes one blank, so the file keeps its five lines.
std::string OnOneLine(std::string_view value) {
  std::string line;
  line.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // A CR directly before an LF is dropped, so the pair yields one blank: "a\r\nb" becomes "a b",
    // while "a\r\rb" becomes "a  b".
    if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') continue;
    line += c == '\r' || c == '\n' ? ' ' : c;
  }
  return line;
}

}  // namespace

void WriteGroupBytes(const ContactRecord& record, std::string& sink) {
  std::string text;
  text += "Group Name:" + OnOneLine(record.ListName) + "\r\n";
  text += "Group Description:" + OnOneLine(record.ListDescription) + "\r\n";
  text += "Group Owner:" + OnOneLine(record.ListOwner) + "\r\n";
  text += "Group Members:" + OnOneLine(record.Members) + "\r\n";
  text += "Comments:" + OnOneLine(record.Comment) + "\r\n";
  // The mark goes before the converted text, and anything already in sink stays ahead of it.
  sink += "\xFF\xFE";
  sink += sys::Utf8ToUtf16LE(text);
}

bool WriteGroupFile(const ContactRecord& record, const std::string& path, app::LogWriter& log) {
  return detail::WriteOutputFile(path, log, kCannotWrite,
                                 [&](std::string& bytes) { WriteGroupBytes(record, bytes); });
}

// Only '/' counts as a separator. "/x/team.grp" gives "/x/team.vcf", but in "/x.d/team" the dot
// lies before the last slash, so ".vcf" is simply appended.
std::string GroupCardPath(const std::string& group_file_path) {
  const std::size_t slash = group_file_path.rfind('/');
  const std::size_t dot = group_file_path.rfind('.');
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return group_file_path.substr(0, has_extension ? dot : std::string::npos) + ".vcf";
}

bool WriteGroupCardFile(const ContactRecord& record, const std::string& path,
                        const app::ConversionSettings& settings, app::LogWriter& log) {
  return detail::WriteOutputFile(path, log, kCannotWrite, [&](std::string& bytes) {
    WriteGroupCardBytes(record, CardVersion(settings), bytes);
  });
}

}  // namespace pim
