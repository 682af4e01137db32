// Mails into the mailboxes of an IMAP server: each Notes folder a mailbox
// of the same path under the account's prefix (in the server's hierarchy
// delimiter), the system folders the server's own (INBOX and the
// SPECIAL-USE \Sent, \Drafts, \Trash, \Junk mailboxes); each mail sent
// with APPEND, \Seen once read and its Date as INTERNALDATE, unless a
// mail of its Message-ID is in the mailbox already.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/conversion_settings.h"
#include "app/log_writer.h"
#include "mail/mail_destination.h"
#include "remote/imap_connection.h"

namespace remote {

// The mailbox a folder goes to: its system folder's mailbox when the
// server has one (`mailboxes` as the server listed them), else `prefix`
// (levels joined by "/") and the folder's levels, each made a mailbox
// name with MailboxLevelName, joined by `delimiter`.
std::string MailboxOf(const mail::FolderPlace& place, const std::string& prefix, char delimiter,
                      const std::vector<ListedMailbox>& mailboxes);

// Whether the account can be used: connects, logs in and lists the
// mailboxes. "" when it can, else a message that names the server and why.
std::string CheckImapAccount(const app::MailServerAccount& account);

// One connection for the destination's life, opened at its first folder
// and opened again (a bounded number of times) when it drops. A mail that
// cannot be sent logs the server's answer.
std::unique_ptr<mail::MailDestination> MakeImapDestination(const app::MailServerAccount& account,
                                                           app::LogWriter& log);

}  // namespace remote
