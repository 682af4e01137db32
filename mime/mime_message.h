// The top-level entity of a message. It has no default fields (no
// MIME-Version is produced); the writers add fields and parts to it.
#pragma once

#include <string>

#include "mime/mime_body.h"

namespace mime {

class CMimeMessage : public CMimeBody {
 public:
  // Sets the Date field (RFC 5322 section 3.3) from a local date and time:
  // "Thu, 5 Mar 2009 14:07:09 +0530". The offset is local time minus UTC at
  // that moment, so it includes daylight-saving time where it applies. A
  // moment before 1970 sets no field. Returns
  // whether the field was set.
  bool SetDate(int year, int month, int day, int hour, int minute, int second);

  // The Date text SetDate would set, or empty for a moment before 1970.
  static std::string FormatDate(int year, int month, int day, int hour, int minute, int second);
};

}  // namespace mime
