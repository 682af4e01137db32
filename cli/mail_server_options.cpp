/*
 * Turns the convert command's server options into settings. ApplyMailServerOptions first refuses
 * options that cannot go together, then parses the IMAP and DAV URLs and checks the CA file. It
 * then reads a token through ReadToken, or a password through ReadPassword for each destination,
 * and has each account checked before storing it. ReadPassword tries a file, then an environment
 * variable, then the terminal through AskTerminal. Every failure returns a message, and a
 * destination is stored in the settings only once all its checks have passed.
 */
#include "cli/mail_server_options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "remote/dav_destination.h"
#include "remote/dav_url.h"
#include "remote/imap_destination.h"
#include "remote/imap_url.h"

namespace cli {
namespace {

// Removes every trailing CR and LF, so a line written on Windows gives the same value.
void DropLineEnd(std::string& line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
}

// Asks on the controlling terminal with its echo off.
bool AskTerminal(const std::string& prompt, std::string& password) {
  // Opens the terminal itself rather than standard input, so asking works while input is
  // redirected; false when the process has no terminal.
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) return false;
  termios saved{};
  // If the terminal's modes cannot be read, echo stays on and the password is asked anyway.
  const bool quiet = ::tcgetattr(tty, &saved) == 0;
  if (quiet) {
    termios silent = saved;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(tty, TCSAFLUSH, &silent);
  }
  [[maybe_unused]] const ssize_t shown = ::write(tty, prompt.data(), prompt.size());
  password.clear();
  char c;
  while (::read(tty, &c, 1) == 1 && c != '\n') password += c;
  if (quiet) ::tcsetattr(tty, TCSAFLUSH, &saved);
  [[maybe_unused]] const ssize_t ended = ::write(tty, "\n", 1);
  ::close(tty);
  DropLineEnd(password);
  // An empty answer still counts as a password.
  return true;
}

}  // namespace

std::string ReadPassword(const std::string& password_file, const std::string& prompt,
                         std::string& password) {
  if (!password_file.empty()) {
    std::ifstream file(password_file);
    // Only the first line is the password; an empty file fails getline and is reported as
    // unreadable.
    if (!file || !std::getline(file, password))
      return "The password file " + password_file + " cannot be read.";
    DropLineEnd(password);
    return "";
  }
  if (const char* value = std::getenv(kPasswordVariable)) {
    password = value;
    return "";
  }
  if (!AskTerminal(prompt, password))
    return std::string("No password: give --password-file FILE or $") + kPasswordVariable +
           ", or run on a terminal to be asked.";
  return "";
}

std::string ReadToken(const std::string& token_file, std::string& token) {
  token.clear();
  const std::string named = "The OAuth2 token file " + token_file;
  // The mode is taken with fstat on the open descriptor, so it belongs to the very file that is
  // read.
  const int fd = ::open(token_file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return named + " cannot be read.";
  struct stat status {};
  const bool known = ::fstat(fd, &status) == 0;
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while (known && (got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, got);
  ::close(fd);
  if (!known || got < 0) return named + " cannot be read.";
  // Any group or other permission bit refuses the file: mode 0600 passes, 0640 fails.
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    return named + " can be read or changed by others: make it its owner's only (chmod 600).";
  // Everything from the first newline on is ignored.
  token = text.substr(0, text.find('\n'));
  DropLineEnd(token);
  for (const char c : token) {
    // Blanks, control characters and DEL are refused, and the token is cleared so the caller never
    // keeps part of it.
    if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') {
      token.clear();
      return named +
             " holds a space or control character in its first line: it must hold the "
             "access token alone.";
    }
  }
  if (token.empty()) return named + " is empty: its first line must hold the access token.";
  return "";
}

std::string ApplyMailServerOptions(const ConvertOptions& options, app::CLotusNotesApp& settings) {
  // Without a server destination the credential options have nothing to apply to and are refused;
  // with none of them given, nothing changes.
  if (options.to.empty() && options.to_dav.empty()) {
    if (!options.ca_file.empty() || !options.password_file.empty() || !options.token_file.empty())
      return "--ca-file, --password-file and --oauth2-token-file need --to imap://USER@HOST/ or "
             "imaps://..., or --to-dav https://USER@HOST/";
    return "";
  }
  // All conflict checks run before any URL is parsed, any file is read or any server is contacted.
  if (!options.password_file.empty() && !options.token_file.empty())
    return "--password-file and --oauth2-token-file cannot be given together: the server is "
           "signed in to with a password or with a token.";
  if (!options.to.empty() && (options.eml || options.maildir))
    return "--to cannot be given with --eml or --maildir.";
  if (!options.to_dav.empty() && options.layout == "classic")
    return "--to-dav sends the calendars and cards of the standard layout: it cannot be given with "
           "--layout classic.";
  if (!options.to_dav.empty() && options.combine)
    return "--combine writes calendar and card files: it cannot be given with --to-dav, which "
           "sends "
           "each entry to the server.";
  app::MailServerAccount account;
  app::DavServerAccount dav;
  std::string message;
  if (!options.to.empty() && !(message = remote::ParseImapUrl(options.to, account)).empty())
    return message;
  if (!options.to_dav.empty() && !(message = remote::ParseDavUrl(options.to_dav, dav)).empty())
    return message;
  if (!options.ca_file.empty() && ::access(options.ca_file.c_str(), R_OK) != 0)
    return "The CA file " + options.ca_file + " cannot be read.";
  // The one CA file serves both accounts.
  account.CaFile = dav.CaFile = options.ca_file;
  // A process that holds a password or a token leaves no core dump.
  ::prctl(PR_SET_DUMPABLE, 0);
  // The token is read once, here, and not refreshed during the run.
  std::string token;
  // One token serves both destinations, but passwords are read once per destination, so the
  // terminal may ask twice.
  const bool with_token = !options.token_file.empty();
  if (with_token && !(message = ReadToken(options.token_file, token)).empty()) return message;
  if (!options.to.empty()) {
    if (with_token)
      account.Token = token;
    else if (!(message = ReadPassword(options.password_file,
                                      "Password for " + account.User + " at " + account.Host + ": ",
                                      account.Password))
                  .empty())
      return message;
    // The account reaches the settings only after the server check passes; a DAV failure below
    // does not undo an IMAP destination already set.
    if (!(message = remote::CheckImapAccount(account)).empty()) return message;
    settings.Settings.MailDestination = app::MailDestinationKind::Imap;
    settings.Settings.MailServer = account;
  }
  if (!options.to_dav.empty()) {
    if (with_token)
      dav.Token = token;
    else if (!(message =
                   ReadPassword(options.password_file,
                                "Password for " + remote::DavAccountText(dav) + ": ", dav.Password))
                  .empty())
      return message;
    if (!(message = remote::CheckDavAccount(dav)).empty()) return message;
    // Stored only after the DAV account check has passed.
    settings.Settings.DavServer = dav;
  }
  return "";
}

}  // namespace cli
