/*
 * Finds or makes the CalDAV or CardDAV collection a run writes into, using PROPFIND requests
 * through a DavClient. FindHome starts at the account's address, or at the kind's well-known
 * address when the account's address is the bare root. It goes from there to the current user's
 * principal and then to the principal's calendar or address book home. FindCollection lists that
 * home for the collection and creates it with MKCALENDAR or MKCOL when none fits. Every
 * multistatus answer is read by ParseMultistatus, and Propfind follows redirects by rewriting the
 * caller's address; failures come back as text, with "" meaning success.
 */
#include "remote/dav_collections.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <strings.h>

#include <cstring>
#include <memory>

#include "remote/dav_url.h"

namespace remote {
namespace {

// Elements are matched by these namespace URIs, not by prefix, so any prefix a server chooses
// works.
constexpr const char* kDav = "DAV:";
constexpr const char* kCalDav = "urn:ietf:params:xml:ns:caldav";
constexpr const char* kCardDav = "urn:ietf:params:xml:ns:carddav";
// Redirects followed from one address before it counts as a failure.
constexpr int kRedirects = 5;

// Deleter for the parsed document, so it is freed on every return from ParseMultistatus.
struct DocumentFree {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

// A null node, a non-element or an element without a namespace gives false, so callers can pass
// Child's result straight in.
bool Is(const xmlNode* node, const char* ns, const char* name) {
  return node && node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
         std::strcmp(reinterpret_cast<const char*>(node->ns->href), ns) == 0 &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Only direct children are searched, and the first match wins; a null node gives null.
const xmlNode* Child(const xmlNode* node, const char* ns, const char* name) {
  for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next)
    if (Is(child, ns, name)) return child;
  return nullptr;
}

// The text of the node and all its descendants, trimmed of spaces, tabs, CR and LF: "\n  /dav/  "
// gives "/dav/", and a null or blank node gives "".
std::string TextOf(const xmlNode* node) {
  if (!node) return "";
  xmlChar* text = xmlNodeGetContent(node);
  std::string value = text ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  const size_t start = value.find_first_not_of(" \t\r\n");
  const size_t end = value.find_last_not_of(" \t\r\n");
  return start == std::string::npos ? "" : value.substr(start, end - start + 1);
}

// The href inside a property such as current-user-principal, absolute.
std::string HrefIn(const xmlNode* property, const std::string& base) {
  // An empty href stays "" instead of being resolved, so the caller can tell that no address was
  // named.
  const std::string href = TextOf(Child(property, kDav, "href"));
  return href.empty() ? "" : ResolvedUrl(base, href);
}

// Merges into `resource`, so several 200 propstats add up: Calendar and AddressBook are only ever
// turned on, and the other fields take the last value seen.
void TakeProperties(const xmlNode* prop, const std::string& base, DavResource& resource) {
  for (const xmlNode* p = prop->children; p; p = p->next) {
    if (Is(p, kDav, "resourcetype")) {
      resource.Calendar = resource.Calendar || Child(p, kCalDav, "calendar");
      resource.AddressBook = resource.AddressBook || Child(p, kCardDav, "addressbook");
    } else if (Is(p, kDav, "displayname")) {
      resource.DisplayName = TextOf(p);
    } else if (Is(p, kDav, "current-user-principal")) {
      resource.Principal = HrefIn(p, base);
    } else if (Is(p, kCalDav, "calendar-home-set")) {
      resource.CalendarHome = HrefIn(p, base);
    } else if (Is(p, kCardDav, "addressbook-home-set")) {
      resource.AddressBookHome = HrefIn(p, base);
    } else if (Is(p, kCalDav, "supported-calendar-component-set")) {
      // NoEvents is set only when the component set is present; a set listing only VTODO gives
      // NoEvents true.
      bool events = false;
      for (const xmlNode* comp = p->children; comp; comp = comp->next)
        if (Is(comp, kCalDav, "comp")) {
          // xmlGetProp returns a copy that must be freed, or null when the attribute is absent.
          xmlChar* name = xmlGetProp(comp, reinterpret_cast<const xmlChar*>("name"));
          events =
              events || (name && std::strcmp(reinterpret_cast<const char*>(name), "VEVENT") == 0);
          xmlFree(name);
        }
      resource.NoEvents = !events;
    }
  }
}

// Escapes only &, < and >, which is enough for element text; the value is used only inside
// displayname.
std::string Escaped(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// Binds the prefixes D, C and A that the property strings of the callers use, such as
// "<C:calendar-home-set/>".
std::string PropfindBody(const std::string& properties) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:propfind xmlns:D=\"DAV:\" xmlns:C=\"" +
         std::string(kCalDav) + "\" xmlns:A=\"" + kCardDav + "\"><D:prop>" + properties +
         "</D:prop></D:propfind>";
}

// PROPFIND at `url`, following redirects; `url` becomes the address that
// answered.
DavResponse Propfind(DavClient& client, std::string& url, const std::string& depth,
                     const std::string& properties) {
  const std::vector<std::string> headers = {"Depth: " + depth,
                                            "Content-Type: application/xml; charset=utf-8"};
  DavResponse response;
  // `redirect` counts redirects already followed: values 0 to 4 follow one, so the sixth redirect
  // answer in a row fails.
  for (int redirect = 0;; ++redirect) {
    response = client.Send("PROPFIND", url, PropfindBody(properties), headers);
    const bool redirected = response.Status == 301 || response.Status == 302 ||
                            response.Status == 303 || response.Status == 307 ||
                            response.Status == 308;
    // A redirect without a Location header is returned as is, so the caller reports its 3xx
    // status.
    if (!redirected || response.Location.empty()) return response;
    const std::string next = ResolvedUrl(url, response.Location);
    // The password never goes over plain text because a server said so.
    if (next.empty() || redirect >= kRedirects ||
        (url.rfind("https:", 0) == 0 && next.rfind("https:", 0) != 0)) {
      // The status stays 3xx; the body is replaced so that Text() explains why the chain stopped.
      response.Body =
          "a redirect to " + (next.empty() ? response.Location : next) + " is not followed";
      return response;
    }
    // The caller's address becomes the one that answered, which is then the base for relative
    // hrefs in the body.
    url = next;
  }
}

std::string WhatOf(DavCollectionKind kind) {
  return kind == DavCollectionKind::Calendar ? "calendar" : "address book";
}

// The address's path is "/" alone: discovery starts at the well-known
// address of the kind.
bool AtRoot(const std::string& url) {
  const size_t authority = url.find("://");
  return authority != std::string::npos && url.find('/', authority + 3) == url.size() - 1;
}

}  // namespace

// Gives an empty list when the body cannot be parsed or its root is not DAV multistatus.
// XML_PARSE_NONET stops the parser from fetching anything over the network.
std::vector<DavResource> ParseMultistatus(const std::string& body, const std::string& base) {
  std::vector<DavResource> resources;
  std::unique_ptr<xmlDoc, DocumentFree> document(
      xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  const xmlNode* root = document ? xmlDocGetRootElement(document.get()) : nullptr;
  if (!Is(root, kDav, "multistatus")) return resources;
  for (const xmlNode* node = root->children; node; node = node->next) {
    if (!Is(node, kDav, "response")) continue;
    DavResource resource;
    const std::string href = TextOf(Child(node, kDav, "href"));
    resource.Href = href.empty() ? "" : ResolvedUrl(base, href);
    // A response without an href is dropped, so every returned Href is non-empty.
    if (resource.Href.empty()) continue;
    for (const xmlNode* propstat = node->children; propstat; propstat = propstat->next) {
      if (!Is(propstat, kDav, "propstat")) continue;
      // Only the properties the server has (200); the others it named as
      // missing.
      if (TextOf(Child(propstat, kDav, "status")).find(" 200") == std::string::npos) continue;
      if (const xmlNode* prop = Child(propstat, kDav, "prop")) TakeProperties(prop, base, resource);
    }
    // A response with no 200 propstat is still kept, carrying just its Href, so a path match in
    // FindCollection can still find it.
    resources.push_back(resource);
  }
  return resources;
}

// "mail/team.NSF/" gives "team" (the suffix is matched without regard to case); "" or "/" gives
// "Notes".
std::string CollectionNameOf(const std::string& database) {
  std::string name = database;
  while (!name.empty() && name.back() == '/') name.pop_back();
  if (const size_t slash = name.rfind('/'); slash != std::string::npos)
    name = name.substr(slash + 1);
  if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".nsf") == 0)
    name.resize(name.size() - 4);
  return name.empty() ? "Notes" : name;
}

// On success returns "" and sets `url` to the home, ending in "/"; otherwise returns the reason
// and may leave `url` untouched.
std::string FindHome(DavClient& client, DavCollectionKind kind, std::string& url) {
  const std::string start = client.Account().Url;
  std::string principal_url = start;
  if (AtRoot(start))
    principal_url =
        ResolvedUrl(start, kind == DavCollectionKind::Calendar ? "/.well-known/caldav"
                                                               : "/.well-known/carddav");
  DavResponse response = Propfind(client, principal_url, "0", "<D:current-user-principal/>");
  // Only an answer other than 207, 401 or none at all makes it ask the start address again, so a
  // refused login or an unreachable server is reported from the first request.
  if (response.Status != 207 && response.Status != 401 && response.Status != 0 &&
      principal_url != start) {
    // No well-known address: the server's root may answer itself.
    principal_url = start;
    response = Propfind(client, principal_url, "0", "<D:current-user-principal/>");
  }
  if (response.Status != 207) return response.Text();
  std::string principal;
  // Relative principals resolve against principal_url, which Propfind may have moved by redirects;
  // if several responses name one, the last wins.
  for (const DavResource& resource : ParseMultistatus(response.Body, principal_url))
    if (!resource.Principal.empty()) principal = resource.Principal;
  // A server that names no principal is asked at the address itself.
  if (principal.empty()) principal = principal_url;
  const bool calendar = kind == DavCollectionKind::Calendar;
  response = Propfind(client, principal, "0",
                      calendar ? "<C:calendar-home-set/>" : "<A:addressbook-home-set/>");
  if (response.Status != 207) return "the principal " + principal + " answered " + response.Text();
  // The first response that names a home wins.
  for (const DavResource& resource : ParseMultistatus(response.Body, principal)) {
    url = calendar ? resource.CalendarHome : resource.AddressBookHome;
    if (!url.empty()) break;
  }
  if (url.empty())
    return "the server names no " + WhatOf(kind) + " home (" +
           (calendar ? "calendar-home-set" : "addressbook-home-set") + ") for " + principal;
  // The trailing slash lets FindCollection append a segment directly.
  if (url.back() != '/') url += '/';
  return "";
}

// Sets `url` to the collection (ending in "/") and returns "", or returns the reason; a collection
// that is made is named `name`.
std::string FindCollection(DavClient& client, DavCollectionKind kind, const std::string& name,
                           std::string& url) {
  std::string home;
  std::string why = FindHome(client, kind, home);
  if (!why.empty()) return why;
  const bool calendar = kind == DavCollectionKind::Calendar;
  // A calendar and an address book may share one home: their paths differ.
  const std::string segment = PathSegment(name + (calendar ? "-calendar" : "-contacts"));
  const std::string wanted = home + segment + "/";
  // Returns a reason only when the listing fails; otherwise sets `url` to the exact path match,
  // else to the first fitting collection whose displayname equals `name`, else to "".
  const auto find = [&]() -> std::string {
    // A copy, because Propfind may rewrite it on a redirect while `home` stays the base of
    // `wanted`.
    std::string listed = home;
    const DavResponse listing =
        Propfind(client, listed, "1",
                 "<D:resourcetype/><D:displayname/><C:supported-calendar-component-set/>");
    if (listing.Status != 207)
      return "the " + WhatOf(kind) + " home " + home + " answered " + listing.Text();
    std::string by_name;
    for (const DavResource& resource : ParseMultistatus(listing.Body, listed)) {
      const bool fits = calendar ? resource.Calendar && !resource.NoEvents : resource.AddressBook;
      std::string href = resource.Href;
      // Href is never empty here, so back() is valid; the slash makes "…/team-calendar" equal
      // `wanted`.
      if (href.back() != '/') href += '/';
      if (href == wanted) {
        // A collection at the wanted path that is of the wrong kind is an error, not a reason to
        // make another one.
        if (!fits)
          return wanted + " is there but is no " + WhatOf(kind) + (calendar ? " of events" : "");
        url = href;
        return "";
      }
      if (fits && by_name.empty() && resource.DisplayName == name) by_name = href;
    }
    url = by_name;
    return "";
  };
  // The collection is made only when the listing succeeded and found nothing.
  if (!(why = find()).empty() || !url.empty()) return why;
  const std::string properties = "<D:displayname>" + Escaped(name) + "</D:displayname>";
  // The calendar is made for VEVENT only, matching the NoEvents test used when listing.
  const DavResponse made =
      calendar
          ? client.Send(
                "MKCALENDAR", wanted,
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<C:mkcalendar xmlns:D=\"DAV:\" "
                "xmlns:C=\"" +
                    std::string(kCalDav) + "\"><D:set><D:prop>" + properties +
                    "<C:supported-calendar-component-set><C:comp name=\"VEVENT\"/>"
                    "</C:supported-calendar-component-set></D:prop></D:set></C:mkcalendar>",
                {"Content-Type: application/xml; charset=utf-8"})
          : client.Send(
                "MKCOL", wanted,
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:mkcol xmlns:D=\"DAV:\" xmlns:A=\"" +
                    std::string(kCardDav) +
                    "\"><D:set><D:prop><D:resourcetype><D:collection/>"
                    "<A:addressbook/></D:resourcetype>" +
                    properties + "</D:prop></D:set></D:mkcol>",
                {"Content-Type: application/xml; charset=utf-8"});
  // Only 201 counts as made; any other answer falls through to a second listing.
  if (made.Status == 201) {
    url = wanted;
    return "";
  }
  // Another worker of the run may have made it in the meantime.
  if ((why = find()).empty() && !url.empty()) return "";
  return "the " + WhatOf(kind) + " " + wanted + " cannot be made: " + made.Text();
}

}  // namespace remote
