// Items of a note: LNItem (name, type, flags, raw value) and the typed
// views of its value, LNText, LNNumbers and LNDatetimes.
//
// A typed view of an item of another kind (a rich-text item read as
// LNText, a text item read as LNDatetimes) is empty, never an error, so
// that a reader can try one kind after another. Every item class is a
// handle: copies share the value, which is read from the store once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ln/ln_datetime.h"
#include "ln/ln_status.h"
#include "ln/ln_string.h"

using LNITEMTYPE = uint16_t;
using LNITEMFLAGS = uint32_t;

// Item type codes (the 2-byte type word at the start of a raw value).
constexpr LNITEMTYPE LNITEMTYPE_ANY = 0;  // a filter that takes every item
constexpr LNITEMTYPE LNITEMTYPE_RICHTEXT = 1;
// A list of note references: a 4-byte count, then 16-byte universal IDs
// (the $REF item of a response names its parent so).
constexpr LNITEMTYPE LNITEMTYPE_NOTEREF_LIST = 4;
constexpr LNITEMTYPE LNITEMTYPE_NOTELINKS = 7;  // the $Links item
constexpr LNITEMTYPE LNITEMTYPE_HTML = 21;
// One part of a mail that Notes keeps as MIME (its own binary layout; the
// store holds such items raw).
constexpr LNITEMTYPE LNITEMTYPE_MIME_PART = 25;
constexpr LNITEMTYPE LNITEMTYPE_NUMBER = 768;
constexpr LNITEMTYPE LNITEMTYPE_TIME = 1024;
constexpr LNITEMTYPE LNITEMTYPE_TIME_LIST = 1025;
constexpr LNITEMTYPE LNITEMTYPE_TEXT = 1280;
// A mail that Notes kept as MIME: the whole original message, header and
// body, as one value. The store's own kind (Notes keeps such a mail in
// several MIME part items, type 25, which the store holds as raw items).
constexpr LNITEMTYPE LNITEMTYPE_MIME_MESSAGE = 0x7F01;

// Item flags.
constexpr LNITEMFLAGS LNITEMFLAGS_SUMMARY = 4;

struct LNItemData;

class LNItem {
 public:
  LNItem() = default;
  virtual ~LNItem() = default;
  LNItem(const LNItem&) = default;
  LNItem& operator=(const LNItem&) = default;

  // True for an item not bound to any note item.
  bool IsNull() const { return !data_; }
  LNString GetName() const;
  LNITEMTYPE GetType() const;
  LNITEMFLAGS GetFlags() const;

  // Size in bytes of the raw value: the 2-byte type word (little-endian)
  // followed by the value bytes. 0 for a null item.
  size_t GetValueSize() const;
  // Copies the first min(buffer_size, GetValueSize()) bytes of the raw
  // value into `buffer`; returns how many were copied. Raises LNError when
  // the store cannot be read.
  size_t Read(void* buffer, size_t buffer_size) const;

  // For the LN classes: binds this handle to an item of a note.
  void Bind(std::shared_ptr<const LNItemData> data) { data_ = std::move(data); }
  const std::shared_ptr<const LNItemData>& Data() const { return data_; }

 private:
  std::shared_ptr<const LNItemData> data_;
};

// A text item (type 1280): a list of one or more texts.
class LNText : public LNItem {
 public:
  LNText() = default;
  LNText(const LNItem& item) : LNItem(item) {}

  // Number of texts; 0 for an item that is not text.
  LNINT GetCount() const;
  // Text i; raises LNError(LNERR_INDEX_OUT_OF_RANGE) for an index outside
  // 0 .. GetCount()-1.
  LNString operator[](LNINT index) const;
  // Every text, joined with `separator`; "" for an item that is not text.
  LNString GetText(const LNString& separator = ";") const;
};

// A number item (type 768): a list of one or more numbers.
class LNNumbers : public LNItem {
 public:
  LNNumbers() = default;
  LNNumbers(const LNItem& item) : LNItem(item) {}

  // Number of numbers; 0 for an item that is not a number item.
  LNINT GetCount() const;
  // Number i; raises LNError(LNERR_INDEX_OUT_OF_RANGE) outside the list.
  double operator[](LNINT index) const;
};

// A time item (type 1024, one value) or time-list item (type 1025).
class LNDatetimes : public LNItem {
 public:
  LNDatetimes() = default;
  LNDatetimes(const LNItem& item) : LNItem(item) {}

  // Number of values; 0 for an item that holds no times.
  LNINT GetDatetimeCount() const;
  // Value i; raises LNError(LNERR_INDEX_OUT_OF_RANGE) outside the list.
  LNDatetime operator[](LNINT index) const;
  // The LNDatetime::GetText texts of every value, joined with `separator`.
  LNString GetText(const LNString& separator = ";") const;
};

// A MIME message item (LNITEMTYPE_MIME_MESSAGE).
class LNMimeItem : public LNItem {
 public:
  LNMimeItem() = default;
  LNMimeItem(const LNItem& item) : LNItem(item) {}

  // The message bytes (RFC 5322: header, empty line, body); "" for an item
  // of another kind. Raises LNError when the store cannot be read.
  std::string GetMessage() const;
};

// The items of a note, in item order.
class LNItemArray {
 public:
  LNINT GetCount() const { return static_cast<LNINT>(items_.size()); }
  // Raises LNError(LNERR_INDEX_OUT_OF_RANGE) outside 0 .. GetCount()-1.
  LNItem operator[](LNINT index) const;

  // For the LN classes.
  void Assign(std::vector<LNItem> items) { items_ = std::move(items); }

 private:
  std::vector<LNItem> items_;
};
