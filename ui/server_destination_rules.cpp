#include "ui/server_destination_rules.h"

#include <unistd.h>

#include <cctype>
#include <utility>

#include "remote/imap_destination.h"
#include "remote/imap_url.h"

namespace ui {
namespace {

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string PercentEncoded(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded;
}

}  // namespace

ServerDestinationRules::ServerDestinationRules(AccountCheck check)
    : check_(check ? std::move(check) : AccountCheck(remote::CheckImapAccount)) {}

std::string ServerDestinationRules::Check(app::MailServerAccount& account) const {
  if (!ToServer) return "";
  std::string url = Trimmed(Url);
  const std::string user = Trimmed(User);
  const size_t scheme_end = url.find("://");
  if (url.empty() || scheme_end == std::string::npos) return kNoServerAddressMessage;
  // The user may be in the address or in its own field; the field wins.
  const size_t host_start = scheme_end + 3;
  const std::string authority = url.substr(host_start, url.find('/', host_start) - host_start);
  const size_t at = authority.rfind('@');
  if (at != std::string::npos && authority.substr(0, at).find(':') != std::string::npos)
    return kPasswordInAddressMessage;
  if (at == std::string::npos) {
    if (user.empty()) return kNoServerUserMessage;
    url.insert(host_start, PercentEncoded(user) + "@");
  }
  if (std::string message = remote::ParseImapUrl(url, account); !message.empty()) return message;
  if (!user.empty()) account.User = user;
  if (Password.empty()) return kNoServerPasswordMessage;
  account.Password = Password;
  account.CaFile = Trimmed(CaFile);
  if (!account.CaFile.empty() && ::access(account.CaFile.c_str(), R_OK) != 0)
    return "The CA file " + account.CaFile + " cannot be read.";
  return check_(account);
}

void ServerDestinationRules::Apply(bool to_server, const app::MailServerAccount& account,
                                   app::CLotusNotesApp& settings) {
  if (to_server) {
    settings.Settings.MailDestination = app::MailDestinationKind::Imap;
    settings.Settings.MailServer = account;
    settings.Settings.MboxMode = 1;
    settings.Settings.Tree = app::OutputTree::Folders;
    return;
  }
  if (settings.Settings.MailDestination == app::MailDestinationKind::Imap)
    settings.Settings.MailDestination = app::MailDestinationKind::Files;
  settings.Settings.MailServer = {};
}

}  // namespace ui
