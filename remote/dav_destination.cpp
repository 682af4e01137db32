#include "remote/dav_destination.h"

#include <cctype>
#include <map>
#include <utility>

#include "remote/dav_client.h"
#include "remote/dav_collections.h"
#include "remote/dav_url.h"

namespace remote {
namespace {

const char* WhatOf(pim::EntryKind kind) {
  switch (kind) {
    case pim::EntryKind::CalendarEntry:
      return "calendar entry";
    case pim::EntryKind::Contact:
      return "contact";
    case pim::EntryKind::GroupCard:
      return "group card";
  }
  return "entry";
}

DavCollectionKind CollectionOf(pim::EntryKind kind) {
  return kind == pim::EntryKind::CalendarEntry ? DavCollectionKind::Calendar
                                               : DavCollectionKind::AddressBook;
}

class DavDestination : public pim::EntryDestination {
 public:
  DavDestination(const app::DavServerAccount& account, app::LogWriter& log)
      : client_(account), log_(log) {}

  bool Put(const std::string& database, NOTEID note_id, pim::EntryKind kind,
           std::string_view bytes) override {
    const std::string uid = EntryUid(bytes);
    if (uid.empty())
      return Fail("ERROR:The " + std::string(WhatOf(kind)) +
                  " has no UID to name it on the DAV server");
    Collection& collection = CollectionFor(database, CollectionOf(kind));
    if (!collection.Failure.empty())
      return Fail("ERROR:The " + std::string(WhatOf(kind)) + " " + app::LogSafe(uid) +
                  " cannot be sent: " + collection.Failure);
    const std::string url = collection.Url + ResourceNameOf(uid, kind);
    // A document that two folders list is one resource; two documents
    // of one UID would be one too: the second is not taken for an
    // earlier run's copy of the first.
    if (const auto sent = collection.Sent.find(url); sent != collection.Sent.end()) {
      if (sent->second != note_id)
        return Fail("ERROR:The " + std::string(WhatOf(kind)) + " " + app::LogSafe(uid) +
                    " has the UID of another document of this database; not sent");
      log_.Write("Already on the DAV server, not sent again: " + app::LogSafe(url) + "\r\n");
      return true;
    }
    collection.Sent.emplace(url, note_id);
    // Once the server stayed away through every attempt, each entry tries
    // once, so the rest fail at once rather than each waiting for its own
    // attempts; the first that gets through brings the attempts back.
    const DavResponse response = client_.Send(
        "PUT", url, std::string(bytes),
        {kind == pim::EntryKind::CalendarEntry ? "Content-Type: text/calendar; charset=utf-8"
                                               : "Content-Type: text/vcard; charset=utf-8",
         "If-None-Match: *"},
        server_away_ ? 1 : kDavAttempts);
    server_away_ = response.Dropped;
    if (response.Ok()) return true;
    if (response.Status == 412) {
      log_.Write("Already on the DAV server, not sent again: " + app::LogSafe(url) + "\r\n");
      return true;
    }
    collection.Sent.erase(url);
    return Fail("ERROR:The DAV server did not take the " + std::string(WhatOf(kind)) + " " +
                app::LogSafe(uid) + " into " + app::LogSafe(url) + ": " +
                app::LogSafe(response.Text()));
  }

 private:
  struct Collection {
    std::string Url;
    std::string Failure;
    // The resources this run sent or found there, with the document of
    // each, so a second document of the same UID is told apart.
    std::map<std::string, NOTEID> Sent;
  };

  bool Fail(const std::string& line) {
    log_.Write(line + "\r\n");
    log_.CountError();
    return false;
  }

  // The database's collection of `kind`, found (or made) with its first
  // entry; a failure stays for the database's other entries.
  Collection& CollectionFor(const std::string& database, DavCollectionKind kind) {
    const auto key = std::make_pair(database, kind);
    auto found = collections_.find(key);
    if (found != collections_.end()) return found->second;
    Collection collection;
    const std::string name = CollectionNameOf(database);
    const std::string why = FindCollection(client_, kind, name, collection.Url);
    const std::string what = kind == DavCollectionKind::Calendar ? "calendar" : "address book";
    if (why.empty()) {
      log_.Write(std::string(kind == DavCollectionKind::Calendar
                                 ? "Calendar entries go to the CalDAV calendar:\t"
                                 : "Contacts go to the CardDAV address book:\t") +
                 app::LogSafe(collection.Url) + "\r\n");
    } else {
      collection.Failure = "the " + what + " " + name + " on " + DavAccountText(client_.Account()) +
                           " cannot be used: " + app::LogSafe(why);
      log_.Write("ERROR:" + collection.Failure + "\r\n");
    }
    return collections_.emplace(key, std::move(collection)).first->second;
  }

  DavClient client_;
  app::LogWriter& log_;
  // Whether the last entry's server could not be reached.
  bool server_away_ = false;
  std::map<std::pair<std::string, DavCollectionKind>, Collection> collections_;
};

}  // namespace

std::string EntryUid(std::string_view bytes) {
  size_t line = 0;
  while (line < bytes.size()) {
    size_t end = bytes.find('\n', line);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view text = bytes.substr(line, end - line);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    const bool named = text.size() > 4 &&
                       std::toupper(static_cast<unsigned char>(text[0])) == 'U' &&
                       std::toupper(static_cast<unsigned char>(text[1])) == 'I' &&
                       std::toupper(static_cast<unsigned char>(text[2])) == 'D' &&
                       (text[3] == ':' || text[3] == ';');
    if (named) {
      const size_t colon = text.find(':');
      std::string uid(text.substr(colon + 1));
      // Folded lines go on with a blank or a tab.
      for (size_t next = end + 1;
           next < bytes.size() && (bytes[next] == ' ' || bytes[next] == '\t');) {
        size_t stop = bytes.find('\n', next);
        if (stop == std::string_view::npos) stop = bytes.size();
        std::string_view more = bytes.substr(next + 1, stop - next - 1);
        if (!more.empty() && more.back() == '\r') more.remove_suffix(1);
        uid += more;
        next = stop + 1;
      }
      return uid;
    }
    line = end + 1;
  }
  return "";
}

std::string ResourceNameOf(std::string_view uid, pim::EntryKind kind) {
  constexpr std::string_view kUrn = "urn:uuid:";
  if (uid.size() > kUrn.size() && uid.substr(0, kUrn.size()) == kUrn)
    uid.remove_prefix(kUrn.size());
  return PathSegment(uid) + (kind == pim::EntryKind::CalendarEntry ? ".ics" : ".vcf");
}

std::string CheckDavAccount(const app::DavServerAccount& account) {
  DavClient client(account);
  std::string home;
  const std::string why = FindHome(client, DavCollectionKind::Calendar, home);
  if (!why.empty()) return "The DAV server " + DavAccountText(account) + " cannot be used: " + why;
  return "";
}

std::unique_ptr<pim::EntryDestination> MakeDavDestination(const app::DavServerAccount& account,
                                                          app::LogWriter& log) {
  return std::make_unique<DavDestination>(account, log);
}

}  // namespace remote
