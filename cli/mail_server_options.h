// The options of `pellitrane convert` that send to servers: the IMAP
// destination of mail, the CalDAV and CardDAV destination of calendar
// entries and cards, their CA file and where their password or token comes from.
#pragma once

#include <string>

#include "app/lotus_notes_app.h"
#include "cli/convert_options.h"

namespace cli {

// The variable a password may come from when no --password-file is given.
inline constexpr const char* kPasswordVariable = "PELLITRANE_PASSWORD";

// Reads the password: the first line of `password_file` when given, else
// $PELLITRANE_PASSWORD, else asked on the terminal without echo. Returns
// "" on success, else why there is none.
std::string ReadPassword(const std::string& password_file, const std::string& prompt,
                         std::string& password);

// Reads an OAuth2 access token: the first line of `token_file`, its line
// end dropped. The file must be readable by its owner only (as ssh asks of
// a private key) and the token one word of printable characters. Returns
// "" on success, else why not; the message never holds the token.
std::string ReadToken(const std::string& token_file, std::string& token);

// With --to, sets the settings' IMAP destination, with --to-dav their
// DAV destination; reads the password (one for each; the same file or
// variable gives both) or the --oauth2-token-file's token (read once) and checks that each server
// takes it (connects, verifies its certificate, logs in or finds the user's calendar home). Returns
// "" on success or without either, else the message.
std::string ApplyMailServerOptions(const ConvertOptions& options, app::CLotusNotesApp& settings);

}  // namespace cli
