// Finding the calendar and the address book a database's entries go to
// on a CalDAV and CardDAV server: the user's principal from the address
// given or /.well-known/caldav and /.well-known/carddav (redirects
// followed), its calendar-home-set and addressbook-home-set, and in the
// home the collection named after the database, made (MKCALENDAR, or an
// extended MKCOL for an address book) when there is none.
#pragma once

#include <string>
#include <vector>

#include "remote/dav_client.h"

namespace remote {

// One resource of a PROPFIND answer (a 207 multistatus) with the
// properties it was found to have.
struct DavResource {
  std::string Href;  // as absolute URL
  bool Calendar = false;
  bool AddressBook = false;
  // A calendar that lists its components and has no VEVENT among them.
  bool NoEvents = false;
  std::string DisplayName;
  std::string Principal;        // current-user-principal
  std::string CalendarHome;     // calendar-home-set
  std::string AddressBookHome;  // addressbook-home-set
};

// The resources of a multistatus body answered for `base` (hrefs made
// absolute against it); nothing when it is not one.
std::vector<DavResource> ParseMultistatus(const std::string& body, const std::string& base);

enum class DavCollectionKind { Calendar, AddressBook };

// The collection's name for a database's output folder name: "mail.nsf"
// gives "mail".
std::string CollectionNameOf(const std::string& database);

// The collection of `kind` named `name` in the user's home on the
// client's server, made when missing. "" on success with the URL (ending
// in "/") in `url`, else why not, with the server's answer.
std::string FindCollection(DavClient& client, DavCollectionKind kind, const std::string& name,
                           std::string& url);

// The user's home of `kind`: "" on success with its URL in `url`, else
// why not. Tells a wrong password and an untrusted certificate.
std::string FindHome(DavClient& client, DavCollectionKind kind, std::string& url);

}  // namespace remote
