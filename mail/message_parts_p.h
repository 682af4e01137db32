// What the classic and the standard message builders share: the checks and
// parts that are the same in both layouts, and the final serialisation.
#pragma once

#include <string>
#include <string_view>

#include "app/log_writer.h"
#include "mail/message_writer.h"
#include "mime/mime.h"

namespace mail::detail {

// The item dump as the text attachment kItemDumpFileName (base64).
void AddItemDump(mime::CMimeMessage& message, std::string_view dump);

// A boundary must not occur in the 8-bit text of a part (RFC 2046 section
// 5.1.1); the base64 parts cannot hold one. Draws new ones until it does
// not; throws std::runtime_error after 32 tries.
void KeepBoundaryOutOf(mime::CMimeBody& multipart, std::string_view text);

// "ERROR: " + name + " is not dump." and one error counted.
void LogNotDumped(app::LogWriter& log, const std::string& name);

// The serialised message; throws std::runtime_error when it cannot be
// stored.
MessageBytes StoreMessage(const mime::CMimeMessage& message);

}  // namespace mail::detail
