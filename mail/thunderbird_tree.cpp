#include "mail/thunderbird_tree.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "mail/mbox_file.h"
#include "mail/message_writer.h"

namespace mail {
namespace {

std::string Folded(const std::string& text) {
  std::string folded = text;
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class ThunderbirdDestination : public MailDestination {
 public:
  ThunderbirdDestination(const app::ConversionSettings& settings, app::LogWriter& log)
      : settings_(settings), log_(log) {}

  void BeginFolder(const FolderPlace& place) override {
    mbox_.Close();
    std::string path = place.DatabaseFolder + ThunderbirdMboxPath(place.Levels);
    // Two folders that Thunderbird names alike ("Sent Items" and "Sent")
    // keep a file each.
    const std::string wanted = path;
    for (int n = 2; used_.count(Folded(path)); ++n) path = wanted + " (" + std::to_string(n) + ")";
    used_.insert(Folded(path));
    path_ = path;
    opened_ = false;
    log_.Write("Mails go to the Thunderbird folder file:\t" + path_ + "\r\n");
  }

  MessageSink SinkFor(const MessageContent& content, NOTEID) override {
    // The file is made with the folder's first mail: a folder without
    // mail gets none.
    if (!opened_) {
      opened_ = true;
      mbox_.Open(StagingPath());
    }
    return MboxSink(&mbox_, content, settings_);
  }

  std::string FolderFile() const override { return path_; }

  bool EndFolder() override {
    if (!mbox_.IsOpen()) return true;
    if (!mbox_.Close()) return false;
    // The folder's directory still holds its other files (calendar
    // entries, contacts): it steps aside for the folder's file.
    if (IsDirectory(path_)) {
      std::string aside = path_ + " files";
      for (int n = 2; Exists(aside); ++n) aside = path_ + " files (" + std::to_string(n) + ")";
      if (std::rename(path_.c_str(), aside.c_str()) != 0)
        return Failed("The folder " + path_ + " cannot be moved aside");
      log_.Write("The folder's other files go to:\t" + aside + "/\r\n");
    }
    if (std::rename(StagingPath().c_str(), path_.c_str()) != 0)
      return Failed("The Thunderbird folder file " + path_ + " cannot be named");
    return true;
  }

 private:
  // The file is written under an MBOX name of this program beside the
  // folder's directory, which may share the folder's name until the
  // folder ends; a stopped run leaves it to be cleared as MBOX output.
  std::string StagingPath() const { return path_ + ".mbx"; }

  bool Failed(const std::string& what) {
    log_.Write(what + ": " + std::strerror(errno) + "\r\n");
    return false;
  }

  const app::ConversionSettings& settings_;
  app::LogWriter& log_;
  MboxFile mbox_;
  std::string path_;
  bool opened_ = false;
  std::set<std::string> used_;  // the files given, letter case folded
};

}  // namespace

std::string ThunderbirdFolderName(const std::vector<std::string>& levels) {
  if (levels.empty()) return "Inbox";
  switch (SystemFolderOf(levels)) {
    case SystemFolder::Inbox:
      return "Inbox";
    case SystemFolder::Sent:
      return "Sent";
    case SystemFolder::Drafts:
      return "Drafts";
    case SystemFolder::Trash:
      return "Trash";
    case SystemFolder::Junk:
      return "Junk";
    case SystemFolder::None:
      break;
  }
  if (levels.size() == 1 && Folded(levels.front()) == "templates") return "Templates";
  return levels.back();
}

std::string ThunderbirdMboxPath(const std::vector<std::string>& levels) {
  std::string path;
  for (size_t i = 0; i + 1 < levels.size(); ++i) path += levels[i] + "/";
  return path + ThunderbirdFolderName(levels);
}

std::unique_ptr<MailDestination> MakeThunderbirdDestination(const app::ConversionSettings& settings,
                                                            app::LogWriter& log) {
  return std::make_unique<ThunderbirdDestination>(settings, log);
}

}  // namespace mail
