// The IMAP destination as the command line names it:
// imap://USER@HOST[:PORT]/[PREFIX] or imaps://..., USER and PREFIX
// percent-encoded where they hold "@", "/" or other reserved characters.
#pragma once

#include <string>

#include "app/conversion_settings.h"

namespace remote {

// Fills the user, host, port, prefix and TLS choice of `account` from
// `url`. Returns "" on success, else what is wrong with it.
std::string ParseImapUrl(const std::string& url, app::MailServerAccount& account);

// The account's address without its password, for log lines and
// messages: "imaps://ann@mail.example.com:993/Notes".
std::string AccountText(const app::MailServerAccount& account);

// The port the account connects to: its own, else 993 for imaps and 143.
int AccountPort(const app::MailServerAccount& account);

}  // namespace remote
