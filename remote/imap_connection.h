// One connection to an IMAP server through libetpan: TLS from the first
// byte (imaps) or after STARTTLS, which the server must offer; the
// server's certificate checked against the system's CA store or the
// account's CA file, and its name against the host, before the password
// is sent; then logged in. Every failure keeps the server's answer.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/conversion_settings.h"

struct mailimap;

namespace remote {

// A mailbox the server listed, with its SPECIAL-USE attribute ("\Sent",
// "\Drafts", "\Trash", "\Junk"; "" for none).
struct ListedMailbox {
  std::string Name;
  std::string SpecialUse;
};

class ImapConnection {
 public:
  ImapConnection() = default;
  ~ImapConnection();
  ImapConnection(const ImapConnection&) = delete;
  ImapConnection& operator=(const ImapConnection&) = delete;

  // Connects, secures and logs in. "" on success, else why not (the
  // server's answer where it gave one); the connection is closed then.
  std::string Open(const app::MailServerAccount& account);
  bool IsOpen() const { return session_ != nullptr; }
  void Close();

  // The server's hierarchy delimiter ("/" when it names none).
  char Delimiter() const { return delimiter_; }
  // Every mailbox of the server; nothing when LIST failed.
  std::vector<ListedMailbox> List();

  // CREATE (and SUBSCRIBE) a mailbox; true when it exists afterwards.
  bool Create(const std::string& mailbox);
  bool Select(const std::string& mailbox);
  // How many mails the mailbox held when it was selected (its EXISTS).
  std::uint32_t SelectedCount() const { return selected_count_; }
  // Whether the selected mailbox holds a mail with this Message-ID;
  // nothing when the search failed.
  std::optional<bool> HoldsMessageId(const std::string& message_id);

  // APPEND with \Seen when `seen`, \Draft when `draft`, and `date` as its
  // INTERNALDATE (in UTC). The UID the server gave it (APPENDUID) lands
  // in `uid` when the server offers UIDPLUS, else 0.
  bool Append(const std::string& mailbox, std::string_view message, bool seen, bool draft,
              std::time_t date, std::uint32_t& uid);

  // Whether the last failure was the connection's (dropped, timed out)
  // rather than the server's refusal.
  bool LostConnection() const { return lost_; }
  // The server's last answer, or what failed; never the password.
  const std::string& LastAnswer() const { return answer_; }

 private:
  // Takes a libetpan result: true for success, else records the answer.
  bool Took(int result, const char* what);
  std::string VerifyCertificate(const app::MailServerAccount& account);

  mailimap* session_ = nullptr;
  char delimiter_ = '/';
  std::uint32_t selected_count_ = 0;
  bool lost_ = false;
  std::string answer_;
};

}  // namespace remote
