/*
 * Builds the mail and calendar destinations that the settings choose, and maps a folder's output
 * directory onto a place in its database's output tree. FolderPlaceOf splits a directory path into
 * the database's folder and its nested levels, and RemoveUnusedDirectory uses that split to remove
 * a folder's directories again when none of them received a file.
 */
#include "engine/mail_destinations.h"

#include <unistd.h>

#include "mail/maildir.h"
#include "mail/thunderbird_tree.h"
#include "remote/dav_destination.h"
#include "remote/imap_destination.h"

namespace engine {

std::unique_ptr<mail::MailDestination> MakeMailDestination(const app::ConversionSettings& settings,
                                                           app::LogWriter& log) {
  // Only Maildir and IMAP return here; Files, and any kind not listed, drops to the tree check
  // below, so the Thunderbird tree applies only when mails would otherwise go into files.
  switch (settings.MailDestination) {
    case app::MailDestinationKind::Maildir:
      return mail::MakeMaildirDestination(log);
    case app::MailDestinationKind::Imap:
      return remote::MakeImapDestination(settings.MailServer, log);
    case app::MailDestinationKind::Files:
      break;
  }
  if (settings.Tree == app::OutputTree::Thunderbird)
    return mail::MakeThunderbirdDestination(settings, log);
  return nullptr;
}

std::unique_ptr<pim::EntryDestination> MakeEntryDestination(const app::ConversionSettings& settings,
                                                            app::LogWriter& log) {
  // An empty server address means entries go into files.
  if (settings.DavServer.Url.empty()) return nullptr;
  return remote::MakeDavDestination(settings.DavServer, log);
}

mail::FolderPlace FolderPlaceOf(const std::string& output_folder, const std::string& folder_path) {
  mail::FolderPlace place;
  std::string relative;
  // The path must be strictly longer than the output folder, so the output folder itself never
  // yields an empty database folder with no levels.
  if (!output_folder.empty() && folder_path.size() > output_folder.size() &&
      folder_path.compare(0, output_folder.size(), output_folder) == 0) {
    place.DatabaseFolder = output_folder;
    relative = folder_path.substr(output_folder.size());
  } else {
    // The search starts one character before the end to step over the trailing "/": for
    // "/other/Inbox/" it finds the slash at index 6, so DatabaseFolder is "/other/" and Levels is
    // {"Inbox"}.
    const size_t slash =
        folder_path.find_last_of('/', folder_path.size() >= 2 ? folder_path.size() - 2 : 0);
    place.DatabaseFolder = slash == std::string::npos ? "" : folder_path.substr(0, slash + 1);
    relative = folder_path.substr(place.DatabaseFolder.size());
  }
  for (size_t start = 0; start < relative.size();) {
    const size_t end = relative.find('/', start);
    const size_t stop = end == std::string::npos ? relative.size() : end;
    // An empty segment from "//" or the trailing "/" adds no level.
    if (stop > start) place.Levels.push_back(relative.substr(start, stop - start));
    start = stop + 1;
  }
  return place;
}

void RemoveUnusedDirectory(const std::string& output_folder, const std::string& folder_path) {
  const mail::FolderPlace place = FolderPlaceOf(output_folder, folder_path);
  std::string path = place.DatabaseFolder;
  std::vector<std::string> paths;
  // For levels {"Projects", "2024"} under "/out/db/" this gives "/out/db/Projects/" and then
  // "/out/db/Projects/2024/"; the database folder itself is never listed.
  for (const std::string& level : place.Levels) paths.push_back(path += level + "/");
  // rmdir removes only an empty directory: anything written stays.
  for (auto it = paths.rbegin(); it != paths.rend(); ++it)
    if (::rmdir(it->c_str()) != 0) break;
}

}  // namespace engine
