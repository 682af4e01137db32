// Status codes and Notes errors of the Notes class library stand-in.
//
// Every operation reports a 32-bit status, 0 for success. Two kinds of
// outcome are kept apart:
//  - outcomes a caller is expected to test come back as a returned status:
//    a file that does not open as a database, a note or view that cannot be
//    opened, a note ID or view that does not exist, an absent item, the end
//    of a rich-text walk, an attachment that cannot be detached;
//  - Notes errors are raised as LNError carrying the status: reading items
//    of a note with a read fault, a damaged store, using a database, view or
//    note that is not open, an entry that cannot be taken, decrypting
//    without the key, a document whose form has no definition.
//
// The LN classes live in the global namespace (their LN prefix is their
// namespace); the project's own helpers of this layer live in namespace ln.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

using LNSTATUS = uint32_t;
using LNINT = int32_t;
using NOTEID = uint32_t;

constexpr LNSTATUS LNNOERROR = 0;

// Session and threads.
constexpr LNSTATUS LNERR_SESSION_NOT_INITIALIZED = 0x0101;
constexpr LNSTATUS LNERR_THREAD_NOT_INITIALIZED = 0x0102;
constexpr LNSTATUS LNERR_SERVER_NOT_AVAILABLE = 0x0103;

// Opening a database file.
constexpr LNSTATUS LNERR_FILE_NOT_FOUND = 0x0201;
constexpr LNSTATUS LNERR_FILE_NO_ACCESS = 0x0202;
constexpr LNSTATUS LNERR_FILE_IS_DIRECTORY = 0x0203;
constexpr LNSTATUS LNERR_FILE_READ = 0x0204;
constexpr LNSTATUS LNERR_FILE_EMPTY = 0x0205;
constexpr LNSTATUS LNERR_DOMINO_DATABASE = 0x0206;
constexpr LNSTATUS LNERR_NOT_A_DATABASE = 0x0207;
constexpr LNSTATUS LNERR_FOREIGN_SQLITE = 0x0208;
constexpr LNSTATUS LNERR_DAMAGED_DATABASE = 0x0209;
constexpr LNSTATUS LNERR_UNKNOWN_VERSION = 0x020A;
constexpr LNSTATUS LNERR_NOT_A_FILE = 0x020B;
// A stored item value or attachment whose bytes fail their checksum.
constexpr LNSTATUS LNERR_CHECKSUM_MISMATCH = 0x020C;
// A note whose stored rows (its row, items, attachments) fail their
// checksum, are missing or cannot be read.
constexpr LNSTATUS LNERR_NOTE_DAMAGED = 0x020D;
// A view or folder whose stored row or entries fail their checksum, are
// missing or cannot be read.
constexpr LNSTATUS LNERR_VIEW_DAMAGED = 0x020E;

// Databases, views and entries.
constexpr LNSTATUS LNERR_DATABASE_NOT_OPEN = 0x0301;
constexpr LNSTATUS LNERR_NULL_OBJECT = 0x0302;
constexpr LNSTATUS LNERR_VIEW_NOT_FOUND = 0x0303;
constexpr LNSTATUS LNERR_VIEW_NOT_OPEN = 0x0304;
constexpr LNSTATUS LNERR_VIEW_CANNOT_OPEN = 0x0305;
constexpr LNSTATUS LNERR_ENTRY_CANNOT_READ = 0x0306;
constexpr LNSTATUS LNERR_INDEX_OUT_OF_RANGE = 0x0307;
constexpr LNSTATUS LNERR_NULL_ENTRY = 0x0308;

// Notes, items, forms and attachments.
constexpr LNSTATUS LNERR_NOTE_NOT_FOUND = 0x0401;
constexpr LNSTATUS LNERR_NOTE_NOT_OPEN = 0x0402;
constexpr LNSTATUS LNERR_NOTE_CANNOT_OPEN = 0x0403;
constexpr LNSTATUS LNERR_ITEM_NOT_FOUND = 0x0404;
constexpr LNSTATUS LNERR_ITEM_CANNOT_READ = 0x0405;
constexpr LNSTATUS LNERR_ITEM_VALUE_DAMAGED = 0x0406;
constexpr LNSTATUS LNERR_FORM_NOT_FOUND = 0x0407;
constexpr LNSTATUS LNERR_CANNOT_DECRYPT = 0x0408;
constexpr LNSTATUS LNERR_CANNOT_DETACH = 0x0409;
constexpr LNSTATUS LNERR_FILE_CREATE = 0x040A;
constexpr LNSTATUS LNERR_FORM_NOT_OPEN = 0x040B;

// Rich text: no (further) element of the asked type.
constexpr LNSTATUS LNWARN_NOT_FOUND = 0x0501;

// Whether `status` says that the store's bytes failed their checks or
// could not be read (a damaged page, a checksum mismatch, a damaged note or
// view, a read error): what a reader must report, never pass over as a
// value that is merely absent.
bool IsStoreDamage(LNSTATUS status);

// The buffer size the system uses for error texts.
constexpr size_t LNERROR_MESSAGE_LENGTH = 512;

// Writes the text of `status` into `buffer` (UTF-8, cut at a character
// boundary so that it fits, always terminated with a zero byte when
// buffer_size > 0). Returns the number of bytes written before the zero
// byte. Every status has a text; an unknown one says so with its number.
size_t LNGetErrorMessageText(LNSTATUS status, char* buffer, size_t buffer_size);

// The whole text of `status`.
std::string LNGetErrorMessageText(LNSTATUS status);

// A Notes error: what a Notes operation raises, carrying its status.
class LNError : public std::exception {
 public:
  explicit LNError(LNSTATUS status);
  LNSTATUS GetStatus() const noexcept { return status_; }
  // The status's text, as LNGetErrorMessageText gives it.
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  LNSTATUS status_;
  std::string text_;
};
