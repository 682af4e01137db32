/*
 * Builds a Notes store from a JSON description by reading it several times through a
 * DescriptionSink, so that only one document or view of it is held in memory at a time.
 * PlanningCopy keeps just the top level and the planning keys of each document and view.
 * Builder::Plan checks that copy, gives every note its note ID and UNID, and records the document
 * keys, view names and forms. WriteStart then writes the database row and the forms, and each
 * WritingPass hands every document and view to WriteDocumentAt or WriteViewAt, which check the
 * rest and write through StoreWriter. Every refusal is a DescriptionError whose place names the
 * key path that holds the fault.
 */
#include "ln/store_builder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

#include "ln/description_stream.h"
#include "ln/ln_internal.h"
#include "ln/nsf_format.h"
#include "ln/standard_forms.h"
#include "ln/store_writer.h"
#include "sys/code_page.h"
#include "sys/utf16.h"

namespace ln {

// The place and the problem are also kept apart, so a caller can report either one, while what()
// gives them joined as "place: problem".
DescriptionError::DescriptionError(std::string place, std::string problem)
    : std::runtime_error(place + ": " + problem),
      place_(std::move(place)),
      problem_(std::move(problem)) {}

namespace {

using Json = DescriptionJson;

// Assigned note IDs start here and step by 4, giving 0x8FA, 0x8FE, 0x902 and so on, with any ID
// already claimed skipped.
constexpr NOTEID kFirstNoteId = 0x8FA;
constexpr uint64_t kMaxAttachmentSize = 1000000000;  // SQLite's largest blob

// Every check in this builder reports its refusal through here, so the only error a malformed
// description raises is a DescriptionError.
[[noreturn]] void Fail(const std::string& place, const std::string& problem) {
  throw DescriptionError(place, problem);
}

// Formats an ID for messages in upper-case hex with a 0x prefix, so 2298 becomes "0x8FA".
std::string Hex(uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%X", v);
  return buffer;
}

// --- Value checks ---------------------------------------------------------

bool IsOneOf(const std::string& key, std::span<const char* const> keys) {
  // Compares the whole key exactly, with case counting, against each name in the table.
  return std::any_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; });
}

// Used with the fixed key tables below. It fails at the first key, in the object's iteration
// order, that the table lacks, and the place it reports is that key's own place.
void CheckKeys(const Json& object, const std::string& place, std::span<const char* const> allowed) {
  for (auto it = object.begin(); it != object.end(); ++it)
    if (!IsOneOf(it.key(), allowed)) Fail(PlaceOfKey(place, it.key()), "unknown key");
}

// Same check for a list written inline at the call. A key such as "Name" is unknown when only
// "name" is allowed.
void CheckKeys(const Json& object, const std::string& place,
               std::initializer_list<const char*> allowed) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool known = std::any_of(allowed.begin(), allowed.end(),
                             [&](const char* key) { return it.key() == key; });
    if (!known) Fail(PlaceOfKey(place, it.key()), "unknown key");
  }
}

// Returns its argument unchanged, so that a check can sit inside an expression that goes on to use
// the value.
const Json& AsObject(const Json& v, const std::string& place) {
  if (!v.is_object()) Fail(place, "not an object");
  return v;
}

const Json& AsArray(const Json& v, const std::string& place) {
  if (!v.is_array()) Fail(place, "not a list");
  return v;
}

// The reference points into `v`, so it stays valid only as long as that JSON value lives.
const std::string& AsString(const Json& v, const std::string& place) {
  if (!v.is_string()) Fail(place, "not a text");
  const std::string& text = v.get_ref<const std::string&>();
  return text;
}

// A text stored as a Notes text: no zero character inside.
const std::string& AsNotesText(const Json& v, const std::string& place) {
  const std::string& text = AsString(v, place);
  if (text.find('\0') != std::string::npos) Fail(place, "a text may not hold the character U+0000");
  return text;
}

bool AsBool(const Json& v, const std::string& place) {
  if (!v.is_boolean()) Fail(place, "not true or false");
  return v.get<bool>();
}

int64_t AsInteger(const Json& v, const std::string& place, int64_t min, int64_t max,
                  const std::string& what) {
  // Accepts only JSON integers, signed or unsigned. A value parsed as a float, such as 3.0, is
  // refused, and so is an unsigned value above INT64_MAX. `what` completes the message, giving
  // "not a note ID (...)".
  bool ok = v.is_number_integer() || v.is_number_unsigned();
  int64_t value = 0;
  if (ok && v.is_number_unsigned()) {
    uint64_t u = v.get<uint64_t>();
    ok = u <= static_cast<uint64_t>(INT64_MAX);
    value = static_cast<int64_t>(u);
  } else if (ok) {
    value = v.get<int64_t>();
  }
  if (!ok || value < min || value > max) Fail(place, "not " + what);
  return value;
}

// Zero is refused because in NoteRef a note ID of 0 means that Plan must assign one.
NOTEID AsNoteId(const Json& v, const std::string& place) {
  return static_cast<NOTEID>(
      AsInteger(v, place, 1, 0xFFFFFFFFLL, "a note ID (a whole number from 1 to 4294967295)"));
}

// The text is split at its first colon, and each half is parsed by ParseHex32. Text with no colon
// is refused.
LNReplicaID AsReplicaId(const Json& v, const std::string& place) {
  const std::string& text = AsString(v, place);
  size_t colon = text.find(':');
  LNReplicaID id;
  if (colon == std::string::npos ||
      !ParseHex32(std::string_view(text).substr(0, colon), &id.First) ||
      !ParseHex32(std::string_view(text).substr(colon + 1), &id.Second))
    Fail(place, "not a replica ID (two 8-digit hexadecimal numbers, \"85257A3B:00512E1F\")");
  return id;
}

LNUniversalID AsUnid(const Json& v, const std::string& place) {
  const std::string& text = AsString(v, place);
  LNUniversalID id;
  if (!ParseUniversalId(text, &id)) Fail(place, "not a universal ID (32 hexadecimal digits)");
  return id;
}

// ISO 8601: YYYY-MM-DDTHH:MM[:SS[.fraction]] with Z or an offset
// (+HH:MM, +HHMM, +HH); or, when allowed, a date alone (YYYY-MM-DD).
bool ParseIsoTime(const std::string& s, bool allow_date_only, LNDatetime* out) {
  // Reads exactly `n` ASCII digits starting at `pos`. It fails when they would run past the end or
  // when any of them is not a digit, and it writes `*value` only on success.
  auto digits = [&](size_t pos, size_t n, int* value) {
    if (pos + n > s.size()) return false;
    int v = 0;
    for (size_t i = pos; i < pos + n; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      v = v * 10 + (s[i] - '0');
    }
    *value = v;
    return true;
  };
  // The date part is checked first: four digits, '-', two digits, '-', two digits, for ten
  // characters in all.
  int year, month, day;
  if (!digits(0, 4, &year) || s.size() < 10 || s[4] != '-' || !digits(5, 2, &month) ||
      s[7] != '-' || !digits(8, 2, &day))
    return false;
  // An LNError thrown while the value is built from its parts is caught below and turns the text
  // into "not a time".
  try {
    if (s.size() == 10) {
      if (!allow_date_only) return false;
      *out = LNDatetime::FromDate(year, month, day);
      return true;
    }
    // Seconds and the fraction default to 0, so "2011-03-07T09:05Z" is read as 09:05:00.00.
    int hour, minute, second = 0, hundredths = 0;
    if (s[10] != 'T' || !digits(11, 2, &hour) || s.size() < 16 || s[13] != ':' ||
        !digits(14, 2, &minute))
      return false;
    size_t pos = 16;
    if (pos < s.size() && s[pos] == ':') {
      if (!digits(pos + 1, 2, &second)) return false;
      pos += 3;
      // The fraction may follow a dot or a comma, and it is cut to hundredths. The first digit is
      // worth 10 and the second 1, while later digits get scale 0 and add nothing. So ".5" gives
      // 50, ".25" gives 25 and ".999" gives 99.
      if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
        size_t start = ++pos;
        int scale = 10;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
          hundredths += (s[pos] - '0') * scale;
          scale /= 10;
          ++pos;
        }
        if (pos == start) return false;
      }
    }
    // The offset is counted in minutes. "+05:30" and "+0530" give 330, "+01" gives 60, and
    // "-08:00" gives -480.
    int zone = 0;
    if (pos < s.size() && s[pos] == 'Z') {
      ++pos;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
      int sign = s[pos] == '-' ? -1 : 1;
      int zh, zm = 0;
      if (!digits(pos + 1, 2, &zh)) return false;
      pos += 3;
      if (pos < s.size() && s[pos] == ':') {
        if (!digits(pos + 1, 2, &zm)) return false;
        pos += 3;
      } else if (pos + 2 <= s.size() && digits(pos, 2, &zm)) {
        pos += 2;
      }
      // Only the offset minutes are range-checked here. The hours go to FromParts as they are.
      if (zm > 59) return false;
      zone = sign * (zh * 60 + zm);
    } else {
      return false;  // a time needs its offset
    }
    // Any text after the offset makes the whole value invalid.
    if (pos != s.size()) return false;
    *out = LNDatetime::FromParts(year, month, day, hour, minute, second, hundredths, zone);
    return true;
  } catch (const LNError&) {
    return false;
  }
}

// With `allow_date_only` false, a bare date such as "1980-03-15" is refused. Note dates use false,
// and item values use true.
LNDatetime AsTime(const Json& v, const std::string& place, bool allow_date_only) {
  LNDatetime value;
  if (!v.is_string() || !ParseIsoTime(v.get<std::string>(), allow_date_only, &value))
    Fail(place, allow_date_only
                    ? "not a date-time (2011-03-07T09:05:00+01:00) or a date (1980-03-15)"
                    : "not a date-time with an offset (2011-03-07T09:05:00+01:00)");
  return value;
}

// RFC 4648 base64; white space is skipped, the padding may be left out.
std::string AsBase64(const Json& v, const std::string& place) {
  // Each character gives 6 bits, and every 4 characters give 3 bytes. Any character outside the
  // alphabet fails and is named in the message.
  const std::string& text = AsString(v, place);
  std::string out;
  // This is the exact size when there is no white space and the input is a whole number of groups.
  // Otherwise the string grows as needed.
  out.reserve(text.size() / 4 * 3);
  uint32_t bits = 0;
  int count = 0;
  size_t padding = 0;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    int d;
    if (c >= 'A' && c <= 'Z')
      d = c - 'A';
    else if (c >= 'a' && c <= 'z')
      d = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      d = c - '0' + 52;
    else if (c == '+')
      d = 62;
    else if (c == '/')
      d = 63;
    else if (c == '=') {
      // Padding characters are only counted. A data character after any padding fails at the next
      // check.
      ++padding;
      continue;
    } else {
      Fail(place, "not base64 (the character '" + std::string(1, c) + "' is not in its alphabet)");
    }
    if (padding) Fail(place, "not base64 (text after the padding)");
    // `bits` holds at most 24 bits, because it is emptied after each full group of four
    // characters.
    bits = (bits << 6) | static_cast<uint32_t>(d);
    if (++count == 4) {
      out.push_back(static_cast<char>((bits >> 16) & 0xFF));
      out.push_back(static_cast<char>((bits >> 8) & 0xFF));
      out.push_back(static_cast<char>(bits & 0xFF));
      bits = 0;
      count = 0;
    }
  }
  // One leftover character holds 6 bits, too few for a byte. Two leftover characters (12 bits)
  // give one byte from their top 8 bits, and three (18 bits) give two bytes. So 6 characters
  // decode to 3 + 1 = 4 bytes.
  if (count == 1) Fail(place, "not base64 (its length is wrong)");
  if (count == 2) out.push_back(static_cast<char>((bits >> 4) & 0xFF));
  if (count == 3) {
    out.push_back(static_cast<char>((bits >> 10) & 0xFF));
    out.push_back(static_cast<char>((bits >> 2) & 0xFF));
  }
  // Padding must exactly fill the last group: "==" after two leftover characters, "=" after three,
  // or none at all. Padding after a complete group, or more than two '=', is refused.
  if (padding > 2 || (padding && count == 0) || (padding && count + padding != 4))
    Fail(place, "not base64 (wrong padding)");
  return out;
}

// These are the standard FNV-1a hashes, 32- and 64-bit, with their usual offset bases and primes.
// Their results are stable from run to run, so derived IDs repeat for the same input.
uint32_t Fnv1a32(std::string_view bytes) {
  uint32_t h = 2166136261u;
  for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
  return h;
}

uint64_t Fnv1a64(std::string_view bytes) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

// The same replica ID and note ID always give the same UNID. The file part is the replica ID; the
// note part is the note ID plus a hash of the encoded replica ID and note ID. Nothing varies on a
// collision, so a clash with a given UNID is refused by ClaimUnid.
LNUniversalID DerivedUnid(const LNReplicaID& replica, NOTEID note_id) {
  LNUniversalID id;
  id.File[0] = replica.First;
  id.File[1] = replica.Second;
  id.Note[0] = note_id;
  std::string seed = format::EncodeReplicaID(replica);
  format::PutU32(seed, note_id);
  id.Note[1] = Fnv1a32(seed);
  return id;
}

// --- The description ----------------------------------------------------

// The keys of a document and of a view, and those of them that planning
// reads; the first pass keeps only these of each document and view.
constexpr const char* kDocumentKeys[] = {
    "key",       "noteId", "unid",        "form",  "created", "modified",   "signed",
    "encrypted", "sealed", "decryptable", "fault", "items",   "attachments"};
constexpr const char* kDocumentPlanKeys[] = {"key", "noteId", "unid"};
constexpr const char* kViewKeys[] = {"name", "folder",  "type", "noteId",
                                     "unid", "entries", "fault"};
constexpr const char* kViewPlanKeys[] = {"name", "noteId", "unid"};

// A zero NoteId means Plan has not yet given the note its ID. The Unid is only meaningful once
// Plan has finished.
struct NoteRef {
  NOTEID NoteId = 0;
  LNUniversalID Unid;
};

// Holds the plan between passes: note IDs and UNIDs by position in the description, keys and view
// names for links and entries, and the forms, together with the running summary.
class Builder {
 public:
  explicit Builder(std::string base_folder) : base_folder_(std::move(base_folder)) {}

  // Checks the top level, gives every note its note ID and UNID, and
  // learns the document keys and view names that links refer to. `root`
  // needs only what PlanningCopy keeps, and is not used afterwards.
  void Plan(const Json& root);
  // Writes the database row and the forms; then each document and each
  // view follow, in order.
  void WriteStart(StoreWriter& out);
  // `index` is the element's position in its list. It must fall within the count that Plan saw.
  void WriteDocumentAt(StoreWriter& out, const Json& doc, size_t index);
  void WriteViewAt(StoreWriter& out, const Json& view, size_t index);
  const StoreSummary& Summary() const { return summary_; }

 private:
  // A form to write, either described or standard, with the IDs that Plan gave it.
  struct FormPlan {
    NOTEID NoteId = 0;
    LNUniversalID Unid;
    FormSpec Form;
  };

  // What holds a note ID or UNID, for the message when another note
  // claims it too: kept small, since there is one per note.
  struct Owner {
    // kAssigned carries no index, since a note ID that Plan assigns has no description element to
    // name.
    enum Kind : uint8_t { kDocument, kView, kForm, kAssigned };
    Kind What = kAssigned;
    uint32_t Index = 0;
  };
  std::string PlaceOf(Owner owner) const;
  void ClaimNoteId(NOTEID id, Owner owner);
  void ClaimUnid(const LNUniversalID& id, Owner owner);
  NOTEID NextNoteId();

  void WriteDocument(StoreWriter& out, const Json& doc, const std::string& place, size_t index);
  void WriteView(StoreWriter& out, const Json& view, const std::string& place, size_t index);

  // Item values.
  struct ItemValue {
    uint16_t Type = 0;
    uint32_t Flags = 0;
    std::string Bytes;
  };
  ItemValue ReadItem(const Json& v, const std::string& place);

  // Rich text.
  struct RichContext {
    std::vector<std::string> AttachmentNames;
    std::vector<LNRTElement> Links;  // every document link, for $Links
  };
  std::vector<LNRTElement> ReadBlocks(const Json& v, const std::string& place, int depth);
  LNRTElement ReadBlock(const Json& v, const std::string& place, int depth);
  void ReadRuns(const Json& v, const std::string& place, std::vector<LNRTElement>& out);
  LNRTElement ReadDocLink(const Json& v, const std::string& place);

  // Relative attachment "file" paths are resolved against this folder.
  std::string base_folder_;
  std::string title_;
  LNReplicaID replica_;
  // Combines the two 32-bit halves of each part into one value and mixes the file and note parts.
  // It needs a size_t of 64 bits for the shifts by 32.
  struct UnidHash {
    size_t operator()(const LNUniversalID& id) const {
      return (static_cast<size_t>(id.File[0]) << 32 ^ id.File[1]) * 31 +
             (static_cast<size_t>(id.Note[0]) << 32 ^ id.Note[1]);
    }
  };
  struct UnidEqual {
    bool operator()(const LNUniversalID& a, const LNUniversalID& b) const {
      return a.File[0] == b.File[0] && a.File[1] == b.File[1] && a.Note[0] == b.Note[0] &&
             a.Note[1] == b.Note[1];
    }
  };
  // Only Plan uses these two maps, to refuse duplicates and to name the holder. Plan empties them
  // when it ends.
  std::unordered_map<NOTEID, Owner> note_ids_;                           // note ID -> holder
  std::unordered_map<LNUniversalID, Owner, UnidHash, UnidEqual> unids_;  // UNID -> holder
  std::vector<NoteRef> documents_;                                       // per document
  std::vector<NoteRef> views_;                                           // per view
  // Maps each document key to its document's index. Keys are unique, because Plan refuses a
  // duplicate.
  std::unordered_map<std::string, size_t> keys_;                         // document key -> index
  // View names may repeat. emplace keeps the first index, so links and lookups by name find the
  // first view that has the name.
  std::unordered_map<std::string, size_t> view_names_;                   // view name -> first index
  // The described forms, in their order, followed by each standard form whose name no described
  // form takes.
  std::vector<FormPlan> forms_;
  NOTEID next_id_ = kFirstNoteId;
  // Points at the RichContext of the document being written, and only while its items are read.
  // ReadBlock records document links and checks attachment names through it.
  RichContext* rich_ = nullptr;
  StoreSummary summary_;
};

// Names a holder for error messages: a description path for documents and views, the form's name
// for forms, and a fixed phrase for assigned IDs.
std::string Builder::PlaceOf(Owner owner) const {
  switch (owner.What) {
    case Owner::kDocument:
      return PlaceOfIndex("documents", owner.Index);
    case Owner::kView:
      return PlaceOfIndex("views", owner.Index);
    case Owner::kForm:
      return "the form " + forms_[owner.Index].Form.Name;
    case Owner::kAssigned:
      break;
  }
  return "an assigned note ID";
}

// A second claim fails at the new claimer and names the first holder. For example, two documents
// with noteId 0x900 fail at the later one, "already used by" the earlier.
void Builder::ClaimNoteId(NOTEID id, Owner owner) {
  auto [it, fresh] = note_ids_.emplace(id, owner);
  if (!fresh)
    Fail(PlaceOf(owner), "note ID " + Hex(id) + " is already used by " + PlaceOf(it->second));
}

void Builder::ClaimUnid(const LNUniversalID& id, Owner owner) {
  auto [it, fresh] = unids_.emplace(id, owner);
  if (!fresh)
    Fail(PlaceOf(owner), "UNID " + id.GetText() + " is already used by " + PlaceOf(it->second));
}

// Skips every ID already claimed. If a document claims 0x8FE explicitly, the unnumbered notes get
// 0x8FA, 0x902, 0x906 and so on.
NOTEID Builder::NextNoteId() {
  while (note_ids_.count(next_id_)) next_id_ += 4;
  NOTEID id = next_id_;
  next_id_ += 4;
  return id;
}

// Order matters here. Explicit note IDs are claimed before any are assigned, and given UNIDs
// before any are derived, so an assigned or derived value never takes one that the description
// names.
void Builder::Plan(const Json& root) {
  const std::string top = "top level";
  AsObject(root, top);
  // The empty place makes an unknown top-level key's place just the key itself.
  CheckKeys(root, "", {"title", "replicaId", "forms", "documents", "views"});
  if (root.contains("title")) title_ = AsNotesText(root["title"], "title");
  if (root.contains("replicaId")) {
    replica_ = AsReplicaId(root["replicaId"], "replicaId");
  } else {
    // Without a replicaId, the ID is a hash of the title, so one title always gives the same
    // replica ID. The upper 32 bits become First and the lower 32 bits Second.
    uint64_t h = Fnv1a64("replica:" + title_);
    replica_.First = static_cast<uint32_t>(h >> 32);
    replica_.Second = static_cast<uint32_t>(h);
  }

  // A missing list is treated as an empty one, so documents, views and forms are all optional.
  static const Json kEmpty = Json::array();
  const Json& documents =
      root.contains("documents") ? AsArray(root["documents"], "documents") : kEmpty;
  const Json& views = root.contains("views") ? AsArray(root["views"], "views") : kEmpty;
  const Json& forms = root.contains("forms") ? AsArray(root["forms"], "forms") : kEmpty;

  // Explicit note IDs first, so that assigned ones never take them.
  documents_.resize(documents.size());
  views_.resize(views.size());
  // Each document's keys are checked here against the full key table. This works even on the
  // planning copy, because PlanningCopy keeps the names of unknown keys.
  for (size_t i = 0; i < documents.size(); ++i) {
    std::string place = PlaceOfIndex("documents", i);
    const Json& doc = AsObject(documents[i], place);
    CheckKeys(doc, place, kDocumentKeys);
    if (doc.contains("noteId")) {
      documents_[i].NoteId = AsNoteId(doc["noteId"], PlaceOfKey(place, "noteId"));
      ClaimNoteId(documents_[i].NoteId, {Owner::kDocument, static_cast<uint32_t>(i)});
    }
    if (doc.contains("key")) {
      const std::string& key = AsString(doc["key"], PlaceOfKey(place, "key"));
      // A document key must be non-empty and unique, because links and view entries find documents
      // by their key.
      if (key.empty()) Fail(PlaceOfKey(place, "key"), "empty");
      auto [it, fresh] = keys_.emplace(key, i);
      if (!fresh)
        Fail(PlaceOfKey(place, "key"),
             "the key " + key + " is already used by " + PlaceOfIndex("documents", it->second));
    }
  }
  for (size_t i = 0; i < views.size(); ++i) {
    std::string place = PlaceOfIndex("views", i);
    const Json& view = AsObject(views[i], place);
    CheckKeys(view, place, kViewKeys);
    if (!view.contains("name")) Fail(place, "the key name is missing");
    const std::string& name = AsNotesText(view["name"], PlaceOfKey(place, "name"));
    if (name.empty()) Fail(PlaceOfKey(place, "name"), "empty");
    // View names are checked and recorded here, but duplicates are allowed (see view_names_).
    view_names_.emplace(name, i);
    if (view.contains("noteId")) {
      views_[i].NoteId = AsNoteId(view["noteId"], PlaceOfKey(place, "noteId"));
      ClaimNoteId(views_[i].NoteId, {Owner::kView, static_cast<uint32_t>(i)});
    }
  }
  // A second form with the same name is refused. A described form named like a standard form
  // replaces it, because the standard forms are added below only under unused names.
  std::set<std::string> form_names;
  for (size_t i = 0; i < forms.size(); ++i) {
    std::string place = PlaceOfIndex("forms", i);
    const Json& form = AsObject(forms[i], place);
    CheckKeys(form, place, {"name", "fields"});
    if (!form.contains("name")) Fail(place, "the key name is missing");
    FormPlan plan;
    plan.Form.Name = AsNotesText(form["name"], PlaceOfKey(place, "name"));
    if (plan.Form.Name.empty()) Fail(PlaceOfKey(place, "name"), "empty");
    if (!form_names.insert(plan.Form.Name).second)
      Fail(PlaceOfKey(place, "name"), "a form named " + plan.Form.Name + " is already defined");
    if (form.contains("fields")) {
      const Json& fields = AsArray(form["fields"], PlaceOfKey(place, "fields"));
      for (size_t f = 0; f < fields.size(); ++f) {
        std::string fplace = PlaceOfIndex(PlaceOfKey(place, "fields"), f);
        const Json& field = AsObject(fields[f], fplace);
        CheckKeys(field, fplace, {"name", "type"});
        if (!field.contains("name")) Fail(fplace, "the key name is missing");
        FormFieldSpec field_spec;
        field_spec.Name = AsNotesText(field["name"], PlaceOfKey(fplace, "name"));
        if (field_spec.Name.empty()) Fail(PlaceOfKey(fplace, "name"), "empty");
        if (field.contains("type")) {
          // A field without a type keeps FormFieldSpec's default, text.
          static const std::map<std::string, LNFIELDTYPE> kTypes = {
              {"text", LNFIELDTYPE_TEXT},         {"number", LNFIELDTYPE_NUMBER},
              {"datetime", LNFIELDTYPE_DATETIME}, {"names", LNFIELDTYPE_NAMES},
              {"keywords", LNFIELDTYPE_KEYWORDS}, {"richtext", LNFIELDTYPE_RICHTEXT}};
          const std::string& type = AsString(field["type"], PlaceOfKey(fplace, "type"));
          auto it = kTypes.find(type);
          if (it == kTypes.end())
            Fail(PlaceOfKey(fplace, "type"),
                 "not a field type (text, number, datetime, names, keywords or richtext)");
          field_spec.Type = it->second;
        }
        plan.Form.Fields.push_back(std::move(field_spec));
      }
    }
    forms_.push_back(std::move(plan));
  }
  // The standard forms have no described index, so PlaceOf names them by their form name.
  for (const FormSpec& standard : StandardForms())
    if (!form_names.count(standard.Name)) forms_.push_back(FormPlan{0, {}, standard});

  // Assigned note IDs: documents, then views, then forms.
  for (NoteRef& ref : documents_)
    if (!ref.NoteId) ClaimNoteId(ref.NoteId = NextNoteId(), {Owner::kAssigned});
  for (NoteRef& ref : views_)
    if (!ref.NoteId) ClaimNoteId(ref.NoteId = NextNoteId(), {Owner::kAssigned});
  // Forms always get assigned IDs, and after every document and view, so that the description's
  // notes take the lower numbers.
  for (FormPlan& form : forms_) ClaimNoteId(form.NoteId = NextNoteId(), {Owner::kAssigned});

  // UNIDs: the given ones, then the derived ones.
  for (size_t i = 0; i < documents.size(); ++i)
    if (documents[i].contains("unid")) {
      // Given UNIDs are claimed first, so when a derived UNID equals a given one, the note with
      // the derived UNID is refused and the message names the holder of the given one.
      std::string place = PlaceOfKey(PlaceOfIndex("documents", i), "unid");
      documents_[i].Unid = AsUnid(documents[i]["unid"], place);
      ClaimUnid(documents_[i].Unid, {Owner::kDocument, static_cast<uint32_t>(i)});
    }
  for (size_t i = 0; i < views.size(); ++i)
    if (views[i].contains("unid")) {
      std::string place = PlaceOfKey(PlaceOfIndex("views", i), "unid");
      views_[i].Unid = AsUnid(views[i]["unid"], place);
      ClaimUnid(views_[i].Unid, {Owner::kView, static_cast<uint32_t>(i)});
    }
  // Derived UNIDs need the final note IDs, which is why they are made only after all note IDs are
  // settled.
  for (size_t i = 0; i < documents.size(); ++i)
    if (!documents[i].contains("unid"))
      ClaimUnid(documents_[i].Unid = DerivedUnid(replica_, documents_[i].NoteId),
                {Owner::kDocument, static_cast<uint32_t>(i)});
  for (size_t i = 0; i < views.size(); ++i)
    if (!views[i].contains("unid"))
      ClaimUnid(views_[i].Unid = DerivedUnid(replica_, views_[i].NoteId),
                {Owner::kView, static_cast<uint32_t>(i)});
  for (size_t i = 0; i < forms_.size(); ++i)
    ClaimUnid(forms_[i].Unid = DerivedUnid(replica_, forms_[i].NoteId),
              {Owner::kForm, static_cast<uint32_t>(i)});
  // Writing needs neither: give their memory back before the store grows.
  decltype(note_ids_)().swap(note_ids_);
  decltype(unids_)().swap(unids_);
}

// Must run after Plan and before any document or view. It writes the title, the replica ID and
// every form before the first document is written.
void Builder::WriteStart(StoreWriter& out) {
  out.WriteInfo(title_, replica_);
  static const LNDatetime kDefaultTime = LNDatetime::FromParts(2011, 1, 1, 0, 0, 0, 0, 0);
  for (const FormPlan& form : forms_) {
    out.AddNote(form.NoteId, kNoteClassForm, form.Unid, form.Form.Name, kDefaultTime, kDefaultTime,
                0, 0);
    out.AddForm(form.NoteId, form.Form.Name);
    for (size_t f = 0; f < form.Form.Fields.size(); ++f)
      out.AddFormField(form.NoteId, static_cast<int>(f), form.Form.Fields[f].Name,
                       form.Form.Fields[f].Type);
  }
  // These counts come from the plan. Attachments are counted later, as each document is written.
  summary_.Forms = forms_.size();
  summary_.Documents = documents_.size();
  summary_.Views = views_.size();
}

// Reading the description again may find it changed since it was planned.
[[noreturn]] void FailChanged() { Fail("description", "the file changed while mkdb read it"); }

void Builder::WriteDocumentAt(StoreWriter& out, const Json& doc, size_t index) {
  // The writing pass re-reads the description. An index beyond the planned count, or an element
  // that is no longer an object, means the file changed since planning.
  if (index >= documents_.size() || !doc.is_object()) FailChanged();
  WriteDocument(out, doc, PlaceOfIndex("documents", index), index);
  // Counted only after WriteDocument has returned, so a document that fails adds nothing to the
  // summary.
  if (doc.contains("attachments")) summary_.Attachments += doc["attachments"].size();
}

void Builder::WriteViewAt(StoreWriter& out, const Json& view, size_t index) {
  if (index >= views_.size() || !view.is_object() || !view.contains("name") ||
      !view["name"].is_string())
    FailChanged();
  // The name was already checked by Plan. Here it only needs to still be a text, because WriteView
  // reads it without a further check.
  WriteView(out, view, PlaceOfIndex("views", index), index);
}

// --- Documents --------------------------------------------------------------

void Builder::WriteDocument(StoreWriter& out, const Json& doc, const std::string& place,
                            size_t index) {
  // The note ID and UNID come from the plan, because links elsewhere already refer to them.
  const NoteRef& ref = documents_[index];
  static const LNDatetime kDefaultTime = LNDatetime::FromParts(2011, 1, 1, 0, 0, 0, 0, 0);
  // Note times need an offset, and a bare date is refused. Missing times default to 2011-01-01
  // 00:00 at offset zero.
  LNDatetime created = doc.contains("created")
                           ? AsTime(doc["created"], PlaceOfKey(place, "created"), false)
                           : kDefaultTime;
  LNDatetime modified = doc.contains("modified")
                            ? AsTime(doc["modified"], PlaceOfKey(place, "modified"), false)
                            : kDefaultTime;
  uint32_t flags = 0;
  if (doc.contains("signed") && AsBool(doc["signed"], PlaceOfKey(place, "signed")))
    flags |= kNoteSigned;
  if (doc.contains("encrypted") && AsBool(doc["encrypted"], PlaceOfKey(place, "encrypted")))
    flags |= kNoteEncrypted;
  // Only an explicit false sets the cannot-decrypt flag. Leaving the key out, or giving true,
  // leaves the flag clear.
  if (doc.contains("decryptable") && !AsBool(doc["decryptable"], PlaceOfKey(place, "decryptable")))
    flags |= kNoteCannotDecrypt;
  if (doc.contains("fault")) {
    const std::string& fault = AsString(doc["fault"], PlaceOfKey(place, "fault"));
    if (fault == "open")
      flags |= kNoteFaultOpen;
    else if (fault == "read")
      flags |= kNoteFaultRead;
    else
      Fail(PlaceOfKey(place, "fault"), "not a document fault (\"open\" or \"read\")");
  }

  // Attachments first: rich text may show their icons.
  RichContext rich;
  // Exactly one source fills each plan: Bytes for base64 or text, File for a file, or Generated
  // with Seed for made-up content.
  struct AttachmentPlan {
    std::string Name;
    bool Fault = false;
    uint64_t Size = 0;
    std::string Bytes;  // base64 or text
    std::string File;   // a file to copy
    bool Generated = false;
    uint32_t Seed = 0;
  };
  std::vector<AttachmentPlan> attachments;
  if (doc.contains("attachments")) {
    std::string aplace = PlaceOfKey(place, "attachments");
    const Json& list = AsArray(doc["attachments"], aplace);
    for (size_t a = 0; a < list.size(); ++a) {
      std::string p = PlaceOfIndex(aplace, a);
      const Json& att = AsObject(list[a], p);
      CheckKeys(att, p, {"name", "base64", "text", "size", "seed", "file", "fault"});
      AttachmentPlan plan;
      if (!att.contains("name")) Fail(p, "the key name is missing");
      plan.Name = AsNotesText(att["name"], PlaceOfKey(p, "name"));
      if (plan.Name.empty()) Fail(PlaceOfKey(p, "name"), "empty");
      // The source count adds up the bools. An attachment with both "text" and "file" counts 2 and
      // is refused, and one with neither counts 0 and is refused too.
      int sources = att.contains("base64") + att.contains("text") + att.contains("size") +
                    att.contains("file");
      if (sources != 1) Fail(p, "needs exactly one of base64, text, size and file");
      if (att.contains("seed") && !att.contains("size"))
        Fail(PlaceOfKey(p, "seed"), "only goes with size");
      if (att.contains("base64")) {
        plan.Bytes = AsBase64(att["base64"], PlaceOfKey(p, "base64"));
        // Size is the length of the decoded bytes, not of the base64 text.
        plan.Size = plan.Bytes.size();
      } else if (att.contains("text")) {
        // Text is stored as its UTF-8 bytes, unchanged. It is read with AsString, so it may hold
        // U+0000.
        plan.Bytes = AsString(att["text"], PlaceOfKey(p, "text"));
        plan.Size = plan.Bytes.size();
      } else if (att.contains("size")) {
        plan.Generated = true;
        // Generated content is never held in memory, so this range is the only limit on its size.
        plan.Size = static_cast<uint64_t>(AsInteger(att["size"], PlaceOfKey(p, "size"), 0,
                                                    kMaxAttachmentSize,
                                                    "a size in bytes (0 to 1000000000)"));
        if (att.contains("seed"))
          plan.Seed =
              static_cast<uint32_t>(AsInteger(att["seed"], PlaceOfKey(p, "seed"), 0, 0xFFFFFFFFLL,
                                              "a seed (a whole number from 0 to 4294967295)"));
      } else {
        const std::string& file = AsString(att["file"], PlaceOfKey(p, "file"));
        std::filesystem::path path(file);
        // A relative file path is resolved against the description's folder, not against the
        // working directory.
        if (path.is_relative()) path = std::filesystem::path(base_folder_) / path;
        plan.File = path.string();
        std::error_code ec;
        // The file's existence and size are checked now. Its bytes are read only later, when the
        // blob is written.
        if (!std::filesystem::is_regular_file(plan.File, ec))
          Fail(PlaceOfKey(p, "file"), "no such file: " + plan.File);
        uintmax_t size = std::filesystem::file_size(plan.File, ec);
        if (ec) Fail(PlaceOfKey(p, "file"), "cannot read " + plan.File + ": " + ec.message());
        if (size > kMaxAttachmentSize) Fail(PlaceOfKey(p, "file"), "larger than 1000000000 bytes");
        plan.Size = size;
      }
      if (att.contains("fault")) {
        const std::string& fault = AsString(att["fault"], PlaceOfKey(p, "fault"));
        if (fault != "detach") Fail(PlaceOfKey(p, "fault"), "not an attachment fault (\"detach\")");
        plan.Fault = true;
      }
      // The names are recorded before the items are read, so that rich-text attachment blocks can
      // be checked against them.
      rich.AttachmentNames.push_back(plan.Name);
      attachments.push_back(std::move(plan));
    }
  }

  // Items, in order: Form (from the form key), the items, $Links.
  std::string form;
  struct PlannedItem {
    std::string Name;
    ItemValue Value;
  };
  std::vector<PlannedItem> items;
  const Json* item_object = nullptr;
  // The items object is fetched first, so the form key can be checked against an explicit Form
  // item.
  if (doc.contains("items")) item_object = &AsObject(doc["items"], PlaceOfKey(place, "items"));
  if (doc.contains("form")) {
    form = AsNotesText(doc["form"], PlaceOfKey(place, "form"));
    // A document gets one Form item at most: one from the form key, or one among its items, but
    // never both.
    if (item_object)
      for (auto it = item_object->begin(); it != item_object->end(); ++it)
        if (SameItemName(it.key(), "Form"))
          Fail(PlaceOfKey(PlaceOfKey(place, "items"), it.key()),
               "the item Form is already given by the key form");
    // The form key becomes the first item, a one-entry text list with the summary flag.
    items.push_back(
        {"Form", {LNITEMTYPE_TEXT, LNITEMFLAGS_SUMMARY, format::EncodeTextList({form})}});
  }
  bool explicit_links = false;
  // rich_ must point at this context while ReadItem runs, because rich-text values reach it
  // through ReadBlock.
  rich_ = &rich;
  if (item_object) {
    for (auto it = item_object->begin(); it != item_object->end(); ++it) {
      std::string iplace = PlaceOfKey(PlaceOfKey(place, "items"), it.key());
      if (it.key().empty()) Fail(iplace, "an item needs a name");
      if (it.key().find('\0') != std::string::npos)
        Fail(iplace, "an item name may not hold U+0000");
      ItemValue value = ReadItem(it.value(), iplace);
      if (SameItemName(it.key(), "$Links")) explicit_links = true;
      // Without a form key, a text item Form names the form.
      if (!doc.contains("form") && form.empty() && SameItemName(it.key(), "Form") &&
          value.Type == LNITEMTYPE_TEXT) {
        // Only the first entry of the text list names the form, and an empty list leaves the
        // note's form empty.
        std::vector<std::string> texts = format::DecodeTextList(value.Bytes);
        if (!texts.empty()) form = texts[0];
      }
      items.push_back({it.key(), std::move(value)});
    }
  }
  rich_ = nullptr;
  // Any document link in the rich text sets the note's has-links flag. An explicit $Links item is
  // kept as given and suppresses the generated one.
  if (!rich.Links.empty()) {
    flags |= kNoteHasLinks;
    if (!explicit_links)
      items.push_back({"$Links", {LNITEMTYPE_NOTELINKS, 0, format::EncodeNoteLinks(rich.Links)}});
  }

  // Each sealed name must match an item the document will hold. That includes the Form and $Links
  // items made above.
  std::vector<std::string> sealed;
  if (doc.contains("sealed")) {
    std::string splace = PlaceOfKey(place, "sealed");
    const Json& list = AsArray(doc["sealed"], splace);
    for (size_t s = 0; s < list.size(); ++s) {
      const std::string& name = AsString(list[s], PlaceOfIndex(splace, s));
      bool found = std::any_of(items.begin(), items.end(), [&](const PlannedItem& item) {
        return SameItemName(item.Name, name);
      });
      if (!found) Fail(PlaceOfIndex(splace, s), "the document has no item named " + name);
      sealed.push_back(name);
    }
  }

  // The note row is written first, with its attachment count, and its items and attachments follow
  // under the same note ID.
  out.AddNote(ref.NoteId, kNoteClassDocument, ref.Unid, form, created, modified, flags,
              static_cast<int>(attachments.size()));
  // An item's sequence number is its position: Form first when given by the key, then the
  // described items in order, then any generated $Links.
  for (size_t s = 0; s < items.size(); ++s) {
    bool is_sealed = std::any_of(sealed.begin(), sealed.end(), [&](const std::string& n) {
      return SameItemName(n, items[s].Name);
    });
    out.AddItem(ref.NoteId, static_cast<int>(s), items[s].Name, items[s].Value.Type,
                items[s].Value.Flags, is_sealed, items[s].Value.Bytes);
  }
  for (size_t a = 0; a < attachments.size(); ++a) {
    const AttachmentPlan& plan = attachments[a];
    std::string p = PlaceOfIndex(PlaceOfKey(place, "attachments"), a);
    int64_t blob_id;
    uint32_t checksum = 0;
    // Generated bytes depend only on position and seed, so any offset can be filled without state.
    // Byte k is (k*31 + seed) mod 256.
    if (plan.Generated) {
      uint32_t seed = plan.Seed;
      blob_id = out.AddBlob(
          plan.Size,
          [seed](char* buffer, size_t n, uint64_t offset) {
            // With seed 7, the first bytes are 7, 38 and 69. With seed 0, the byte at offset 9 is
            // 279 mod 256 = 23.
            for (size_t i = 0; i < n; ++i)
              buffer[i] = static_cast<char>(((offset + i) * 31 + seed) % 256);
          },
          &checksum);
    } else if (!plan.File.empty()) {
      // The file is opened only when its blob is written, and the stream reads it front to back.
      // This relies on AddBlob asking for the bytes in order.
      std::ifstream in(plan.File, std::ios::binary);
      if (!in)
        Fail(PlaceOfKey(p, "file"), "cannot read " + plan.File + ": " + std::strerror(errno));
      blob_id = out.AddBlob(
          plan.Size,
          [&](char* buffer, size_t n, uint64_t) {
            // A file that has become shorter since planning makes the read fail, and that failure
            // aborts the build with a DescriptionError.
            if (!in.read(buffer, static_cast<std::streamsize>(n)))
              Fail(PlaceOfKey(p, "file"),
                   "cannot read " + plan.File + " (it changed while being read)");
          },
          &checksum);
    } else {
      // The bytes are copied at the offset that AddBlob asks for. Size equals the length of
      // `bytes`, which keeps the copy within it.
      const std::string& bytes = plan.Bytes;
      blob_id = out.AddBlob(
          plan.Size,
          [&bytes](char* buffer, size_t n, uint64_t offset) {
            std::memcpy(buffer, bytes.data() + offset, n);
          },
          &checksum);
    }
    // The attachment row refers to the blob just written, along with the checksum that AddBlob
    // computed while filling it.
    out.AddAttachment(ref.NoteId, static_cast<int>(a), plan.Name, plan.Size, plan.Fault, blob_id,
                      checksum);
  }
}

// Maps a JSON value to item type, flags and encoded bytes. A text gives a one-entry text list, a
// list gives a text list, a number gives a number, and an object names its kind with exactly one
// key.
Builder::ItemValue Builder::ReadItem(const Json& v, const std::string& place) {
  ItemValue value;
  // Text, number and time items default to the summary flag. The rich text, HTML, MIME and raw
  // kinds reset it to 0 below.
  value.Flags = LNITEMFLAGS_SUMMARY;
  if (v.is_string()) {
    value.Type = LNITEMTYPE_TEXT;
    value.Bytes = format::EncodeTextList({AsNotesText(v, place)});
    return value;
  }
  if (v.is_array()) {
    std::vector<std::string> texts;
    for (size_t i = 0; i < v.size(); ++i)
      texts.push_back(AsNotesText(v[i], PlaceOfIndex(place, i)));
    value.Type = LNITEMTYPE_TEXT;
    value.Bytes = format::EncodeTextList(texts);
    return value;
  }
  if (v.is_number()) {
    double d = v.get<double>();
    if (!std::isfinite(d)) Fail(place, "not a finite number");
    value.Type = LNITEMTYPE_NUMBER;
    value.Bytes = format::EncodeNumbers({d});
    return value;
  }
  if (!v.is_object())
    Fail(place, "not an item value (a text, a list of texts, a number or a value object)");

  // An object holding two kinds is refused, and the message names the first two kinds found, in
  // this table's order.
  static const char* const kKinds[] = {"numbers", "datetime", "datetimes", "richtext",
                                       "html",    "mime",     "raw"};
  const char* kind = nullptr;
  for (const char* k : kKinds)
    if (v.contains(k)) {
      if (kind) Fail(place, std::string("holds both ") + kind + " and " + k);
      kind = k;
    }
  if (!kind)
    Fail(place,
         "not a value object (one of numbers, datetime, datetimes, richtext, html, mime, raw)");
  std::string kplace = PlaceOfKey(place, kind);
  std::string k = kind;
  // Every element must be a finite JSON number. NaN and infinity are refused by name at their
  // index.
  if (k == "numbers") {
    CheckKeys(v, place, {"numbers", "flags"});
    std::vector<double> numbers;
    const Json& list = AsArray(v["numbers"], kplace);
    for (size_t i = 0; i < list.size(); ++i) {
      if (!list[i].is_number() || !std::isfinite(list[i].get<double>()))
        Fail(PlaceOfIndex(kplace, i), "not a number");
      numbers.push_back(list[i].get<double>());
    }
    value.Type = LNITEMTYPE_NUMBER;
    value.Bytes = format::EncodeNumbers(numbers);
  } else if (k == "datetime") {
    CheckKeys(v, place, {"datetime", "flags"});
    value.Type = LNITEMTYPE_TIME;
    // Unlike note times, item time values may be a bare date.
    value.Bytes = format::EncodeTime(AsTime(v["datetime"], kplace, true));
  } else if (k == "datetimes") {
    CheckKeys(v, place, {"datetimes", "flags"});
    std::vector<LNDatetime> times;
    const Json& list = AsArray(v["datetimes"], kplace);
    for (size_t i = 0; i < list.size(); ++i)
      times.push_back(AsTime(list[i], PlaceOfIndex(kplace, i), true));
    value.Type = LNITEMTYPE_TIME_LIST;
    value.Bytes = format::EncodeTimeList(times);
  } else if (k == "richtext") {
    CheckKeys(v, place, {"richtext", "flags"});
    value.Type = LNITEMTYPE_RICHTEXT;
    value.Flags = 0;
    // Links and attachment blocks found while reading go into rich_, which WriteDocument set
    // before the items.
    value.Bytes = format::EncodeRichText(ReadBlocks(v["richtext"], kplace, 0));
  } else if (k == "html") {
    CheckKeys(v, place, {"html", "encoding", "flags"});
    const std::string& html = AsString(v["html"], kplace);
    std::string encoding = "utf-16le";
    if (v.contains("encoding")) encoding = AsString(v["encoding"], PlaceOfKey(place, "encoding"));
    // HTML is stored as UTF-16LE by default. With "ansi", it is stored in the code page named by
    // the environment.
    if (encoding == "utf-16le") {
      value.Bytes = sys::Utf8ToUtf16LE(html);
    } else if (encoding == "ansi") {
      try {
        // An unknown code page is reported at the encoding key, as a DescriptionError that carries
        // the code page's message.
        value.Bytes = sys::CodePage(sys::CodePage::NameFromEnvironment()).FromUtf8(html);
      } catch (const sys::UnknownCodePage& e) {
        Fail(PlaceOfKey(place, "encoding"), e.what());
      }
    } else {
      Fail(PlaceOfKey(place, "encoding"), "not an encoding (\"utf-16le\" or \"ansi\")");
    }
    value.Type = LNITEMTYPE_HTML;
    value.Flags = 0;
  } else if (k == "mime") {
    CheckKeys(v, place, {"mime", "flags"});
    value.Type = LNITEMTYPE_MIME_MESSAGE;
    value.Flags = 0;
    // The MIME text is stored as its bytes, unchanged.
    value.Bytes = AsString(v["mime"], kplace);
  } else {
    CheckKeys(v, place, {"raw", "type", "flags"});
    if (!v.contains("type")) Fail(place, "the key type is missing");
    // A raw value has no type of its own, so the type key is required.
    value.Type = static_cast<uint16_t>(
        AsInteger(v["type"], PlaceOfKey(place, "type"), 0, 0xFFFF, "an item type (0 to 65535)"));
    value.Flags = 0;
    value.Bytes = AsBase64(v["raw"], kplace);
  }
  // An explicit flags key replaces the kind's default flags. It is limited to 16 bits even though
  // Flags holds 32.
  if (v.contains("flags"))
    value.Flags = static_cast<uint32_t>(
        AsInteger(v["flags"], PlaceOfKey(place, "flags"), 0, 0xFFFF, "item flags (0 to 65535)"));
  return value;
}

// --- Rich text ------------------------------------------------------------

constexpr int kMaxRichDepth = 32;

std::vector<LNRTElement> Builder::ReadBlocks(const Json& v, const std::string& place, int depth) {
  // The top level is depth 0, and each table cell or section body adds one. Nesting deeper than 32
  // levels is refused, which bounds the recursion.
  if (depth > kMaxRichDepth) Fail(place, "rich text nested too deeply");
  const Json& list = AsArray(v, place);
  std::vector<LNRTElement> blocks;
  for (size_t i = 0; i < list.size(); ++i)
    blocks.push_back(ReadBlock(list[i], PlaceOfIndex(place, i), depth));
  return blocks;
}

LNRTElement Builder::ReadBlock(const Json& v, const std::string& place, int depth) {
  LNRTElement e;
  // A bare text is a paragraph holding a single plain run.
  if (v.is_string()) {
    e.Type = LNRTTYPE_PARAGRAPH;
    LNRTElement run;
    run.Type = LNRTTYPE_STYLED_TEXT;
    run.Text = v.get<std::string>();
    e.Children.push_back(std::move(run));
    return e;
  }
  if (!v.is_object()) Fail(place, "not a rich-text block (a text or an object)");
  // The first of these keys found decides the kind of block. Each branch's CheckKeys then refuses
  // any other block key, so a par with a table key fails at "table" as an unknown key.
  if (v.contains("par")) {
    CheckKeys(v, place, {"par", "align"});
    e.Type = LNRTTYPE_PARAGRAPH;
    if (v.contains("align")) {
      const std::string& align = AsString(v["align"], PlaceOfKey(place, "align"));
      if (align == "left")
        e.Align = LNRTALIGN_LEFT;
      else if (align == "center")
        e.Align = LNRTALIGN_CENTER;
      else if (align == "right")
        e.Align = LNRTALIGN_RIGHT;
      else if (align == "justify")
        e.Align = LNRTALIGN_JUSTIFY;
      else
        Fail(PlaceOfKey(place, "align"), "not an alignment (left, center, right or justify)");
    }
    ReadRuns(v["par"], PlaceOfKey(place, "par"), e.Children);
  } else if (v.contains("table")) {
    CheckKeys(v, place, {"table"});
    e.Type = LNRTTYPE_TABLE;
    std::string tplace = PlaceOfKey(place, "table");
    const Json& rows = AsArray(v["table"], tplace);
    for (size_t r = 0; r < rows.size(); ++r) {
      LNRTElement row;
      row.Type = LNRTTYPE_TABLE_ROW;
      const Json& cells = AsArray(rows[r], PlaceOfIndex(tplace, r));
      for (size_t c = 0; c < cells.size(); ++c) {
        LNRTElement cell;
        cell.Type = LNRTTYPE_TABLE_CELL;
        // The rows are lists of cells, and each cell is a list of blocks, read one level deeper.
        // Rows may have different numbers of cells.
        cell.Children = ReadBlocks(cells[c], PlaceOfIndex(PlaceOfIndex(tplace, r), c), depth + 1);
        row.Children.push_back(std::move(cell));
      }
      e.Children.push_back(std::move(row));
    }
  } else if (v.contains("section")) {
    CheckKeys(v, place, {"section", "body"});
    e.Type = LNRTTYPE_SECTION;
    e.Text = AsString(v["section"], PlaceOfKey(place, "section"));
    // A section without a body gets no child blocks.
    if (v.contains("body"))
      e.Children = ReadBlocks(v["body"], PlaceOfKey(place, "body"), depth + 1);
  } else if (v.contains("image")) {
    CheckKeys(v, place, {"image"});
    std::string iplace = PlaceOfKey(place, "image");
    const Json& image = AsObject(v["image"], iplace);
    CheckKeys(image, iplace, {"format", "base64"});
    if (!image.contains("format")) Fail(iplace, "the key format is missing");
    if (!image.contains("base64")) Fail(iplace, "the key base64 is missing");
    e.Type = LNRTTYPE_GRAPHIC;
    e.Format = AsString(image["format"], PlaceOfKey(iplace, "format"));
    // The image's bytes are decoded but not checked against the format they claim.
    if (e.Format != "gif" && e.Format != "png" && e.Format != "jpeg")
      Fail(PlaceOfKey(iplace, "format"), "not a picture format (gif, png or jpeg)");
    e.Data = AsBase64(image["base64"], PlaceOfKey(iplace, "base64"));
  } else if (v.contains("doclink")) {
    CheckKeys(v, place, {"doclink"});
    e = ReadDocLink(v["doclink"], PlaceOfKey(place, "doclink"));
    // Every document link is also collected in rich_->Links, which makes the note's $Links item
    // and its has-links flag.
    rich_->Links.push_back(e);
  } else if (v.contains("attachment")) {
    CheckKeys(v, place, {"attachment"});
    e.Type = LNRTTYPE_ATTACHMENT;
    e.Text = AsString(v["attachment"], PlaceOfKey(place, "attachment"));
    // An attachment block must name one of this document's own attachments. These were all read
    // before the items.
    const auto& names = rich_->AttachmentNames;
    if (std::find(names.begin(), names.end(), e.Text) == names.end())
      Fail(PlaceOfKey(place, "attachment"), "the document has no attachment named " + e.Text);
  } else if (v.contains("hr")) {
    CheckKeys(v, place, {"hr"});
    // A horizontal rule is written only as {"hr": true}. False is refused rather than ignored.
    if (!AsBool(v["hr"], PlaceOfKey(place, "hr"))) Fail(PlaceOfKey(place, "hr"), "must be true");
    e.Type = LNRTTYPE_HORIZONTAL_RULE;
  } else {
    Fail(place, "not a rich-text block (par, table, section, image, doclink, attachment or hr)");
  }
  return e;
}

void Builder::ReadRuns(const Json& v, const std::string& place, std::vector<LNRTElement>& out) {
  const Json& runs = AsArray(v, place);
  for (size_t i = 0; i < runs.size(); ++i) {
    std::string p = PlaceOfIndex(place, i);
    LNRTElement run;
    run.Type = LNRTTYPE_STYLED_TEXT;
    // A bare text becomes an unstyled run.
    if (runs[i].is_string()) {
      run.Text = runs[i].get<std::string>();
      out.push_back(std::move(run));
      continue;
    }
    const Json& r = AsObject(runs[i], p);
    CheckKeys(r, p,
              {"text", "bold", "italic", "underline", "strike", "color", "size", "font", "link"});
    if (!r.contains("text")) Fail(p, "the key text is missing");
    run.Text = AsString(r["text"], PlaceOfKey(p, "text"));
    if (r.contains("bold") && AsBool(r["bold"], PlaceOfKey(p, "bold"))) run.Style |= LNRTSTYLE_BOLD;
    if (r.contains("italic") && AsBool(r["italic"], PlaceOfKey(p, "italic")))
      run.Style |= LNRTSTYLE_ITALIC;
    if (r.contains("underline") && AsBool(r["underline"], PlaceOfKey(p, "underline")))
      run.Style |= LNRTSTYLE_UNDERLINE;
    if (r.contains("strike") && AsBool(r["strike"], PlaceOfKey(p, "strike")))
      run.Style |= LNRTSTYLE_STRIKE;
    if (r.contains("color")) {
      const std::string& color = AsString(r["color"], PlaceOfKey(p, "color"));
      uint32_t rgb = 0;
      // The colour must be '#' followed by six characters, which go to ParseHex32. The result
      // becomes the run's colour value.
      if (color.size() != 7 || color[0] != '#' ||
          !ParseHex32(std::string_view(color).substr(1), &rgb))
        Fail(PlaceOfKey(p, "color"), "not a colour (#RRGGBB)");
      run.Color = static_cast<int32_t>(rgb);
    }
    // The point size may range from 1 to 255, and a run without one keeps LNRTElement's default.
    if (r.contains("size"))
      run.PointSize = static_cast<uint16_t>(
          AsInteger(r["size"], PlaceOfKey(p, "size"), 1, 255, "a size in points (1 to 255)"));
    if (r.contains("font")) {
      run.Font = AsString(r["font"], PlaceOfKey(p, "font"));
      if (run.Font.size() > 255) Fail(PlaceOfKey(p, "font"), "longer than 255 bytes");
    }
    // A run with a link is wrapped in a URL-link element, which takes the run's place in the list.
    if (r.contains("link")) {
      LNRTElement link;
      link.Type = LNRTTYPE_URL_LINK;
      link.Url = AsString(r["link"], PlaceOfKey(p, "link"));
      link.Children.push_back(std::move(run));
      out.push_back(std::move(link));
    } else {
      out.push_back(std::move(run));
    }
  }
}

LNRTElement Builder::ReadDocLink(const Json& v, const std::string& place) {
  const Json& link = AsObject(v, place);
  CheckKeys(link, place, {"document", "view", "description", "unid", "viewUnid", "replicaId"});
  LNRTElement e;
  e.Type = LNRTTYPE_DOCUMENT_LINK;
  e.LinkedReplica = replica_;
  // The two contains() results are equal when both keys are given or neither is, and both cases
  // are refused.
  if (link.contains("document") == link.contains("unid"))
    Fail(place, "needs exactly one of document and unid");
  if (link.contains("view") && link.contains("viewUnid"))
    Fail(place, "needs at most one of view and viewUnid");
  // A document key resolves to the UNID that Plan fixed, so a link may name a document that comes
  // later in the description.
  if (link.contains("document")) {
    const std::string& key = AsString(link["document"], PlaceOfKey(place, "document"));
    auto it = keys_.find(key);
    if (it == keys_.end()) Fail(PlaceOfKey(place, "document"), "no document has the key " + key);
    e.LinkedDocument = documents_[it->second].Unid;
  } else {
    e.LinkedDocument = AsUnid(link["unid"], PlaceOfKey(place, "unid"));
  }
  if (link.contains("view")) {
    const std::string& name = AsString(link["view"], PlaceOfKey(place, "view"));
    // When several views share a name, the link goes to the first of them.
    auto it = view_names_.find(name);
    if (it == view_names_.end())
      Fail(PlaceOfKey(place, "view"), "no view or folder is named " + name);
    e.LinkedView = views_[it->second].Unid;
  } else if (link.contains("viewUnid")) {
    e.LinkedView = AsUnid(link["viewUnid"], PlaceOfKey(place, "viewUnid"));
  }
  // The linked replica is this store's own unless the link names another.
  if (link.contains("replicaId"))
    e.LinkedReplica = AsReplicaId(link["replicaId"], PlaceOfKey(place, "replicaId"));
  if (link.contains("description"))
    e.Text = AsString(link["description"], PlaceOfKey(place, "description"));
  return e;
}

// --- Views ------------------------------------------------------------------

void Builder::WriteView(StoreWriter& out, const Json& view, const std::string& place,
                        size_t index) {
  const NoteRef& ref = views_[index];
  // WriteViewAt has already checked that the name is a text.
  const std::string& name = view["name"].get_ref<const std::string&>();
  bool folder = view.contains("folder") && AsBool(view["folder"], PlaceOfKey(place, "folder"));
  int32_t type = 0;
  if (view.contains("type"))
    type = static_cast<int32_t>(AsInteger(view["type"], PlaceOfKey(place, "type"), INT32_MIN,
                                          INT32_MAX, "a view type code (a 32-bit whole number)"));
  struct Entry {
    NOTEID NoteId;
    bool Unread;
  };
  std::vector<Entry> entries;
  if (view.contains("entries")) {
    std::string eplace = PlaceOfKey(place, "entries");
    const Json& list = AsArray(view["entries"], eplace);
    for (size_t i = 0; i < list.size(); ++i) {
      std::string p = PlaceOfIndex(eplace, i);
      const Json& item = list[i];
      // A null entry is written with note ID 0, an entry that refers to no document.
      if (item.is_null()) {
        entries.push_back({0, false});
        continue;
      }
      std::string key;
      bool unread = false;
      std::string kplace = p;
      if (item.is_string()) {
        key = item.get<std::string>();
      } else if (item.is_object()) {
        CheckKeys(item, p, {"document", "unread"});
        if (!item.contains("document")) Fail(p, "the key document is missing");
        kplace = PlaceOfKey(p, "document");
        key = AsString(item["document"], kplace);
        if (item.contains("unread")) unread = AsBool(item["unread"], PlaceOfKey(p, "unread"));
      } else {
        Fail(p, "not an entry (a document key, {\"document\": key, \"unread\": true} or null)");
      }
      // Entries name documents by key and are written with their planned note IDs, so an entry may
      // name any document in the description.
      auto it = keys_.find(key);
      if (it == keys_.end()) Fail(kplace, "no document has the key " + key);
      entries.push_back({documents_[it->second].NoteId, unread});
    }
  }
  bool fault_open = false;
  int64_t fault_entry = -1;
  if (view.contains("fault")) {
    std::string fplace = PlaceOfKey(place, "fault");
    const Json& fault = view["fault"];
    // The fault is either the text "open" or an object naming an entry index. Any other text or
    // type is refused.
    if (fault.is_string() && fault.get<std::string>() == "open") {
      fault_open = true;
    } else if (fault.is_object()) {
      CheckKeys(fault, fplace, {"entry"});
      if (!fault.contains("entry")) Fail(fplace, "the key entry is missing");
      fault_entry =
          AsInteger(fault["entry"], PlaceOfKey(fplace, "entry"), 0, INT32_MAX, "an entry index");
      // The faulty entry must exist: with 3 entries, only 0, 1 and 2 are accepted.
      if (fault_entry >= static_cast<int64_t>(entries.size()))
        Fail(PlaceOfKey(fplace, "entry"), "the view has no entry " + std::to_string(fault_entry) +
                                              " (it has " + std::to_string(entries.size()) + ")");
    } else {
      Fail(fplace, "not a view fault (\"open\" or {\"entry\": k})");
    }
  }
  static const LNDatetime kDefaultTime = LNDatetime::FromParts(2011, 1, 1, 0, 0, 0, 0, 0);
  out.AddNote(ref.NoteId, kNoteClassView, ref.Unid, "", kDefaultTime, kDefaultTime, 0, 0);
  // A view's position is its index in the description, and a fault_entry of -1 means no faulty
  // entry.
  out.AddView(ref.NoteId, static_cast<int>(index), name, folder, type,
              static_cast<int32_t>(entries.size()), fault_open, fault_entry);
  for (size_t i = 0; i < entries.size(); ++i)
    out.AddViewEntry(ref.NoteId, static_cast<int>(i), entries[i].NoteId, entries[i].Unread);
}

// The first pass: the description without the contents of its documents
// and views, which is all Plan reads.
class PlanningCopy : public DescriptionSink {
 public:
  const Json& Root() const { return root_; }
  // Whether the views come before the documents in the text, so that a
  // pass that writes the documents cannot write the views as it goes.
  bool ViewsFirst() const { return views_first_; }

  // Every part is wanted, because the planning copy needs an element for each document and view,
  // even if only their types.
  bool Wants(DescriptionPart) const override { return true; }

  // Keeps title, replicaId and forms whole. Documents and views that arrive as a single value keep
  // only their type, and unknown keys keep only their names.
  void TopLevel(const std::string& key, Json value) override {
    if (key == "documents" || key == "views")
      root_[key] = Json(value.type());  // not a list: refused by Plan
    else if (key == "title" || key == "replicaId" || key == "forms")
      root_[key] = std::move(value);
    else
      root_[key] = nullptr;  // an unknown key: refused by Plan
  }

  // Records which list begins first. views_first_ is set only when a views list begins before any
  // documents list.
  void ListBegins(DescriptionPart part) override {
    if (part == DescriptionPart::kDocument) documents_seen_ = true;
    if (part == DescriptionPart::kView && !documents_seen_) views_first_ = true;
    root_[part == DescriptionPart::kDocument ? "documents" : "views"] = Json::array();
  }

  // Each element is cut down by Keep, so the copy grows by only a few keys per note.
  void Element(DescriptionPart part, size_t, Json value) override {
    if (part == DescriptionPart::kDocument)
      root_["documents"].push_back(Keep(value, kDocumentKeys, kDocumentPlanKeys));
    else
      root_["views"].push_back(Keep(value, kViewKeys, kViewPlanKeys));
  }

  // A top level that is not an object becomes an empty value of its own type, so Plan's AsObject
  // refuses it as "not an object".
  void NotAnObject(Json value) override { root_ = Json(value.type()); }

 private:
  // What Plan needs of a document or view: its type; for an object the
  // keys it reads, and the names of all keys when one is unknown.
  static Json Keep(const Json& value, std::span<const char* const> known,
                   std::span<const char* const> read) {
    // A non-object element keeps its type alone, so Plan's AsObject refuses it with the usual
    // message.
    if (!value.is_object()) return Json(value.type());
    bool all_known = true;
    for (auto it = value.begin(); it != value.end(); ++it)
      all_known = all_known && IsOneOf(it.key(), known);
    Json kept = Json::object();
    // With unknown keys present, {"key": "a", "items": {...}, "colour": 1} is kept as {"key": "a",
    // "items": null, "colour": null}. CheckKeys can then refuse "colour" by name.
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (IsOneOf(it.key(), read))
        kept[it.key()] = it.value();
      else if (!all_known)
        kept[it.key()] = nullptr;
    }
    return kept;
  }

  Json root_ = Json::object();
  bool documents_seen_ = false;
  bool views_first_ = false;
};

// A writing pass: the documents, the views or both, each as it is read.
class WritingPass : public DescriptionSink {
 public:
  // Passes over the description that write documents, views or both. They skip the top-level keys,
  // which Plan has already read.
  WritingPass(Builder& builder, StoreWriter& out, bool documents, bool views)
      : builder_(builder), out_(out), documents_(documents), views_(views) {}

  bool Wants(DescriptionPart part) const override {
    return (part == DescriptionPart::kDocument && documents_) ||
           (part == DescriptionPart::kView && views_);
  }
  void TopLevel(const std::string&, Json) override {}
  void ListBegins(DescriptionPart) override {}
  void NotAnObject(Json) override { FailChanged(); }

  // A JSON access error here can only come from values that differ from the ones planned, so it is
  // reported as a changed description.
  void Element(DescriptionPart part, size_t index, Json value) override {
    try {
      if (part == DescriptionPart::kDocument)
        builder_.WriteDocumentAt(out_, value, index);
      else
        builder_.WriteViewAt(out_, value, index);
    } catch (const Json::exception&) {
      // Only a description that no longer is the one planned gets here.
      FailChanged();
    }
  }

 private:
  Builder& builder_;
  StoreWriter& out_;
  bool documents_;
  bool views_;
};

// Builds the store in passes over the description, so that no more than
// one document or view of it is held at a time: the first plans (note IDs,
// UNIDs, keys, forms), the second writes the documents, and the views
// as they come after them (else a third pass writes the views).
StoreSummary Build(DescriptionSource& source, const std::string& store_path,
                   const std::string& base_folder) {
  // The passes must run in this order. Plan settles every ID before anything is written, and
  // WriteStart must come before the first document.
  Builder builder(base_folder);
  bool views_first = false;
  {
    // The planning copy lives only in this block, so it is freed before the store is written.
    PlanningCopy planning;
    ReadDescription(source, planning);
    builder.Plan(planning.Root());
    views_first = planning.ViewsFirst();
  }
  // The store is started only after planning has succeeded, so a description that Plan refuses
  // never starts one.
  StoreWriter writer(store_path);
  builder.WriteStart(writer);
  // When the documents come first, the views are written in this same pass, after the documents.
  // Otherwise the views need the third pass below.
  WritingPass pass(builder, writer, true, !views_first);
  ReadDescription(source, pass);
  if (views_first) {
    WritingPass views(builder, writer, false, true);
    ReadDescription(source, views);
  }
  // Commit runs only after every pass has succeeded. An exception thrown from any pass skips it.
  writer.Commit();
  return builder.Summary();
}

}  // namespace

StoreSummary BuildStoreFromText(std::string_view description, const std::string& store_path,
                                const std::string& base_folder) {
  // The description is read from the text that the caller passes in, and relative attachment files
  // are resolved against `base_folder`.
  DescriptionText source(description);
  return Build(source, store_path, base_folder);
}

StoreSummary BuildStore(const std::string& description_path, const std::string& store_path) {
  DescriptionFileSource source(description_path);
  // A description path with no folder part resolves relative attachment files against ".".
  std::string folder = std::filesystem::path(description_path).parent_path().string();
  return Build(source, store_path, folder.empty() ? "." : folder);
}

}  // namespace ln
