// Where the export options send mail, calendars and contacts: files of the
// destination folder, or an IMAP server for the mails as the command
// line's --to does and a CalDAV/CardDAV server for the calendars and cards
// as its --to-dav does. The destination folder keeps everything else and
// the logs. As on the command line, one user, password and CA file serve
// both servers unless an address names its own user. The password is kept
// in memory only: it is never remembered between starts and never logged.
#pragma once

#include <functional>
#include <string>

#include "app/conversion_settings.h"

namespace ui {

inline constexpr const char* kNoServerAddressMessage =
    "Please give the address of the IMAP server: imaps://HOST/ or imap://HOST/, with a port and "
    "a mailbox to put the folders under if needed.";
inline constexpr const char* kNoDavAddressMessage =
    "Please give the address of the CalDAV/CardDAV server: https://HOST/ with the path where "
    "its discovery starts if needed.";
inline constexpr const char* kNoServerUserMessage = "Please give the user name of the account.";
inline constexpr const char* kNoServerPasswordMessage = "Please give the password of the account.";
inline constexpr const char* kPasswordInAddressMessage =
    "The server address must not hold a password: give it in the Password field.";
inline constexpr const char* kDavNeedsStandardLayoutMessage =
    "Calendars and contacts go to a CalDAV/CardDAV server in the standard layout only: untick "
    "\"Classic file layout\" in the advanced settings.";

class ServerDestinationRules {
 public:
  // Connects, verifies the certificate and logs in: "" when the account
  // can be used, else the message naming the server and its answer.
  using AccountCheck = std::function<std::string(const app::MailServerAccount&)>;
  using DavAccountCheck = std::function<std::string(const app::DavServerAccount&)>;

  // Null checks ask the real servers.
  explicit ServerDestinationRules(AccountCheck check, DavAccountCheck dav_check = nullptr);

  bool ToServer = false;
  std::string Url;
  bool ToDav = false;
  std::string DavUrl;
  std::string User;
  std::string Password;
  std::string CaFile;

  bool ServerFieldsEnabled() const { return ToServer; }
  bool DavFieldsEnabled() const { return ToDav; }
  // The user, password and CA file serve whichever server is chosen.
  bool AccountFieldsEnabled() const { return ToServer || ToDav; }

  // The accounts the fields name, checked against their servers (the IMAP
  // server first); "" and the accounts, else the message to show. Files
  // need no check.
  std::string Check(app::MailServerAccount& account, app::DavServerAccount& dav) const;

  // The destinations into the settings: the IMAP account (mail as the
  // standard layout's MBOX bytes) or files again after a server, and the
  // CalDAV/CardDAV account or none.
  void Apply(const app::MailServerAccount& account, const app::DavServerAccount& dav,
             app::ConversionSettings& settings) const;

 private:
  // `url` with the user field's user when it names none; "" or the
  // message to show.
  std::string AddressWithUser(const std::string& url, const char* no_address,
                              std::string& out) const;
  // The password and CA file, both servers' alike; "" or the message.
  std::string TakeCredentials(std::string& password, std::string& ca_file) const;

  AccountCheck check_;
  DavAccountCheck dav_check_;
};

}  // namespace ui
