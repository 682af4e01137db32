#include "remote/imap_destination.h"

#include <cctype>
#include <unordered_set>

#include "remote/imap_url.h"

namespace remote {
namespace {

// How many times a mail is sent again over a new connection when the old
// one dropped.
constexpr int kReconnects = 2;

// The Message-ID field's value of a message's header ("<...>"); "" when
// it has none.
std::string MessageIdOf(std::string_view message) {
  size_t line = 0;
  while (line < message.size()) {
    size_t end = message.find('\n', line);
    if (end == std::string_view::npos) end = message.size();
    std::string_view text = message.substr(line, end - line);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text.empty()) break;  // the end of the header
    constexpr std::string_view kName = "message-id:";
    if (text.size() > kName.size()) {
      bool same = true;
      for (size_t i = 0; i < kName.size() && same; ++i)
        same = std::tolower(static_cast<unsigned char>(text[i])) == kName[i];
      if (same) {
        std::string_view value = text.substr(kName.size());
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
          value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
          value.remove_suffix(1);
        return std::string(value);
      }
    }
    line = end + 1;
  }
  return "";
}

const char* SpecialUseOf(mail::SystemFolder folder) {
  switch (folder) {
    case mail::SystemFolder::Sent:
      return "\\sent";
    case mail::SystemFolder::Drafts:
      return "\\drafts";
    case mail::SystemFolder::Trash:
      return "\\trash";
    case mail::SystemFolder::Junk:
      return "\\junk";
    default:
      return nullptr;
  }
}

class ImapDestination : public mail::MailDestination {
 public:
  ImapDestination(app::MailServerAccount account, app::LogWriter& log)
      : account_(std::move(account)), log_(log) {}

  void BeginFolder(const mail::FolderPlace& place) override {
    folder_ready_ = false;
    prepared_ = false;
    unreachable_ = false;
    draft_folder_ = mail::SystemFolderOf(place.Levels) == mail::SystemFolder::Drafts;
    sent_into_empty_ = false;
    sent_ids_.clear();
    place_ = place;
    mailbox_.clear();
    if (!Connect()) return;
    mailbox_ = MailboxOf(place, account_.Prefix, connection_.Delimiter(), mailboxes_);
    log_.Write("Mails go to the IMAP mailbox:\t" + AccountText(account_) + " " + mailbox_ + "\r\n");
  }

  mail::MessageSink SinkFor(const mail::MessageContent& content, NOTEID) override {
    const bool seen = content.IsRead != 0;
    const std::time_t date = content.DateText.empty() ? 0 : mail::MessageTime(content.DateText);
    return [this, seen, date](std::string_view message) { return Send(message, seen, date); };
  }

  bool EndFolder() override { return true; }

 private:
  // Opens the connection when it is not open; logs why it cannot be.
  bool Connect() {
    if (connection_.IsOpen()) return true;
    const std::string why = connection_.Open(account_);
    if (!why.empty()) {
      reason_ = "The IMAP server " + AccountText(account_) + " cannot be used: " + why;
      log_.Write(reason_ + "\r\n");
      return false;
    }
    mailboxes_ = connection_.List();
    return true;
  }

  // Creates the folder's mailbox when the server lacks it, and selects it.
  bool PrepareMailbox() {
    bool listed = false;
    for (const ListedMailbox& listed_mailbox : mailboxes_)
      listed = listed || listed_mailbox.Name == mailbox_;
    if (!listed && mailbox_ != "INBOX") {
      if (!connection_.Create(mailbox_)) {
        reason_ =
            "The IMAP mailbox " + mailbox_ + " cannot be created: " + connection_.LastAnswer();
        log_.Write(reason_ + "\r\n");
        return false;
      }
      mailboxes_.push_back({mailbox_, ""});
    }
    if (!connection_.Select(mailbox_)) {
      reason_ = "The IMAP mailbox " + mailbox_ + " cannot be selected: " + connection_.LastAnswer();
      log_.Write(reason_ + "\r\n");
      return false;
    }
    // A mailbox that was empty holds only what this connection sent into
    // it: which Message-IDs those were is known here, without a SEARCH
    // round trip (and a search through the mailbox) for each mail.
    sent_into_empty_ = connection_.SelectedCount() == 0;
    sent_ids_.clear();
    return true;
  }

  bool Send(std::string_view message, bool seen, std::time_t date) {
    if (date <= 0) date = std::time(nullptr);
    const std::string message_id = MessageIdOf(message);
    for (int attempt = 0;; ++attempt) {
      // The mailbox is made when its first mail comes, so a folder without
      // mails (a calendar, the contacts) leaves none on the server; after a
      // dropped connection, a new one.
      if (!folder_ready_ && !unreachable_ && (attempt > 0 || !prepared_)) {
        prepared_ = true;
        if (Connect()) {
          mailbox_ = MailboxOf(place_, account_.Prefix, connection_.Delimiter(), mailboxes_);
          folder_ready_ = PrepareMailbox();
        }
      }
      if (!folder_ready_) {
        if (!connection_.IsOpen() && !unreachable_) {
          if (attempt < kReconnects) continue;
          // The server stays away: the folder's other mails fail at once
          // rather than each waiting for its own attempts.
          unreachable_ = true;
        }
        log_.Write(reason_ + "\r\n");
        return false;
      }
      // A mail a run before sent is not sent twice.
      std::optional<bool> present = false;
      if (!message_id.empty())
        present = sent_into_empty_ ? sent_ids_.contains(message_id)
                                   : connection_.HoldsMessageId(message_id);
      std::uint32_t uid = 0;
      if (present && *present) {
        log_.Write("Already in the IMAP mailbox " + mailbox_ +
                   ", not sent again: " + app::LogSafe(message_id) + "\r\n");
        return true;
      }
      if (present && connection_.Append(mailbox_, message, seen, draft_folder_, date, uid)) {
        if (sent_into_empty_ && !message_id.empty()) sent_ids_.insert(message_id);
        return true;
      }
      if (!connection_.LostConnection() || attempt >= kReconnects) {
        log_.Write("The IMAP server did not take the mail into " + mailbox_ + ": " +
                   app::LogSafe(connection_.LastAnswer()) + "\r\n");
        return false;
      }
      // The connection dropped: a new one, and the mail once more.
      log_.Write("The connection to " + AccountText(account_) + " dropped (" +
                 app::LogSafe(connection_.LastAnswer()) + "); connecting again\r\n");
      connection_.Close();
      folder_ready_ = false;
    }
  }

  const app::MailServerAccount account_;
  app::LogWriter& log_;
  ImapConnection connection_;
  std::vector<ListedMailbox> mailboxes_;
  mail::FolderPlace place_;
  std::string mailbox_;
  bool folder_ready_ = false;
  // Whether the folder's mailbox was made and selected (or tried).
  bool prepared_ = false;
  // Whether the server could not be reached again for this folder.
  bool unreachable_ = false;
  bool draft_folder_ = false;
  // Whether the mailbox was empty when selected; then the Message-IDs
  // of the mails sent into it since.
  bool sent_into_empty_ = false;
  std::unordered_set<std::string> sent_ids_;
  // Why the folder's mails cannot be sent.
  std::string reason_;
};

}  // namespace

std::string MailboxOf(const mail::FolderPlace& place, const std::string& prefix, char delimiter,
                      const std::vector<ListedMailbox>& mailboxes) {
  const mail::SystemFolder system = mail::SystemFolderOf(place.Levels);
  if (system == mail::SystemFolder::Inbox) return "INBOX";
  if (const char* special_use = SpecialUseOf(system))
    for (const ListedMailbox& mailbox : mailboxes) {
      std::string use = mailbox.SpecialUse;
      for (char& c : use) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (use == special_use) return mailbox.Name;
    }
  std::string name;
  size_t start = 0;
  while (start < prefix.size()) {
    size_t end = prefix.find('/', start);
    if (end == std::string::npos) end = prefix.size();
    if (end > start)
      name += (name.empty() ? "" : std::string(1, delimiter)) +
              mail::MailboxLevelName(prefix.substr(start, end - start), delimiter);
    start = end + 1;
  }
  for (const std::string& level : place.Levels)
    name +=
        (name.empty() ? "" : std::string(1, delimiter)) + mail::MailboxLevelName(level, delimiter);
  return name.empty() ? "INBOX" : name;
}

std::string CheckImapAccount(const app::MailServerAccount& account) {
  ImapConnection connection;
  const std::string why = connection.Open(account);
  if (!why.empty()) return "The IMAP server " + AccountText(account) + " cannot be used: " + why;
  connection.List();
  return "";
}

std::unique_ptr<mail::MailDestination> MakeImapDestination(const app::MailServerAccount& account,
                                                           app::LogWriter& log) {
  return std::make_unique<ImapDestination>(account, log);
}

}  // namespace remote
