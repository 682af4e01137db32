// The CalDAV and CardDAV destination as the command line names it,
// https://USER@HOST[:PORT]/[PATH], and the names of the resources on it.
#pragma once

#include <string>
#include <string_view>

#include "app/conversion_settings.h"

namespace remote {

// Fills the URL (without the user) and the user of `account` from `url`.
// Plain http:// is taken only for the machine itself (localhost, 127.x,
// ::1): anywhere else the password would cross the network in the clear.
// Returns "" on success, else what is wrong with it.
std::string ParseDavUrl(const std::string& url, app::DavServerAccount& account);

// The account's address with its user and without its password, for log
// lines and messages: "https://ann@cloud.example.com/remote.php/dav".
std::string DavAccountText(const app::DavServerAccount& account);

// `reference` (an href of the server's answer: an absolute path or URL,
// or one relative to `base`) as an absolute URL; "" when it is not one.
std::string ResolvedUrl(const std::string& base, const std::string& reference);

// One path segment for `text`: every byte but ASCII letters, digits and
// "-", ".", "_", "~" percent-encoded, so a UID or a database name can
// never reach another collection ("/", ".." and "%" included).
std::string PathSegment(std::string_view text);

// The last segment of a URL's path, percent-decoded ("" for none).
std::string LastSegment(const std::string& url);

}  // namespace remote
