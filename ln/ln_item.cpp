/*
 * Reads an item's value from the store and gives it out raw or as typed lists. LNItemData::Value
 * loads a blob-held value and checks its length and checksum once per item, and every typed reader
 * (Texts, Numbers, Times, GetMessage, Elements) decodes from that cached string. The typed classes
 * return empty results for items of other types and raise LNERR_INDEX_OUT_OF_RANGE for bad
 * indexes.
 */
#include "ln/ln_item.h"

#include <algorithm>
#include <cstring>

#include "ln/ln_internal.h"
#include "ln/nsf_format.h"
#include "ln/store_checksum.h"

std::string_view LNItemData::Value() const {
  // Read (when kept in a blob) and checked once, at the first read of the
  // value, so that a damaged value fails exactly the reads of its item.
  load_once_.Run([this] {
    // Inline values are already in Row.Value; only blob values are read, and a blob whose length
    // differs from ValueSize counts as database damage.
    if (!Row.Inline) {
      loaded_ = Store->ReadBlob(Row.BlobId);
      if (loaded_.size() != Row.ValueSize) throw LNError(LNERR_DAMAGED_DATABASE);
    }
    // The checksum is optional and is computed from the type and the value bytes. LazyOnce runs
    // again after a throw, so each later read of a damaged value throws again.
    if (Row.Checksum &&
        *Row.Checksum != ln::ItemValueChecksum(Row.Type, Row.Inline ? Row.Value : loaded_))
      throw LNError(LNERR_CHECKSUM_MISMATCH);
  });
  return Row.Inline ? Row.Value : std::string_view(loaded_);
}

const std::vector<LNRTElement>& LNItemData::Elements() const {
  elements_once_.Run([this] {
    // Value() is called inside, so a damaged rich-text value fails here as well; items of other
    // types leave the list empty.
    if (Row.Type == LNITEMTYPE_RICHTEXT) elements_ = ln::format::DecodeRichText(Value());
  });
  return elements_;
}

LNString LNItem::GetName() const { return data_ ? LNString(data_->Row.Name) : LNString(); }

LNITEMTYPE LNItem::GetType() const { return data_ ? data_->Row.Type : 0; }

LNITEMFLAGS LNItem::GetFlags() const { return data_ ? data_->Row.Flags : 0; }

size_t LNItem::GetValueSize() const {
  // Adds the 2-byte type word that Read puts before the value.
  return data_ ? static_cast<size_t>(2 + data_->Row.ValueSize) : 0;
}

size_t LNItem::Read(void* buffer, size_t buffer_size) const {
  if (!data_ || !buffer || buffer_size == 0) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  LNITEMTYPE type = data_->Row.Type;
  unsigned char word[2] = {static_cast<unsigned char>(type & 0xFF),
                           static_cast<unsigned char>(type >> 8)};
  // A 1-byte buffer gets only the low byte of the type; buffers of 2 bytes or fewer never load the
  // value from the store.
  size_t n = std::min<size_t>(2, buffer_size);
  std::memcpy(out, word, n);
  if (buffer_size <= 2) return n;
  const std::string_view value = data_->Value();
  size_t m = std::min(buffer_size - 2, value.size());
  std::memcpy(out + 2, value.data(), m);
  return 2 + m;
}

std::string LNMimeItem::GetMessage() const {
  if (IsNull() || GetType() != LNITEMTYPE_MIME_MESSAGE) return {};
  return std::string(Data()->Value());
}

namespace {

// Each call decodes the list again from the cached bytes, so GetCount followed by operator[]
// decodes twice.
std::vector<std::string> Texts(const LNItem& item) {
  if (item.IsNull() || item.GetType() != LNITEMTYPE_TEXT) return {};
  return ln::format::DecodeTextList(item.Data()->Value());
}

std::vector<double> Numbers(const LNItem& item) {
  if (item.IsNull() || item.GetType() != LNITEMTYPE_NUMBER) return {};
  return ln::format::DecodeNumbers(item.Data()->Value());
}

std::vector<LNDatetime> Times(const LNItem& item) {
  if (item.IsNull()) return {};
  LNITEMTYPE type = item.GetType();
  if (type != LNITEMTYPE_TIME && type != LNITEMTYPE_TIME_LIST) return {};
  return ln::format::DecodeTimes(type, item.Data()->Value());
}

[[noreturn]] void OutOfRange() { throw LNError(LNERR_INDEX_OUT_OF_RANGE); }

}  // namespace

LNINT LNText::GetCount() const { return static_cast<LNINT>(Texts(*this).size()); }

LNString LNText::operator[](LNINT index) const {
  std::vector<std::string> texts = Texts(*this);
  if (index < 0 || static_cast<size_t>(index) >= texts.size()) OutOfRange();
  return LNString(std::move(texts[index]));
}

LNString LNText::GetText(const LNString& separator) const {
  std::vector<std::string> texts = Texts(*this);
  // The separator goes only between entries: texts a and b with ";" give "a;b", and no texts give
  // "".
  std::string out;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i) out += separator.str();
    out += texts[i];
  }
  return LNString(std::move(out));
}

LNINT LNNumbers::GetCount() const { return static_cast<LNINT>(Numbers(*this).size()); }

double LNNumbers::operator[](LNINT index) const {
  std::vector<double> numbers = Numbers(*this);
  if (index < 0 || static_cast<size_t>(index) >= numbers.size()) OutOfRange();
  return numbers[index];
}

LNINT LNDatetimes::GetDatetimeCount() const { return static_cast<LNINT>(Times(*this).size()); }

LNDatetime LNDatetimes::operator[](LNINT index) const {
  std::vector<LNDatetime> times = Times(*this);
  if (index < 0 || static_cast<size_t>(index) >= times.size()) OutOfRange();
  return times[index];
}

LNString LNDatetimes::GetText(const LNString& separator) const {
  std::vector<LNDatetime> times = Times(*this);
  std::string out;
  for (size_t i = 0; i < times.size(); ++i) {
    if (i) out += separator.str();
    // A null datetime adds empty text, so a list holding one gives adjacent separators.
    out += times[i].GetText().str();
  }
  return LNString(std::move(out));
}

LNItem LNItemArray::operator[](LNINT index) const {
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) OutOfRange();
  return items_[index];
}
