// The mail destinations a conversion may write to besides files, chosen by
// the settings, and the folder places the folder export gives them.
#pragma once

#include <memory>
#include <string>

#include "app/conversion_settings.h"
#include "app/log_writer.h"
#include "mail/mail_destination.h"
#include "pim/entry_destination.h"

namespace engine {

// The destination the settings name: a Maildir tree, an IMAP server or
// the Thunderbird tree; null when mails go into files of the folders'
// directories.
std::unique_ptr<mail::MailDestination> MakeMailDestination(const app::ConversionSettings& settings,
                                                           app::LogWriter& log);

// The destination of calendar entries, contacts and group cards that the
// settings name: a CalDAV and CardDAV server; null when they go into
// files.
std::unique_ptr<pim::EntryDestination> MakeEntryDestination(const app::ConversionSettings& settings,
                                                            app::LogWriter& log);

// The place of the folder whose directory is `folder_path` (ending in "/")
// in the database's output folder `output_folder`. A directory outside it
// is taken as one level below its parent.
mail::FolderPlace FolderPlaceOf(const std::string& output_folder, const std::string& folder_path);

// Removes the folder's directory, and its parents below `output_folder`,
// when nothing was written into them (their mails went elsewhere).
void RemoveUnusedDirectory(const std::string& output_folder, const std::string& folder_path);

}  // namespace engine
