// Where the mails and tasks of one exported folder go when they do not go
// into files of the folder's own directory: a Maildir++ tree, or a mailbox
// of a mail server. The folder export hands each message to the sink the
// destination gives for it, as it hands it to an MBOX or EML file.
#pragma once

#include <string>
#include <vector>

#include "ln/ln.h"
#include "mail/mail_record.h"
#include "mail/message_writer.h"

namespace mail {

// One exported folder as its directory names it.
struct FolderPlace {
  // The database's output folder, ending in "/".
  std::string DatabaseFolder;
  // The levels of the folder's directory below it (cleaned and made
  // unique, system folders under their display or mapped names),
  // outermost first.
  std::vector<std::string> Levels;
};

// The folders a mail program keeps for itself.
enum class SystemFolder { None, Inbox, Sent, Drafts, Trash, Junk };

// The system folder a folder is, by the name of its one level: Inbox,
// Sent Items (or Sent), Drafts, Trash, Junk E-mail (or Junk), in any
// letter case; None for any other name or a nested folder.
SystemFolder SystemFolderOf(const std::vector<std::string>& levels);

class MailDestination {
 public:
  virtual ~MailDestination() = default;

  // A folder's mails start; the destination logs where they go.
  virtual void BeginFolder(const FolderPlace& place) = 0;

  // Where the message of `content` (document `note_id`) goes. The sink
  // answers true only when the message is in the destination; it logs a
  // failure's reason before answering false (the writer then logs and
  // counts the mail's error).
  virtual MessageSink SinkFor(const MessageContent& content, NOTEID note_id) = 0;

  // The folder's mails end. False when the folder could not be completed.
  virtual bool EndFolder() = 0;

  // The file the folder's mails go to, named as the run log names it; ""
  // for a destination that does not write one file per folder.
  virtual std::string FolderFile() const { return ""; }
};

// The name of a folder level on a server or in a Maildir++ tree, where
// `delimiter` separates levels: the level in IMAP's modified UTF-7 (RFC
// 3501, 5.1.3), with each `delimiter` inside it made "_" so it stays one
// level.
std::string MailboxLevelName(const std::string& level, char delimiter);

}  // namespace mail
