#include "remote/imap_url.h"

#include <cctype>

namespace remote {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// `text` with its %XX sequences decoded; false for a broken one.
bool PercentDecoded(const std::string& text, std::string& decoded) {
  decoded.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    // A "%" needs two more characters: "ab%4" at its end is refused rather than read past the
    // text.
    if (i + 2 >= text.size()) return false;
    const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    // For example "%2F" gives 2 * 16 + 15 = 47, a "/", which then stays in the user or prefix as a
    // plain character.
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

}  // namespace

std::string ParseImapUrl(const std::string& url, app::MailServerAccount& account) {
  const std::string usage = "The IMAP destination " + url +
                            " is not of the form imap://USER@HOST[:PORT]/[PREFIX] or imaps://...";
  std::string rest;
  if (url.rfind("imaps://", 0) == 0) {
    account.ImplicitTls = true;
    rest = url.substr(8);
  } else if (url.rfind("imap://", 0) == 0) {
    account.ImplicitTls = false;
    rest = url.substr(7);
  } else {
    return usage;
  }
  const size_t slash = rest.find('/');
  const std::string authority = rest.substr(0, slash);
  const std::string path = slash == std::string::npos ? "" : rest.substr(slash + 1);
  // The last "@" splits user from host, so "a@b@host" has the user "a@b"; an "@" in the first
  // place leaves an empty user and is refused.
  const size_t at = authority.rfind('@');
  if (at == std::string::npos || at == 0) return usage + ": the user name is missing.";
  if (authority.substr(0, at).find(':') != std::string::npos)
    return "The IMAP destination must not hold a password: give it with --password-file, "
           "$PELLITRANE_PASSWORD or at the prompt.";
  if (!PercentDecoded(authority.substr(0, at), account.User)) return usage;
  std::string host = authority.substr(at + 1);
  // Port 0 stands for "none given", which AccountPort turns into 993 or 143.
  account.Port = 0;
  const size_t colon = host.rfind(':');
  // A colon followed later by "]" lies inside an IPv6 literal: "[::1]" keeps its colons, while
  // "[::1]:993" splits at the last one.
  if (colon != std::string::npos && host.find(']', colon) == std::string::npos) {
    const std::string port = host.substr(colon + 1);
    host = host.substr(0, colon);
    // At most five digits keeps std::stoi from overflowing; the range 1 to 65535 is checked after
    // it.
    if (port.empty() || port.size() > 5) return usage + ": the port is not a number.";
    for (char c : port)
      if (!std::isdigit(static_cast<unsigned char>(c)))
        return usage + ": the port is not a number.";
    account.Port = std::stoi(port);
    if (account.Port < 1 || account.Port > 65535) return usage + ": the port is out of range.";
  }
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  if (host.empty()) return usage + ": the host is missing.";
  account.Host = host;
  std::string prefix;
  if (!PercentDecoded(path, prefix)) return usage;
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  account.Prefix = prefix;
  return "";
}

int AccountPort(const app::MailServerAccount& account) {
  return account.Port != 0 ? account.Port : account.ImplicitTls ? 993 : 143;
}

std::string AccountText(const app::MailServerAccount& account) {
  return std::string(account.ImplicitTls ? "imaps://" : "imap://") + account.User + "@" +
         account.Host + ":" + std::to_string(AccountPort(account)) + "/" + account.Prefix;
}

}  // namespace remote
