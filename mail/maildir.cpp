#include "mail/maildir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sys/digits.h"
#include "sys/write_failure.h"

namespace mail {
namespace {

// The message with every CR LF made LF, as Maildir readers expect.
std::string LfText(std::string_view message) {
  std::string text;
  text.reserve(message.size());
  for (size_t i = 0; i < message.size(); ++i) {
    if (message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n') continue;
    text += message[i];
  }
  return text;
}

bool MakeDirectory(const std::string& path) {
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// The mail's date for its name and file time; 0 when it has none.
std::time_t MailDate(const MessageContent& content) {
  return content.DateText.empty() ? 0 : MessageTime(content.DateText);
}

class MaildirDestination : public MailDestination {
 public:
  explicit MaildirDestination(app::LogWriter& log) : log_(log) {}

  void BeginFolder(const FolderPlace& place) override {
    const std::string folder = MaildirFolder(place.Levels);
    folder_ = place.DatabaseFolder + folder;
    subfolder_ = !folder.empty();
    state_ = State::NotMade;
    log_.Write("Mails go to the Maildir:\t" + folder_ + "\r\n");
  }

  MessageSink SinkFor(const MessageContent& content, NOTEID note_id) override {
    const std::time_t date = MailDate(content);
    const bool read = content.IsRead != 0;
    MessageSink sink;
    sink.LfLineEnds = true;
    sink.Write = [this, date, note_id, read](std::string_view message, std::span<const PlainSpan>) {
      return Deliver(LfText(message), date, note_id, read);
    };
    return sink;
  }

  bool EndFolder() override { return true; }

 private:
  // Writes the mail under tmp/ and renames it into cur/ once whole,
  // replacing this program's earlier copy with either read mark.
  bool Deliver(const std::string& text, std::time_t date, NOTEID note_id, bool read) {
    if (state_ == State::NotMade) Make();
    if (state_ == State::Failed) {
      log_.Write("The Maildir " + folder_ + " cannot be written\r\n");
      return false;
    }
    const std::string unique = MaildirUniqueName(date, note_id);
    const std::string temporary = folder_ + "tmp/" + unique;
    const std::string final_name = folder_ + "cur/" + unique + (read ? ":2,S" : ":2,");
    const std::string other_name = folder_ + "cur/" + unique + (read ? ":2," : ":2,S");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return Failed(temporary);
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    // Mail programs and Dovecot take a Maildir file's time as the day it
    // arrived.
    if (date > 0) {
      const timespec times[2] = {{date, 0}, {date, 0}};
      ::futimens(fd, times);
    }
    const bool whole = done == text.size() && ::close(fd) == 0;
    if (!whole || ::rename(temporary.c_str(), final_name.c_str()) != 0) {
      const int error = errno;
      if (done != text.size()) ::close(fd);
      ::unlink(temporary.c_str());
      errno = error;
      return Failed(final_name);
    }
    ::unlink(other_name.c_str());
    return true;
  }

  // Makes the folder's Maildir when its first mail comes, so a folder
  // without mails (a calendar, the contacts) gets none.
  void Make() {
    bool made = MakeDirectory(folder_) && MakeDirectory(folder_ + "cur") &&
                MakeDirectory(folder_ + "new") && MakeDirectory(folder_ + "tmp");
    // Maildir++ marks every folder but the Inbox so.
    if (made && subfolder_) {
      const int fd =
          ::open((folder_ + "maildirfolder").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      made = fd >= 0 && ::close(fd) == 0;
    }
    state_ = made ? State::Made : State::Failed;
    if (made) return;
    sys::NoteWriteFailure(folder_, errno);
    log_.Write("The Maildir " + folder_ + " cannot be created: " + std::strerror(errno) + "\r\n");
  }

  bool Failed(const std::string& path) {
    sys::NoteWriteFailure(path, errno);
    log_.Write("The Maildir file " + path + " cannot be written: " + std::strerror(errno) + "\r\n");
    return false;
  }

  app::LogWriter& log_;
  std::string folder_;
  bool subfolder_ = false;  // not the Inbox at the tree's top
  enum class State { NotMade, Made, Failed } state_ = State::NotMade;
};

}  // namespace

std::string MaildirFolder(const std::vector<std::string>& levels) {
  if (levels.empty() || SystemFolderOf(levels) == SystemFolder::Inbox) return "";
  std::string folder;
  for (const std::string& level : levels) folder += "." + MailboxLevelName(level, '.');
  return folder + "/";
}

std::string MaildirUniqueName(std::time_t date, NOTEID note_id) {
  std::string name;
  sys::AppendSignedDecimal(name, date);
  name += ".N";
  sys::AppendHex(name, note_id);
  return name + ".pellitrane";
}

bool IsMaildirOutputName(const std::string& name) {
  return name == "maildirfolder" || name.find(".pellitrane:2,") != std::string::npos ||
         (name.size() > 11 && name.compare(name.size() - 11, 11, ".pellitrane") == 0);
}

std::unique_ptr<MailDestination> MakeMaildirDestination(app::LogWriter& log) {
  return std::make_unique<MaildirDestination>(log);
}

}  // namespace mail
