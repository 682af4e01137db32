// The MIME message of a mail that Notes kept as MIME, put together again
// from the header lines of its RFC 822 items and its MIME part items, as
// the one MIME message item (the whole message, CR LF line ends) that the
// converter writes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dxl/mime_part_item.h"

namespace dxl {

struct MimeRebuildInput {
  // The message's header lines in document order, each ending in CR LF
  // ("Subject: Quarterly numbers\r\n", folded lines kept).
  std::vector<std::string> HeaderLines;
  // The part items in document order.
  std::vector<MimePartItem> Parts;
  // The document's attached file of this name: its size, and a reader of
  // its bytes; nothing when the document has no such file.
  struct AttachedFile {
    uint64_t Size = 0;
    std::function<std::string()> Read;
  };
  std::function<std::optional<AttachedFile>(std::string_view name)> Files;
};

struct MimeRebuild {
  // The whole message; empty when it could not be put together.
  std::string Message;
  // Why not, for a note.
  std::string Problem;
  // Files whose part was left out of the message (nothing in the part said
  // for certain how its content is held, or the file is larger than a
  // message carries): they stay attachments, with why.
  struct LeftAttached {
    std::string Name;
    std::string Why;
  };
  std::vector<LeftAttached> FilesLeftAttached;
};

// One part is taken as it is. Several parts are taken only where the
// message they make parses, with the MIME library, as the multipart its top
// Content-Type declares: every part after the first opens with a delimiter
// of a boundary declared in the message, and the parts so opened are
// exactly the entities the message holds. A part whose content is the name
// of an attached file of the document, and whose header names that file,
// carries the file's bytes in base64, up to the MIME library's content
// limit (mime::kMaxContentBytes), which is read only then.
MimeRebuild RebuildMimeMessage(const MimeRebuildInput& input);

}  // namespace dxl
