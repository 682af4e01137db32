// The folder tree of a Thunderbird profile's Local Folders: each folder's
// mails in one MBOX file named after the folder, with no extension, its
// subfolders in a directory of that name + ".sbd", the folders Thunderbird
// keeps for itself under its own names (Inbox, Sent, Drafts, Trash, Junk,
// Templates). The database's output folder can then be copied into Local
// Folders, or opened with an import add-on, as it is.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/conversion_settings.h"
#include "app/log_writer.h"
#include "mail/mail_destination.h"

namespace mail {

// The suffix of the directory that holds a folder's subfolders.
inline constexpr const char* kSubfolderSuffix = ".sbd";

// The name Thunderbird gives a folder of one level: its own name for a
// system folder ("Sent Items" -> "Sent", "Junk E-mail" -> "Junk",
// "templates" -> "Templates"), else the level itself.
std::string ThunderbirdFolderName(const std::vector<std::string>& levels);

// The MBOX file of a folder below the database's output folder, from the
// levels of its directory (whose parents end in ".sbd"): the parents as
// they are, the folder's own level under ThunderbirdFolderName
// ({"Projects.sbd", "2024"} -> "Projects.sbd/2024").
std::string ThunderbirdMboxPath(const std::vector<std::string>& levels);

// The mails of each folder into the Thunderbird tree of the database's
// output folder, each file made with the folder's first mail.
std::unique_ptr<MailDestination> MakeThunderbirdDestination(const app::ConversionSettings& settings,
                                                            app::LogWriter& log);

}  // namespace mail
