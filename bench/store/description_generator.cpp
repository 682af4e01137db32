/*
 * Builds a JSON description of a mail database for benchmarks, in two ways. The first
 * GenerateDescription derives every field from the document index with fixed patterns, so the same
 * count always gives the same text; its helpers each return a string, and the top function joins
 * the documents, then an inbox view and an all-documents view. The second runs MixGenerator, which
 * draws every choice from a seeded SplitMix64 Random, fills a list of folders while it writes each
 * document, and writes those folders as views only after the last document. Because every choice
 * consumes the one random stream, the order of calls fixes what a seed produces.
 */
#include "bench/store/description_generator.h"

#include <cstdio>
#include <vector>

namespace bench_store {
namespace {

// Eight names, indexed with i % 8; Notes and Address use the same index, so this table and kMail
// below pair by position.
const char* const kNames[] = {"Ann Lee",    "Bob Roe",     "Eve Poe",     "Jürgen Groß",
                              "Mei Tanaka", "Lisa Sample", "Omar Haddad", "Zoë Martin"};
// Twelve words, indexed with i % 12 and (i / 12) % 12; Quote does no escaping, so entries must
// hold no double quote or backslash.
const char* const kWords[] = {"report", "meeting", "budget", "release", "customer", "plan",
                              "review", "travel",  "portal", "figures", "Zürich",   "東京"};

// Wraps text in double quotes and escapes no character.
std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// Person i and person i + 8 give the same name, since only i % 8 is used.
std::string Notes(size_t i) { return std::string("CN=") + kNames[i % 8] + "/O=Pellitrane"; }

std::string Address(size_t i) {
  static const char* const kMail[] = {"ann.lee",    "bob.roe", "eve.poe", "juergen.gross",
                                      "mei.tanaka", "lisa",    "omar",    "zoe"};
  return std::string(kMail[i % 8]) + "@pellitrane.example";
}

// The fields cycle with i: year digits 10–23, month 1–12, day 1–28, minute i * 7 % 60, and a zone
// offset of 0–2 hours; hour_shift moves only the hour, which wraps at 24. For i = 5 the fields are
// year 15, month 6, day 6, hour 13, minute 35 and offset +02.
std::string Date(size_t i, int hour_shift = 0) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "20%02zu-%02zu-%02zuT%02zu:%02zu:00+0%zu:00", 10 + i % 14,
                1 + i % 12, 1 + i % 28, (8 + i + hour_shift) % 24, i * 7 % 60, i % 3);
  return buffer;
}

// The two words come from the last two base-12 digits of i, so word pairs repeat every 144
// documents, and the appended index keeps subjects distinct.
std::string Subject(size_t i) {
  return std::string(kWords[i % 12]) + " " + kWords[(i / 12) % 12] + " #" + std::to_string(i);
}

// Optional parts depend on i: a table when i % 10 == 0, a doclink to d0 when i % 25 == 0, and an
// attachment when i % 20 == 0, so d0 gets all three.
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
  std::string body = "\"Hello,\", {\"par\": [\"the \", {\"text\": \"" +
                     std::string(kWords[(i + 3) % 12]) +
                     "\", \"bold\": true}, \" is ready; see the notes below.\"]}";
  body +=
      ", \"Numbers and dates are final unless someone objects before Friday. "
      "Please keep the thread short.\"";
  if (i % 10 == 0)
    body +=
        ", {\"table\": [[[\"Region\"], [\"Plan\"]], [[\"North\"], [\"1,200\"]], [[\"South\"], "
        "[\"900\"]]]}";
  if (i % 25 == 0) body += ", {\"doclink\": {\"document\": \"d0\", \"view\": \"($Inbox)\"}}";
  items += ", \"Body\": {\"richtext\": [" + body + "]}";
  // Date(i, 0) equals Date(i), so created matches PostedDate.
  std::string doc = "{\"key\": \"d" + std::to_string(i) +
                    "\", \"form\": \"Memo\", \"created\": " + Quote(Date(i, 0)) + ", \"items\": {" +
                    items + "}";
  // The attachment seed is i % 251, so it stays within 0–250.
  if (i % 20 == 0)
    doc += ", \"attachments\": [{\"name\": \"report-" + std::to_string(i) +
           ".bin\", \"size\": 4096, \"seed\": " + std::to_string(i % 251) + "}]";
  return doc + "}";
}

// created, StartDate and StartDateTime are identical. EndDateTime uses hour_shift 1, so it is one
// hour later, and an hour of 23 wraps to 0 without changing the day.
std::string Meeting(size_t i) {
  return "{\"key\": \"d" + std::to_string(i) +
         "\", \"form\": \"Appointment\", \"created\": " + Quote(Date(i)) +
         ", \"items\": {\"Subject\": " + Quote("Meeting: " + Subject(i)) +
         ", \"From\": " + Quote(Notes(i)) +
         ", \"AppointmentType\": \"3\", \"StartDate\": {\"datetime\": " + Quote(Date(i)) +
         "}, \"StartDateTime\": {\"datetime\": " + Quote(Date(i)) +
         "}, \"EndDateTime\": {\"datetime\": " + Quote(Date(i, 1)) + "}, \"RequiredAttendees\": [" +
         Quote(Notes(i + 1)) + ", " + Quote(Notes(i + 3)) +
         "], \"Location\": \"Room Atlas\", \"$Alarm\": 1, \"$AlarmOffset\": -15" +
         ", \"Body\": {\"richtext\": [\"Agenda follows.\"]}}}";
}

std::string Person(size_t i) {
  std::string name = kNames[i % 8];
  // Every kNames entry has a space, and the name is split at the first one.
  size_t space = name.find(' ');
  return "{\"key\": \"d" + std::to_string(i) +
         "\", \"form\": \"Person\", \"items\": {\"FirstName\": " + Quote(name.substr(0, space)) +
         ", \"LastName\": " + Quote(name.substr(space + 1)) +
         ", \"MailAddress\": " + Quote(Address(i)) + ", \"CompanyName\": \"Pellitrane\"" +
         ", \"OfficePhoneNumber\": \"+41 44 555 " + std::to_string(1000 + i % 9000) + "\"" +
         ", \"Birthday\": {\"datetime\": \"1980-03-15\"}}}";
}

}  // namespace

// Documents are keyed d0 to d(n−1). An index with i % 50 == 7 gives a meeting, 13 gives a person,
// and anything else a memo. Every document appears in both views, and in the inbox every ninth one
// (i % 9 == 0) is marked unread. With zero documents both arrays are empty and the text is still
// valid JSON.
std::string GenerateDescription(size_t documents) {
  std::string out;
  // Roughly 900 bytes per document is only an estimate; the string grows past it when needed.
  out.reserve(documents * 900);
  out += "{\"title\": \"Benchmark mail of " + std::to_string(documents) +
         " documents\",\n\"documents\": [\n";
  for (size_t i = 0; i < documents; ++i) {
    // A comma goes before every element except the first.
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

namespace {

// SplitMix64: a small generator whose sequence is the same everywhere, so a
// seed names one database on every machine and library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  // Each call adds a fixed odd constant to the state and mixes the sum, so a result depends only
  // on the seed and how many calls came before.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A whole number in [low, high].
  std::uint64_t Between(std::uint64_t low, std::uint64_t high) {
    // Returns low when high is not above low; otherwise the value is reduced modulo the range
    // size, so [1, 4] yields 1 + Next() % 4.
    return high <= low ? low : low + Next() % (high - low + 1);
  }
  // Holds with roughly the given chance: 0 never holds, and 100 or more always holds.
  bool Percent(unsigned percent) { return Next() % 100 < percent; }
  template <class T, size_t N>
  const T& Pick(const T (&list)[N]) {
    return list[Next() % N];
  }

 private:
  std::uint64_t state_;
};

// A JSON string literal of UTF-8 text.
std::string Json(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // The cast keeps bytes above 0x7F from comparing as negative, which would send them into the
    // escape branch.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", byte);
      out += buffer;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Twelve people; Person and Address both index with i % 12, so kPeople and kMailNames must keep
// the same length and order. The last name has no space, and Contact handles that case.
const char* const kPeople[] = {"Ann Lee",       "Bob Roe",     "Eve Poe",     "Jürgen Groß",
                               "Mei Tanaka",    "Lisa Sample", "Omar Haddad", "Zoë Martin",
                               "Søren Ødegård", "Ana Núñez",   "Иван Петров", "李小龙"};
const char* const kMailNames[] = {"ann.lee",    "bob.roe", "eve.poe", "juergen.gross",
                                  "mei.tanaka", "lisa",    "omar",    "zoe",
                                  "soeren",     "ana",     "ivan",    "li"};
const char* const kTopics[] = {
    "report", "meeting",      "budget",  "release", "customer", "plan",
    "review", "travel",       "portal",  "figures", "Zürich",   "東京",
    "café",   "naïve schema", "déjà vu", "Ελλάδα",  "🚀 launch", "quarterly numbers",
    "Straße", "offsite"};
// Paragraphs join one to four of these sentences, so the leading "> " and the trailing spaces also
// appear inside longer text.
const char* const kSentences[] = {
    "Numbers and dates are final unless someone objects before Friday.",
    "Please keep the thread short.",
    "From now on the build runs every night at two.",  // a line an MBOX file must quote
    "The customer in Zürich asked for the figures in € and CHF.",
    "Les données sont prêtes; merci de vérifier avant lundi.",
    "会議は午後三時に始まります。",
    "Attached you find the latest draft.",
    "> quoted text from the previous mail",
    "Let me know if anything is unclear — thanks!",
    "Line with trailing spaces   ",
};
// Memo is listed four times, so Pick yields it about four times in five.
const char* const kForms[] = {"Memo", "Memo", "Memo", "Memo", "Reply"};
const char* const kUnknownForms[] = {"Survey", "($Profile)", "Journal Entry"};
const char* const kFolderWords[] = {"Projects",   "Customers", "Archive",  "2024",        "Q1",
                                    "Öffentlich", "Travel",    "Team/Ops", "Notes: misc", "Старое"};

struct Generated {
  std::string json;
  std::string folder;  // the view or folder key this document goes into
};

// Folders are laid out first; each document then adds its key to folders as it is written, and the
// views are emitted last from the collected entries. options_ is held by reference, so the options
// must outlive the generator.
class MixGenerator {
 public:
  // huge_left_ is initialized from options_, which works because options_ is declared before it.
  explicit MixGenerator(const MixOptions& options) : options_(options), random_(options.seed) {}

  std::string Run() {
    // MakeFolders must run first, because Document relies on user folders starting at index 8 and
    // on ($All) being the last folder.
    MakeFolders();
    std::string out;
    out.reserve(options_.documents * 900 + 4096);
    out += "{\"title\": " + Json("Generated mail, seed " + std::to_string(options_.seed)) +
           ",\n\"documents\": [\n";
    for (size_t i = 0; i < options_.documents; ++i) {
      if (i) out += ",\n";
      out += Document(i);
    }
    out += "\n],\n\"views\": [\n";
    bool first = true;
    // Views come out in folders_ order: system folders, user folders, fault folders, then ($All).
    for (const Folder& folder : folders_) {
      if (!first) out += ",\n";
      first = false;
      out += View(folder);
    }
    out += "\n]}\n";
    return out;
  }

 private:
  // One view, collected while documents are generated; the entries are already JSON text, so View
  // only joins them.
  struct Folder {
    std::string name;
    bool is_folder = true;
    std::string fault;                 // JSON text of the fault, or empty
    std::vector<std::string> entries;  // JSON texts of the entries
  };

  // Indices 0–3 hold the system folders and 4–7 the four views. User folders start at index 8,
  // followed by the two fault folders, and ($All) is always last. UserFolder and the nesting below
  // depend on these positions.
  void MakeFolders() {
    // System folders and views first, in a fixed order.
    for (const char* name : {"($Inbox)", "($Sent)", "($Drafts)", "($Trash)"}) AddFolder(name, true);
    AddFolder("($ToDo)", false);
    AddFolder("($Meetings)", false);
    AddFolder("($People)", false);
    AddFolder("Groups", false);
    for (unsigned i = 0; i < options_.folders; ++i) {
      // Each name carries the loop number, so two picks of the same word stay distinct, as in
      // "Archive 3".
      std::string name = random_.Pick(kFolderWords) + std::string(" ") + std::to_string(i);
      // A third of the folders nest below an earlier user folder.
      if (i > 0 && random_.Percent(35))
        name = folders_[8 + random_.Between(0, i - 1)].name + "\\" + name;
      AddFolder(name, true);
    }
    if (options_.faults) {
      // The returned reference is used at once, before another push_back could move the vector's
      // elements.
      AddFolder("Broken view", true).fault = "\"open\"";
      // Only the name is kept, since later pushes may reallocate folders_; View finds this folder
      // by comparing names.
      broken_entry_ = AddFolder("Damaged entry", true).name;
    }
    AddFolder("($All)", false);
  }

  Folder& AddFolder(std::string name, bool is_folder) {
    Folder folder;
    folder.name = std::move(name);
    folder.is_folder = is_folder;
    folders_.push_back(std::move(folder));
    return folders_.back();
  }

  // Searches by name in order; a name that is not found falls back to ($Inbox), the first folder.
  Folder& FolderNamed(const std::string& name) {
    for (Folder& folder : folders_)
      if (folder.name == name) return folder;
    return folders_.front();
  }

  // A user folder, or the Inbox when there is none.
  Folder& UserFolder() {
    // Counts the user folders plus the two fault folders that follow them, so the fault folders
    // can also receive documents.
    const size_t users = options_.folders + (options_.faults ? 2 : 0);
    if (users == 0) return folders_.front();
    return folders_[8 + random_.Between(0, users - 1)];
  }

  std::string Person(size_t i) const { return kPeople[i % 12]; }
  std::string NotesName(size_t i) const { return "CN=" + Person(i) + "/O=Pellitrane"; }
  std::string Address(size_t i) const {
    return std::string(kMailNames[i % 12]) + "@pellitrane.example";
  }

  // Draws a year of 05–24, a month, a day of 1–28, a time and one of six zone suffixes, which uses
  // seven random numbers per call. The hour draw stops at 22, so hour_shift 1 yields hours 1–23.
  std::string Date(int hour_shift = 0) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "20%02u-%02u-%02uT%02u:%02u:%02u%s",
                  static_cast<unsigned>(random_.Between(5, 24)),
                  static_cast<unsigned>(random_.Between(1, 12)),
                  static_cast<unsigned>(random_.Between(1, 28)),
                  static_cast<unsigned>((random_.Between(0, 22) + hour_shift) % 24),
                  static_cast<unsigned>(random_.Between(0, 59)),
                  static_cast<unsigned>(random_.Between(0, 59)),
                  random_.Pick({"Z", "+01:00", "+02:00", "-05:00", "+05:30", "+09:00"}));
    return buffer;
  }

  std::string Subject(size_t i) {
    return std::string(random_.Pick(kTopics)) + " " + random_.Pick(kTopics) + " #" +
           std::to_string(i);
  }

  // Each paragraph is one JSON string of one to four sentences joined by spaces; paragraphs are
  // separated by commas and left without brackets for the caller's array.
  std::string Paragraphs(size_t count) {
    std::string out;
    for (size_t p = 0; p < count; ++p) {
      if (p) out += ", ";
      std::string text;
      for (uint64_t s = random_.Between(1, 4); s > 0; --s) {
        if (!text.empty()) text += ' ';
        text += random_.Pick(kSentences);
      }
      out += Json(text);
    }
    return out;
  }

  // Greets the next person, then adds 1–6 paragraphs, or 400–2400 for a large mail. Unless
  // options_.plain is set, optional rich blocks follow, each with its own chance.
  std::string Body(size_t i, bool large) {
    std::string blocks = Json("Hello " + Person(i + 1) + ",");
    blocks += ", " + Paragraphs(large ? random_.Between(400, 2400) : random_.Between(1, 6));
    if (!options_.plain) {
      if (random_.Percent(15))
        blocks += ", {\"par\": [\"the \", {\"text\": " + Json(random_.Pick(kTopics)) +
                  ", \"bold\": true}, \" is ready, see \", {\"text\": \"the portal\", \"link\": "
                  "\"https://portal.pellitrane.example/a?b=c&d\"}]}";
      if (random_.Percent(10))
        blocks +=
            ", {\"table\": [[[\"Region\"], [\"Plan\"]], [[\"Nord\"], [\"1.200 €\"]], [[\"Süd\"], "
            "[\"900\"]]]}";
      if (random_.Percent(5))
        blocks += ", {\"section\": \"Details\", \"body\": [" + Paragraphs(2) + "]}";
      // Needs i > 0 so that an earlier document exists to link to; the target is drawn from d0 to
      // d(i−1).
      if (i > 0 && random_.Percent(5))
        blocks += ", {\"doclink\": {\"document\": \"d" + std::to_string(random_.Between(0, i - 1)) +
                  "\", \"view\": \"($All)\", \"description\": \"earlier mail\"}}";
      if (random_.Percent(3))
        blocks +=
            ", {\"image\": {\"format\": \"gif\", \"base64\": "
            "\"R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==\"}}";
    }
    return "{\"richtext\": [" + blocks + "]}";
  }

  std::string Attachment(const std::string& name, std::uint64_t size) {
    std::string out = "{\"name\": " + Json(name) + ", \"size\": " + std::to_string(size) +
                      ", \"seed\": " + std::to_string(random_.Between(0, 255));
    // The 4% draw happens only when faults is on, so turning faults on shifts every later random
    // value.
    if (options_.faults && random_.Percent(4)) out += ", \"fault\": \"detach\"";
    return out + "}";
  }

  // Returns the object without its closing brace, as the other kind builders do, so Document can
  // append fault fields. The chosen system folder comes back through folder, which stays empty
  // when a user folder should be used.
  std::string Mail(size_t i, const std::string& key, std::string& folder) {
    const std::string form = random_.Pick(kForms);
    const bool large = random_.Percent(options_.large_mail_percent);
    std::string items = "\"Subject\": " + Json(Subject(i));
    items += ", \"From\": " + Json(NotesName(i));
    items += ", \"INetFrom\": " + Json(Address(i));
    items += ", \"SendTo\": [" + Json(NotesName(i + 1)) + ", " + Json(NotesName(i + 2)) + "]";
    items += ", \"INetSendTo\": [\".\", " + Json(Address(i + 2)) + "]";
    if (random_.Percent(30)) items += ", \"CopyTo\": [" + Json(NotesName(i + 3)) + "]";
    items += ", \"PostedDate\": {\"datetime\": " + Json(Date()) + "}";
    items += ", \"Importance\": " + Json(std::to_string(random_.Between(1, 3)));
    if (random_.Percent(20)) items += ", \"Categories\": [" + Json(random_.Pick(kTopics)) + "]";
    items += ", \"Body\": " + Body(i, large);
    std::string attachments;
    // The first huge_attachments mails, counting mails only, get the huge attachment; otherwise
    // large and then small attachments are tried, each with its own draw.
    if (huge_left_ > 0) {
      --huge_left_;
      attachments =
          Attachment("archive-" + std::to_string(i) + ".zip", options_.huge_attachment_bytes);
    } else if (random_.Percent(options_.large_attachment_percent)) {
      attachments =
          Attachment("scan-" + std::to_string(i) + ".pdf",
                     random_.Between(options_.large_attachment_min, options_.large_attachment_max));
    } else if (random_.Percent(options_.small_attachment_percent)) {
      attachments =
          Attachment(std::string(random_.Pick({"notes", "Übersicht", "図面", "a b"})) + "-" +
                         std::to_string(i) + random_.Pick({".txt", ".docx", ".png", ""}),
                     random_.Percent(10) ? 0 : random_.Between(1, 64 * 1024));
    }
    // Values 0–49 go to the Inbox, 50–69 to Sent, 70–74 to Drafts and 75–79 to Trash; 80–99 leave
    // folder empty, which Document maps to a user folder.
    const unsigned where = static_cast<unsigned>(random_.Between(0, 99));
    folder = where < 50   ? "($Inbox)"
             : where < 70 ? "($Sent)"
             : where < 75 ? "($Drafts)"
             : where < 80 ? "($Trash)"
                          : "";
    std::string doc = "{\"key\": " + Json(key) + ", \"form\": " + Json(form) +
                      ", \"created\": " + Json(Date()) + ", \"items\": {" + items + "}";
    if (!attachments.empty()) doc += ", \"attachments\": [" + attachments + "]";
    return doc;
  }

  std::string Task(size_t i, const std::string& key) {
    return "{\"key\": " + Json(key) + ", \"form\": \"Task\", \"created\": " + Json(Date()) +
           ", \"items\": {\"Subject\": " + Json("Task: " + Subject(i)) +
           ", \"From\": " + Json(NotesName(i)) + ", \"StartDate\": {\"datetime\": " + Json(Date()) +
           "}, \"DueDate\": {\"datetime\": " + Json(Date()) + "}, \"Body\": " + Body(i, false) +
           "}";
  }

  std::string Calendar(size_t i, const std::string& key) {
    // start is drawn once and shared by StartDate and StartDateTime; EndDateTime is a separate
    // draw, so it is not derived from start.
    const std::string start = Date();
    return "{\"key\": " + Json(key) +
           ", \"form\": " + Json(random_.Percent(80) ? "Appointment" : "Notice") +
           ", \"created\": " + Json(Date()) +
           ", \"items\": {\"Subject\": " + Json("Meeting: " + Subject(i)) +
           ", \"From\": " + Json(NotesName(i)) +
           ", \"AppointmentType\": " + Json(std::to_string(random_.Between(0, 4))) +
           ", \"StartDate\": {\"datetime\": " + Json(start) +
           "}, \"StartDateTime\": {\"datetime\": " + Json(start) +
           "}, \"EndDateTime\": {\"datetime\": " + Json(Date(1)) + "}, \"RequiredAttendees\": [" +
           Json(NotesName(i + 1)) + ", " + Json(NotesName(i + 3)) + "], \"Location\": " +
           Json(random_.Pick({"Room Atlas", "Salle Étoile", "会議室 3", ""})) +
           (random_.Percent(30) ? ", \"$Alarm\": 1, \"$AlarmOffset\": -15" : "") +
           (random_.Percent(10) ? ", \"Repeats\": \"1\"" : "") + ", \"Body\": " + Body(i, false) +
           "}";
  }

  std::string Contact(size_t i, const std::string& key) {
    const std::string name = Person(i);
    const size_t space = name.find(' ');
    // A name without a space, such as the last entry of kPeople, becomes the first name, with an
    // empty last name.
    const std::string first = space == std::string::npos ? name : name.substr(0, space);
    const std::string last = space == std::string::npos ? "" : name.substr(space + 1);
    return "{\"key\": " + Json(key) + ", \"form\": \"Person\", \"created\": " + Json(Date()) +
           ", \"items\": {\"FirstName\": " + Json(first) + ", \"LastName\": " + Json(last) +
           ", \"FullNameInput\": " + Json(name + " " + std::to_string(i)) +
           ", \"MailAddress\": " + Json(Address(i)) +
           ", \"CompanyName\": \"Pellitrane\", \"OfficePhoneNumber\": " +
           Json("+41 44 555 " + std::to_string(1000 + i % 9000)) +
           ", \"OfficeCity\": " + Json(random_.Pick({"Zürich", "München", "東京", "Paris"})) +
           ", \"Birthday\": {\"datetime\": \"1980-03-15\"}}";
  }

  std::string Group(size_t i, const std::string& key) {
    return "{\"key\": " + Json(key) + ", \"form\": \"Group\", \"created\": " + Json(Date()) +
           ", \"items\": {\"ListName\": " +
           Json("Team " + std::string(random_.Pick(kTopics)) + " " + std::to_string(i)) +
           ", \"ListDescription\": \"Generated group\", \"Members\": [" + Json(NotesName(i)) +
           ", " + Json(NotesName(i + 5)) + "]}";
  }

  std::string Unknown(size_t i, const std::string& key) {
    return "{\"key\": " + Json(key) + ", \"form\": " + Json(random_.Pick(kUnknownForms)) +
           ", \"created\": " + Json(Date()) +
           ", \"items\": {\"Subject\": " + Json("Unknown kind " + std::to_string(i)) + "}";
  }

  std::string Document(size_t i) {
    const std::string key = "d" + std::to_string(i);
    std::string folder;
    std::string doc;
    // roll is always drawn, even when the document turns out unknown.
    unsigned roll = static_cast<unsigned>(random_.Between(0, 99));
    const unsigned calendar = options_.calendar_percent;
    const unsigned contact = calendar + options_.contact_percent;
    const unsigned group = contact + options_.group_percent;
    // The thresholds are cumulative. With calendar 10, contact 5, group 2 and task 3, a roll of
    // 0–9 gives a calendar entry, 10–14 a contact, 15–16 a group, 17–19 a task and 20–99 a mail.
    // If the percentages add up to 100 or more, no mail is made.
    const unsigned task = group + options_.task_percent;
    // Percent is called only when faults is on, so toggling faults changes every later draw for
    // the same seed. Unknown documents get no folder and go to a user folder.
    const bool unknown = options_.faults && random_.Percent(2);
    if (unknown) {
      doc = Unknown(i, key);
    } else if (roll < calendar) {
      doc = Calendar(i, key);
      folder = "($Meetings)";
    } else if (roll < contact) {
      doc = Contact(i, key);
      folder = "($People)";
    } else if (roll < group) {
      doc = Group(i, key);
      folder = "Groups";
    } else if (roll < task) {
      doc = Task(i, key);
      folder = "($ToDo)";
    } else {
      doc = Mail(i, key, folder);
    }
    if (options_.faults) {
      // Values 0–2 mark the document unopenable, 3–5 unreadable and 6–7 encrypted without a way to
      // decrypt; the rest are left as they are.
      const unsigned fault = static_cast<unsigned>(random_.Between(0, 99));
      if (fault < 3)
        doc += ", \"fault\": \"open\"";
      else if (fault < 6)
        doc += ", \"fault\": \"read\"";
      else if (fault < 8)
        doc += ", \"encrypted\": true, \"decryptable\": false";
    }
    // Closes the object that the kind builder left open.
    doc += "}";

    // An empty folder name means a user folder; a named folder is looked up.
    Folder& home = folder.empty() ? UserFolder() : FolderNamed(folder);
    AddEntry(home, key);
    // Some documents are in a second folder too.
    if (random_.Percent(3)) AddEntry(UserFolder(), key);
    // ($All) is the last folder, so every document is listed there.
    AddEntry(folders_.back(), key);  // ($All)
    return doc;
  }

  void AddEntry(Folder& folder, const std::string& key) {
    // Under faults, one call in a hundred inserts a null entry before the real one, which is still
    // added.
    if (options_.faults && random_.Percent(1)) folder.entries.push_back("null");
    if (random_.Percent(options_.unread_percent))
      folder.entries.push_back("{\"document\": " + Json(key) + ", \"unread\": true}");
    else
      folder.entries.push_back(Json(key));
  }

  // For the damaged-entry folder, a random entry index becomes the fault. It is drawn here, after
  // all documents, and only when the folder has entries.
  std::string View(const Folder& folder) {
    std::string out = "{\"name\": " + Json(folder.name) +
                      ", \"folder\": " + (folder.is_folder ? "true" : "false");
    std::string fault = folder.fault;
    if (folder.name == broken_entry_ && !folder.entries.empty())
      fault = "{\"entry\": " + std::to_string(random_.Between(0, folder.entries.size() - 1)) + "}";
    if (!fault.empty()) out += ", \"fault\": " + fault;
    out += ", \"entries\": [";
    for (size_t i = 0; i < folder.entries.size(); ++i) {
      if (i) out += ",";
      out += folder.entries[i];
    }
    return out + "]}";
  }

  // huge_left_ below reads this member during construction, so it must stay declared first.
  const MixOptions& options_;
  Random random_;
  std::vector<Folder> folders_;
  std::string broken_entry_;
  // Huge attachments still to hand out; Mail decrements it.
  unsigned huge_left_ = options_.huge_attachments;
};

}  // namespace

// The generator is a temporary that lives for the whole call, so the options reference it holds
// stays valid.
std::string GenerateDescription(const MixOptions& options) { return MixGenerator(options).Run(); }

}  // namespace bench_store
