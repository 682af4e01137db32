// Maildir++ trees, the layout Dovecot, mutt, neomutt and notmuch read
// directly: the database's output folder is the Inbox's Maildir, every
// other folder a Maildir named "." + its levels joined by "." below it
// (".Projects.2024"), each with cur/, new/ and tmp/. A mail is written
// under tmp/ and renamed into cur/ when whole, its flags in its name
// ("S" once read), its bytes with LF line ends and its file's time the
// mail's date.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/log_writer.h"
#include "mail/mail_destination.h"

namespace mail {

// The Maildir of a folder below the tree's root: "" for the Inbox, else
// "." + each level (MailboxLevelName with ".") joined by "." + "/".
std::string MaildirFolder(const std::vector<std::string>& levels);

// A message's name in cur/ without its flags: the mail's date in seconds,
// the document's note ID and this program's name ("1299485100.N2f6.pellitrane"),
// the same in every run, so a run again replaces the mails it wrote.
std::string MaildirUniqueName(std::time_t date, NOTEID note_id);

// Whether a file name is one this program gives in a Maildir tree: a mail
// (MaildirUniqueName with its flags) or a folder's "maildirfolder" mark.
bool IsMaildirOutputName(const std::string& name);

// The mails of each folder into the Maildir++ tree rooted at the
// database's output folder. A mail that cannot be written logs why.
std::unique_ptr<MailDestination> MakeMaildirDestination(app::LogWriter& log);

}  // namespace mail
