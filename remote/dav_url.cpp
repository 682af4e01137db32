/*
 * Turns the command-line destination into an account URL and a user, and builds or reads resource
 * names, all through libcurl's URL API. ParseDavUrl checks the scheme, host and user, and rejects
 * a password, query or fragment. It then drops the user and ends the path in "/"; DavAccountText
 * puts the user back for messages. ResolvedUrl makes a server's hrefs absolute, PathSegment
 * encodes a name as exactly one segment, and LastSegment reads one back decoded. Each CURLU handle
 * sits in a UrlHandle, so every early return frees it.
 */
#include "remote/dav_url.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <memory>

namespace remote {
namespace {

struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlFree>;

// One part of a parsed URL; "" when it has none.
std::string PartOf(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  // A part the URL does not have makes curl_url_get fail, so an absent part and a failed read both
  // come back as "".
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text) return "";
  std::string value = text;
  curl_free(text);
  return value;
}

// The machine itself: localhost, an address of 127.0.0.0/8, or ::1.
bool IsLoopback(const std::string& host) {
  in_addr address{};
  return host == "localhost" || host == "[::1]" ||
         (::inet_pton(AF_INET, host.c_str(), &address) == 1 &&
          (ntohl(address.s_addr) >> 24) == 127);
}

}  // namespace

std::string ParseDavUrl(const std::string& url, app::DavServerAccount& account) {
  const std::string usage = "The CalDAV/CardDAV destination " + url +
                            " is not of the form https://USER@HOST[:PORT]/[PATH]";
  UrlHandle parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    return usage + ".";
  const std::string scheme = PartOf(parsed.get(), CURLUPART_SCHEME);
  const std::string host = PartOf(parsed.get(), CURLUPART_HOST);
  if (scheme != "https" && scheme != "http") return usage + ".";
  if (host.empty()) return usage + ": the host is missing.";
  if (!PartOf(parsed.get(), CURLUPART_PASSWORD).empty())
    return "The CalDAV/CardDAV destination must not hold a password: give it with --password-file, "
           "$PELLITRANE_PASSWORD or at the prompt.";
  // The user is decoded, so "ann%40x" is stored as "ann@x". DavAccountText encodes it again when
  // it shows the account.
  const std::string user = PartOf(parsed.get(), CURLUPART_USER, CURLU_URLDECODE);
  if (user.empty()) return usage + ": the user name is missing.";
  if (scheme == "http" && !IsLoopback(host))
    return "The CalDAV/CardDAV destination " + url +
           " would send the password unencrypted: use https://, or http:// only to localhost.";
  if (!PartOf(parsed.get(), CURLUPART_QUERY).empty() ||
      !PartOf(parsed.get(), CURLUPART_FRAGMENT).empty())
    return usage + ": it must not have a query or a fragment.";
  // Clearing the user keeps credentials out of account.Url; the user is kept only in account.User.
  curl_url_set(parsed.get(), CURLUPART_USER, nullptr, 0);
  std::string path = PartOf(parsed.get(), CURLUPART_PATH);
  if (path.empty() || path.back() != '/') path += '/';
  curl_url_set(parsed.get(), CURLUPART_PATH, path.c_str(), 0);
  account.Url = PartOf(parsed.get(), CURLUPART_URL);
  account.User = user;
  return "";
}

std::string DavAccountText(const app::DavServerAccount& account) {
  const size_t authority = account.Url.find("://");
  if (authority == std::string::npos) return account.Url;
  return account.Url.substr(0, authority + 3) + PathSegment(account.User) + "@" +
         account.Url.substr(authority + 3);
}

std::string ResolvedUrl(const std::string& base, const std::string& reference) {
  UrlHandle parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return "";
  if (curl_url_set(parsed.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK) return "";
  return PartOf(parsed.get(), CURLUPART_URL);
}

std::string PathSegment(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // "." and ".." as a whole would name this collection or its parent.
  const bool dots_only = text == "." || text == "..";
  std::string segment;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Only for "." or ".." as a whole are the dots encoded, so ".." becomes "%2E%2E", while
    // "mail.nsf" stays as it is.
    if (!(dots_only && c == '.') &&
        ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~')) {
      segment += c;
    } else {
      // Each byte becomes two uppercase hex digits, high nibble first: "/" (0x2F) gives "%2F", and
      // "%" gives "%25".
      segment += '%';
      segment += kHex[byte >> 4];
      segment += kHex[byte & 15];
    }
  }
  return segment;
}

std::string LastSegment(const std::string& url) {
  std::string path = url;
  // The scheme and authority are cut away first, so a URL with no path yields "" rather than the
  // host.
  if (const size_t authority = path.find("://"); authority != std::string::npos) {
    const size_t slash = path.find('/', authority + 3);
    path = slash == std::string::npos ? "" : path.substr(slash);
  }
  while (!path.empty() && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  const std::string segment = slash == std::string::npos ? path : path.substr(slash + 1);
  int length = 0;
  // When decoding fails, the segment is returned still encoded.
  char* decoded =
      curl_easy_unescape(nullptr, segment.c_str(), static_cast<int>(segment.size()), &length);
  if (!decoded) return segment;
  std::string value(decoded, static_cast<size_t>(length));
  curl_free(decoded);
  return value;
}

}  // namespace remote
