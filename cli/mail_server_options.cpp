#include "cli/mail_server_options.h"

#include <fcntl.h>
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

void DropLineEnd(std::string& line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
}

// Asks on the controlling terminal with its echo off.
bool AskTerminal(const std::string& prompt, std::string& password) {
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) return false;
  termios saved{};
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
  return true;
}

}  // namespace

std::string ReadPassword(const std::string& password_file, const std::string& prompt,
                         std::string& password) {
  if (!password_file.empty()) {
    std::ifstream file(password_file);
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

std::string ApplyMailServerOptions(const ConvertOptions& options, app::CLotusNotesApp& settings) {
  if (options.to.empty() && options.to_dav.empty()) {
    if (!options.ca_file.empty() || !options.password_file.empty())
      return "--ca-file and --password-file need --to imap://USER@HOST/ or imaps://..., or "
             "--to-dav https://USER@HOST/";
    return "";
  }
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
  account.CaFile = dav.CaFile = options.ca_file;
  // A process that holds a password leaves no core dump.
  ::prctl(PR_SET_DUMPABLE, 0);
  if (!options.to.empty()) {
    message = ReadPassword(options.password_file,
                           "Password for " + account.User + " at " + account.Host + ": ",
                           account.Password);
    if (!message.empty()) return message;
    if (!(message = remote::CheckImapAccount(account)).empty()) return message;
    settings.Settings.MailDestination = app::MailDestinationKind::Imap;
    settings.Settings.MailServer = account;
  }
  if (!options.to_dav.empty()) {
    message = ReadPassword(options.password_file,
                           "Password for " + remote::DavAccountText(dav) + ": ", dav.Password);
    if (!message.empty()) return message;
    if (!(message = remote::CheckDavAccount(dav)).empty()) return message;
    settings.Settings.DavServer = dav;
  }
  return "";
}

}  // namespace cli
