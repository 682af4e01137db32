/*
 * Maps status codes to English messages and says which statuses mean a damaged or unreadable
 * store. StatusText is the fixed table and gives null for a code it does not know. The string form
 * of LNGetErrorMessageText turns that null into a formatted text carrying the code in hex. The
 * buffer form copies that message into a caller's buffer, cutting it only on a UTF-8 character
 * boundary. LNError builds its message once, when it is constructed.
 */
#include "ln/ln_status.h"

#include <cstdio>
#include <cstring>

namespace {

// Returns null rather than a generic text so the caller can tell an unknown code apart and print
// its number.
const char* StatusText(LNSTATUS status) {
  switch (status) {
    case LNNOERROR:
      return "No error";
    case LNERR_SESSION_NOT_INITIALIZED:
      return "The Notes session is not initialized";
    case LNERR_THREAD_NOT_INITIALIZED:
      return "Notes is not initialized for this thread (InitThread was not called)";
    case LNERR_SERVER_NOT_AVAILABLE:
      return "Server databases cannot be opened: this build opens local NSF stores only";
    case LNERR_FILE_NOT_FOUND:
      return "File does not exist";
    case LNERR_FILE_NO_ACCESS:
      return "You are not authorized to read the file (permission denied)";
    case LNERR_FILE_IS_DIRECTORY:
      return "The path names a directory, not a Notes database";
    case LNERR_FILE_READ:
      return "The file cannot be read (input/output error)";
    case LNERR_FILE_EMPTY:
      return "The file is empty; it is not a Notes database";
    case LNERR_DOMINO_DATABASE:
      return "The file is a Domino database (NSF); this build reads NSF stores, which "
             "`pellitrane mkdb` builds from database descriptions";
    case LNERR_NOT_A_DATABASE:
      return "The file is not a Notes database";
    case LNERR_FOREIGN_SQLITE:
      return "The file is an SQLite database of another program, not a Notes database";
    case LNERR_DAMAGED_DATABASE:
      return "The Notes database is damaged or truncated";
    case LNERR_UNKNOWN_VERSION:
      return "The Notes database was made by an unknown version of the store format";
    case LNERR_NOT_A_FILE:
      return "The path names a device or pipe, not a Notes database";
    case LNERR_CHECKSUM_MISMATCH:
      return "The Notes database is damaged: a stored value failed its checksum check";
    case LNERR_NOTE_DAMAGED:
      return "The Notes database is damaged: a document's stored rows failed their checksum check";
    case LNERR_VIEW_DAMAGED:
      return "The Notes database is damaged: a view's stored entries failed their checksum check";
    case LNERR_DATABASE_NOT_OPEN:
      return "The database is not open";
    case LNERR_NULL_OBJECT:
      return "The object is not bound to a database, view or note";
    case LNERR_VIEW_NOT_FOUND:
      return "The view or folder does not exist in this database";
    case LNERR_VIEW_NOT_OPEN:
      return "The view is not open";
    case LNERR_VIEW_CANNOT_OPEN:
      return "The view or folder cannot be opened";
    case LNERR_ENTRY_CANNOT_READ:
      return "The view entry cannot be read";
    case LNERR_INDEX_OUT_OF_RANGE:
      return "Index is out of range";
    case LNERR_NULL_ENTRY:
      return "The view entry is not bound to a document";
    case LNERR_NOTE_NOT_FOUND:
      return "Invalid or nonexistent document";
    case LNERR_NOTE_NOT_OPEN:
      return "The document is not open";
    case LNERR_NOTE_CANNOT_OPEN:
      return "The document cannot be opened";
    case LNERR_ITEM_NOT_FOUND:
      return "Note item not found";
    case LNERR_ITEM_CANNOT_READ:
      return "The document's items cannot be read";
    case LNERR_ITEM_VALUE_DAMAGED:
      return "The item's value is damaged";
    case LNERR_FORM_NOT_FOUND:
      return "The document's form is not defined in this database";
    case LNERR_CANNOT_DECRYPT:
      return "You cannot decrypt this document: you do not have the key it was encrypted with";
    case LNERR_CANNOT_DETACH:
      return "The file attachment cannot be extracted";
    case LNERR_FILE_CREATE:
      return "The file cannot be created or written";
    case LNERR_FORM_NOT_OPEN:
      return "The form is not open";
    case LNWARN_NOT_FOUND:
      return "No such element in the rich text";
    // Null is the signal for an unknown status, handled by LNGetErrorMessageText.
    default:
      return nullptr;
  }
}

}  // namespace

std::string LNGetErrorMessageText(LNSTATUS status) {
  if (const char* text = StatusText(status)) return text;
  // The fixed prefix plus the hex digits fit in 64 bytes. %04X pads to at least four digits, so
  // status 18 gives "Unknown Notes error (status 0x0012)".
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "Unknown Notes error (status 0x%04X)", status);
  return buffer;
}

// True for the statuses that mean the file's contents are bad or cannot be read, including an
// input/output error while reading. A missing session, a wrong path or a null object is not store
// damage.
bool IsStoreDamage(LNSTATUS status) {
  return status == LNERR_DAMAGED_DATABASE || status == LNERR_FILE_READ ||
         status == LNERR_CHECKSUM_MISMATCH || status == LNERR_NOTE_DAMAGED ||
         status == LNERR_VIEW_DAMAGED;
}

// Returns the number of bytes written, not counting the terminator. It writes nothing and returns
// 0 for a null buffer or a zero size.
size_t LNGetErrorMessageText(LNSTATUS status, char* buffer, size_t buffer_size) {
  if (!buffer || buffer_size == 0) return 0;
  std::string text = LNGetErrorMessageText(status);
  size_t n = text.size();
  // One byte is kept for the terminator, so a 10-byte buffer holds 9 bytes of text. If the first
  // byte cut off is a UTF-8 continuation byte, n backs up to that character's lead byte, and the
  // whole character is dropped.
  if (n > buffer_size - 1) {
    n = buffer_size - 1;
    // Never end inside a UTF-8 sequence.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(buffer, text.data(), n);
  // The result is always terminated, even when n has backed up to 0.
  buffer[n] = '\0';
  return n;
}

// The message is fixed when the error is made, so later reads of its text do not look the status
// up again.
LNError::LNError(LNSTATUS status) : status_(status), text_(LNGetErrorMessageText(status)) {}
