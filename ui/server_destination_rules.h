// Where the export options send mail: into files of the destination
// folder, or to an IMAP server as the command line's --to does. The
// destination folder still takes calendars, contacts and the logs. The
// password is kept in memory only: it is never remembered between starts
// and never written to a log.
#pragma once

#include <functional>
#include <string>

#include "app/lotus_notes_app.h"

namespace ui {

inline constexpr const char* kNoServerAddressMessage =
    "Please give the address of the IMAP server: imaps://HOST/ or imap://HOST/, with a port and "
    "a mailbox to put the folders under if needed.";
inline constexpr const char* kNoServerUserMessage = "Please give the user name of the IMAP account.";
inline constexpr const char* kNoServerPasswordMessage = "Please give the password of the IMAP account.";
inline constexpr const char* kPasswordInAddressMessage =
    "The server address must not hold a password: give it in the Password field.";

class ServerDestinationRules {
 public:
  // Connects, verifies the certificate and logs in: "" when the account
  // can be used, else the message naming the server and its answer.
  using AccountCheck = std::function<std::string(const app::MailServerAccount&)>;

  explicit ServerDestinationRules(AccountCheck check);

  bool ToServer = false;
  std::string Url;
  std::string User;
  std::string Password;
  std::string CaFile;

  bool ServerFieldsEnabled() const { return ToServer; }

  // The account the fields name, checked against the server; "" and the
  // account in `account`, else the message to show. Mail into files needs
  // no check.
  std::string Check(app::MailServerAccount& account) const;

  // The destination into the settings: the server's account (mail as the
  // standard layout's MBOX bytes), or files again after a server.
  static void Apply(bool to_server, const app::MailServerAccount& account,
                    app::CLotusNotesApp& settings);

 private:
  AccountCheck check_;
};

}  // namespace ui
