#include "pim/group_writer.h"

#include "pim/writer_support_p.h"
#include "sys/utf16.h"

namespace pim {
namespace {

constexpr std::string_view kCannotWrite = "ERROR:Invalid Path. Group Entry cannot be dump. \r\n";

}  // namespace

void WriteGroupBytes(const ContactRecord& record, std::string& sink) {
  std::string text;
  text += "Group Name:" + record.ListName + "\r\n";
  text += "Group Description:" + record.ListDescription + "\r\n";
  text += "Group Owner:" + record.ListOwner + "\r\n";
  text += "Group Members:" + record.Members + "\r\n";
  text += "Comments:" + record.Comment + "\r\n";
  sink += "\xFF\xFE";
  sink += sys::Utf8ToUtf16LE(text);
}

bool WriteGroupFile(const ContactRecord& record, const std::string& path, app::LogWriter& log) {
  return detail::WriteOutputFile(path, log, kCannotWrite,
                                 [&](std::string& bytes) { WriteGroupBytes(record, bytes); });
}

}  // namespace pim
