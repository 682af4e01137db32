/*
 * Turns the server destination fields into an IMAP account and a CalDAV/CardDAV account and puts
 * them into the conversion settings. Check works through each chosen server in turn. It adds the
 * shared user to the address when the address names none, parses the address into its account, and
 * fills in the user, password and CA file. Only when both accounts are complete does it hand them
 * to the account checks, IMAP first, and the first message found is returned. Apply then writes
 * the accounts into the settings, moving mail to the IMAP server or back to files.
 */
#include "ui/server_destination_rules.h"

#include <unistd.h>

#include <utility>

#include "remote/dav_destination.h"
#include "remote/dav_url.h"
#include "remote/imap_destination.h"
#include "remote/imap_url.h"

namespace ui {
namespace {

// Strips spaces and tabs only: "  a b\t" gives "a b", and a text of blanks alone gives "".
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// An empty std::function falls back to the remote library's check, so only callers that pass their
// own avoid the network.
ServerDestinationRules::ServerDestinationRules(AccountCheck check, DavAccountCheck dav_check)
    : check_(check ? std::move(check) : AccountCheck(remote::CheckImapAccount)),
      dav_check_(dav_check ? std::move(dav_check) : DavAccountCheck(remote::CheckDavAccount)) {}

std::string ServerDestinationRules::AddressWithUser(const std::string& url, const char* no_address,
                                                    std::string& out) const {
  out = Trimmed(url);
  const size_t scheme_end = out.find("://");
  if (out.empty() || scheme_end == std::string::npos) return no_address;
  const size_t host_start = scheme_end + 3;
  // The authority runs from after "://" to the next slash. Without a slash, find gives npos and
  // substr takes the rest of the text.
  const std::string authority = out.substr(host_start, out.find('/', host_start) - host_start);
  // The last "@" ends the user part, so a ":" before it means a password was written into the
  // address.
  const size_t at = authority.rfind('@');
  if (at != std::string::npos && authority.substr(0, at).find(':') != std::string::npos)
    return kPasswordInAddressMessage;
  // An address that already names a user is kept as it is, and the user field is not inserted.
  if (at != std::string::npos) return "";
  const std::string user = Trimmed(User);
  if (user.empty()) return kNoServerUserMessage;
  // The name goes into the address encoded, as "@" and ":" may be in it.
  out.insert(host_start, remote::PathSegment(user) + "@");
  return "";
}

std::string ServerDestinationRules::TakeCredentials(std::string& password,
                                                    std::string& ca_file) const {
  // The password is taken as typed, without trimming; an empty one is refused.
  if (Password.empty()) return kNoServerPasswordMessage;
  password = Password;
  ca_file = Trimmed(CaFile);
  // A CA file that is given must be readable by this process; a blank field means no CA file.
  if (!ca_file.empty() && ::access(ca_file.c_str(), R_OK) != 0)
    return "The CA file " + ca_file + " cannot be read.";
  return "";
}

std::string ServerDestinationRules::Check(app::MailServerAccount& account,
                                          app::DavServerAccount& dav) const {
  std::string url, message;
  const std::string user = Trimmed(User);
  if (ToServer) {
    if (!(message = AddressWithUser(Url, kNoServerAddressMessage, url)).empty()) return message;
    if (!(message = remote::ParseImapUrl(url, account)).empty()) return message;
    // A non-blank user field replaces the user parsed from the address.
    if (!user.empty()) account.User = user;
    if (!(message = TakeCredentials(account.Password, account.CaFile)).empty()) return message;
  }
  if (ToDav) {
    if (!(message = AddressWithUser(DavUrl, kNoDavAddressMessage, url)).empty()) return message;
    if (!(message = remote::ParseDavUrl(url, dav)).empty()) return message;
    if (!user.empty()) dav.User = user;
    if (!(message = TakeCredentials(dav.Password, dav.CaFile)).empty()) return message;
  }
  // The servers are contacted only after both addresses and credentials passed, so a mistyped
  // address is reported without a connection.
  if (ToServer && !(message = check_(account)).empty()) return message;
  if (ToDav && !(message = dav_check_(dav)).empty()) return message;
  return "";
}

void ServerDestinationRules::Apply(const app::MailServerAccount& account,
                                   const app::DavServerAccount& dav,
                                   app::ConversionSettings& settings) const {
  // The DAV account is reset to an empty one whenever DAV is not chosen.
  settings.DavServer = ToDav ? dav : app::DavServerAccount{};
  if (ToServer) {
    settings.MailDestination = app::MailDestinationKind::Imap;
    settings.MailServer = account;
    // The IMAP destination sets the MBOX mode and the folder tree along with the account.
    settings.MboxMode = 1;
    settings.Tree = app::OutputTree::Folders;
    return;
  }
  // Leaving the server turns only an IMAP destination back into files; any other kind stays, and
  // the mail account is emptied.
  if (settings.MailDestination == app::MailDestinationKind::Imap)
    settings.MailDestination = app::MailDestinationKind::Files;
  settings.MailServer = {};
}

}  // namespace ui
