// What the classic and the standard message builders share: the checks and
// parts that are the same in both layouts, and the final serialisation.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/log_writer.h"
#include "mail/message_writer.h"
#include "mime/mime.h"
#include "notes/attachment.h"

namespace mail::detail {

// The item dump as the text attachment kItemDumpFileName (base64).
void AddItemDump(mime::CMimeMessage& message, std::string_view dump);

// A boundary must not occur in the 8-bit text of a part (RFC 2046 section
// 5.1.1); the base64 parts cannot hold one. Draws new ones until it does
// not; throws std::runtime_error after 32 tries.
void KeepBoundaryOutOf(mime::CMimeBody& multipart, std::string_view text);

// How an attached file gets into its part: read piece by piece while the
// message is stored where its source can do so (the file is never held
// whole), else fetched whole beforehand.
struct FileContent {
  bool Streamed = false;
  std::string Bytes;
};

// Readies `attachment` for its part. False when the message cannot carry
// it (kMaxContentBytes or more) or its bytes cannot be had. Raises LNError
// as the store does.
bool PrepareAttachment(const notes::Attachment& attachment, FileContent& content);

// Gives the base64 `part` the readied file, named `name`.
void SetAttachmentContent(mime::CMimeBody& part, std::string_view name, const notes::Attachment& attachment,
                          const FileContent& content);

// The serialised message, its base64 lines ending in LF alone with
// `lf_base64_lines`; throws std::runtime_error when it cannot be stored.
MessageBytes StoreMessage(const mime::CMimeMessage& message, bool lf_base64_lines);

}  // namespace mail::detail
