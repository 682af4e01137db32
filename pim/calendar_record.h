// CalendarRecord: one Notes calendar entry (appointment, meeting, reminder,
// all-day event or anniversary) as flat texts, numbers and flags, filled by
// ReadCalendarEntry and written as an iCalendar file by WriteCalendarFile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "notes/address_translation.h"
#include "notes/attachment.h"
#include "notes/document_link.h"

namespace pim {

// Texts are UTF-8. Date-times are "notes date texts": month, day, year,
// hour, minute, second as "%d/%d/%d %d:%d:%d" without zero padding
// (3/7/2011 9:5:0). "Joined by ;" means the values of a multi-valued item
// with ";" between them.
struct CalendarRecord {
  std::string SendTo;                          // To addresses ("INetSendTo" and the To names)
  std::string From;                            // sender ("INetFrom" and the sender name)
  std::string CopyTo;                          // CC addresses
  std::string BlindCopyTo;                     // BCC addresses
  std::string EndDateTime;                     // end of the entry's range, in GMT
  std::string AttachmentNames;                 // every attachment name followed by ", "
  std::vector<notes::Attachment> Attachments;  // fetched when the file is written
  notes::DocumentLinks DocumentLinks;          // read only when links are saved
  std::string StartZone;                       // "StartTimeZone", joined by ;
  std::string EndZone;                         // "EndTimeZone", joined by ;
  std::string Location;                        // "Location", joined by ;
  std::uint8_t AlarmEnabled = 0;
  std::string AlarmDateTime;  // in the alarm's own zone
  std::int32_t AlarmOffsetMinutes = 0;
  std::string AlarmDescription;
  std::string StartDateTime;   // start of the entry's range, in GMT
  std::string RepeatDates;     // each repeat date text followed by ";"
  std::int32_t EntryType = 0;  // LNCALENTRYTYPE
  std::uint8_t IsRepeating = 0;
  std::string OptionalAttendees;  // joined by ;
  std::string RequiredAttendees;  // joined by ;
  std::uint8_t BodyIsHtml = 0;    // Body came from an HTML or rich-text "Body" and is HTML
  std::string Body;               // description text
  std::string Subject;            // brief description
  std::string Categories;         // joined by ;
  std::string Created;            // creation date-time, in its own zone
  std::string LastModified;       // last-modification date-time, in its own zone
  std::string DateSent;           // year/month/day hour:minute:second, "%d" numbers
  std::int32_t Importance = 0;    // LNMAILIMPORTANCE
  std::uint8_t IsPrivate = 0;
  std::uint8_t IsEncrypted = 0;
  std::uint8_t IsSigned = 0;
  std::uint8_t IsRead = 0;  // set by the folder export: 0 for an unread entry
  // Why the reading stopped before the end (a Notes error), or "".
  std::string ReadError;

  // What the standard layout writes besides.
  std::string Uid;                       // the entry's own UID ("ApptUNID"), may be empty
  std::string Unid;                      // the document's universal ID, 32 hex digits
  notes::MailAddressList Organizer;      // the sender, name kept with address
  notes::MailAddressList Required;       // required attendees
  notes::MailAddressList Optional;       // optional attendees
  std::string StartLocal;                // start of the range in its own zone (all-day dates)
  std::string EndLocal;                  // end of the range in its own zone
  std::string CreatedUtc;                // creation date-time in GMT
  std::string LastModifiedUtc;           // last-modification date-time in GMT
  std::vector<std::string> RepeatUtc;    // the repeat dates in GMT
  std::vector<std::string> RepeatLocal;  // the repeat dates in their own zone

  friend bool operator==(const CalendarRecord&, const CalendarRecord&) = default;
};

// Empties every text and sets every number and flag to 0, except IsRead,
// which keeps its value.
void ResetCalendarRecord(CalendarRecord& record);

// True when the reading took nothing of the entry: no field beyond its
// identifiers (Uid, Unid), its read mark, its links and why it stopped.
bool NothingRead(const CalendarRecord& record);

}  // namespace pim
