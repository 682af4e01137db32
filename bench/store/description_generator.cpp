#include "bench/store/description_generator.h"

#include <cstdio>

namespace bench_store {
namespace {

const char* const kNames[] = {"Ann Lee", "Bob Roe", "Eve Poe", "Jürgen Groß", "Mei Tanaka",
                              "Lisa Sample", "Omar Haddad", "Zoë Martin"};
const char* const kWords[] = {"report", "meeting", "budget", "release", "customer", "plan",
                              "review", "travel", "portal", "figures", "Zürich", "東京"};

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

std::string Notes(size_t i) {
  return std::string("CN=") + kNames[i % 8] + "/O=Pellitrane";
}

std::string Address(size_t i) {
  static const char* const kMail[] = {"ann.lee", "bob.roe", "eve.poe", "juergen.gross",
                                      "mei.tanaka", "lisa", "omar", "zoe"};
  return std::string(kMail[i % 8]) + "@pellitrane.example";
}

std::string Date(size_t i, int hour_shift = 0) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "20%02zu-%02zu-%02zuT%02zu:%02zu:00+0%zu:00", 10 + i % 14,
                1 + i % 12, 1 + i % 28, (8 + i + hour_shift) % 24, i * 7 % 60, i % 3);
  return buffer;
}

std::string Subject(size_t i) {
  return std::string(kWords[i % 12]) + " " + kWords[(i / 12) % 12] + " #" + std::to_string(i);
}

std::string Memo(size_t i) {
  std::string items;
  items += "\"Subject\": " + Quote(Subject(i));
  items += ", \"From\": " + Quote(Notes(i));
  items += ", \"INetFrom\": " + Quote(Address(i));
  items += ", \"SendTo\": [" + Quote(Notes(i + 1)) + ", " + Quote(Notes(i + 2)) + "]";
  items += ", \"INetSendTo\": [\".\", " + Quote(Address(i + 2)) + "]";
  items += ", \"PostedDate\": {\"datetime\": " + Quote(Date(i)) + "}";
  items += ", \"Importance\": " + Quote(std::to_string(1 + i % 3));
  items += ", \"Categories\": [" + Quote(kWords[i % 12]) + "]";
  std::string body = "\"Hello,\", {\"par\": [\"the \", {\"text\": \"" + std::string(kWords[(i + 3) % 12]) +
                     "\", \"bold\": true}, \" is ready; see the notes below.\"]}";
  body += ", \"Numbers and dates are final unless someone objects before Friday. "
          "Please keep the thread short.\"";
  if (i % 10 == 0)
    body += ", {\"table\": [[[\"Region\"], [\"Plan\"]], [[\"North\"], [\"1,200\"]], [[\"South\"], [\"900\"]]]}";
  if (i % 25 == 0) body += ", {\"doclink\": {\"document\": \"d0\", \"view\": \"($Inbox)\"}}";
  items += ", \"Body\": {\"richtext\": [" + body + "]}";
  std::string doc = "{\"key\": \"d" + std::to_string(i) + "\", \"form\": \"Memo\", \"created\": " +
                    Quote(Date(i, 0)) + ", \"items\": {" + items + "}";
  if (i % 20 == 0)
    doc += ", \"attachments\": [{\"name\": \"report-" + std::to_string(i) +
           ".bin\", \"size\": 4096, \"seed\": " + std::to_string(i % 251) + "}]";
  return doc + "}";
}

std::string Meeting(size_t i) {
  return "{\"key\": \"d" + std::to_string(i) + "\", \"form\": \"Appointment\", \"created\": " + Quote(Date(i)) +
         ", \"items\": {\"Subject\": " + Quote("Meeting: " + Subject(i)) + ", \"From\": " + Quote(Notes(i)) +
         ", \"AppointmentType\": \"3\", \"StartDate\": {\"datetime\": " + Quote(Date(i)) +
         "}, \"StartDateTime\": {\"datetime\": " + Quote(Date(i)) + "}, \"EndDateTime\": {\"datetime\": " +
         Quote(Date(i, 1)) + "}, \"RequiredAttendees\": [" + Quote(Notes(i + 1)) + ", " +
         Quote(Notes(i + 3)) + "], \"Location\": \"Room Atlas\", \"$Alarm\": 1, \"$AlarmOffset\": -15" +
         ", \"Body\": {\"richtext\": [\"Agenda follows.\"]}}}";
}

std::string Person(size_t i) {
  std::string name = kNames[i % 8];
  size_t space = name.find(' ');
  return "{\"key\": \"d" + std::to_string(i) + "\", \"form\": \"Person\", \"items\": {\"FirstName\": " +
         Quote(name.substr(0, space)) + ", \"LastName\": " + Quote(name.substr(space + 1)) +
         ", \"MailAddress\": " + Quote(Address(i)) + ", \"CompanyName\": \"Pellitrane\"" +
         ", \"OfficePhoneNumber\": \"+41 44 555 " + std::to_string(1000 + i % 9000) + "\"" +
         ", \"Birthday\": {\"datetime\": \"1980-03-15\"}}}";
}

}  // namespace

std::string GenerateDescription(size_t documents) {
  std::string out;
  out.reserve(documents * 900);
  out += "{\"title\": \"Benchmark mail of " + std::to_string(documents) + " documents\",\n\"documents\": [\n";
  for (size_t i = 0; i < documents; ++i) {
    if (i) out += ",\n";
    out += i % 50 == 7 ? Meeting(i) : i % 50 == 13 ? Person(i) : Memo(i);
  }
  out += "\n],\n\"views\": [\n{\"name\": \"($Inbox)\", \"folder\": true, \"entries\": [";
  for (size_t i = 0; i < documents; ++i) {
    if (i) out += ",";
    out += i % 9 == 0 ? "{\"document\": \"d" + std::to_string(i) + "\", \"unread\": true}"
                      : "\"d" + std::to_string(i) + "\"";
  }
  out += "]},\n{\"name\": \"($All)\", \"entries\": [";
  for (size_t i = 0; i < documents; ++i) {
    if (i) out += ",";
    out += "\"d" + std::to_string(i) + "\"";
  }
  out += "]}\n]}\n";
  return out;
}

}  // namespace bench_store
