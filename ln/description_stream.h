// Reading a database description piece by piece (nlohmann-json's SAX
// interface), so that mkdb never holds more of a description than one
// document or view at a time. Private to the store builder.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "ln/description_file.h"

namespace ln {

using DescriptionJson = nlohmann::ordered_json;

// The places that description errors name: PlaceOfKey("documents[3]",
// "items") is documents[3].items, PlaceOfIndex("documents", 3) documents[3].
std::string PlaceOfKey(const std::string& place, const std::string& key);
std::string PlaceOfIndex(const std::string& place, size_t index);

// The pieces one pass hands over.
enum class DescriptionPart {
  kTopLevel,  // a value of the top-level object, other than the two lists below
  kDocument,  // one element of the top-level "documents" list
  kView,      // one element of the top-level "views" list
};

class DescriptionSink {
 public:
  virtual ~DescriptionSink() = default;
  // Whether values of `part` are wanted; the others are parsed and dropped.
  virtual bool Wants(DescriptionPart part) const = 0;
  // The top-level key `key` with its value; for "documents" and "views"
  // only when that value is not a list.
  virtual void TopLevel(const std::string& key, DescriptionJson value) = 0;
  // The top-level list "documents" or "views" begins.
  virtual void ListBegins(DescriptionPart part) = 0;
  // Element `index` of the list of `part`.
  virtual void Element(DescriptionPart part, size_t index, DescriptionJson value) = 0;
  // The description is not a JSON object; `value` is its whole value.
  virtual void NotAnObject(DescriptionJson value) = 0;
};

// The bytes of a description, which can be read from the start again.
class DescriptionSource {
 public:
  virtual ~DescriptionSource() = default;
  // Parses the bytes from the start, calling `sax`.
  virtual void Parse(nlohmann::json_sax<DescriptionJson>& sax) = 0;
  // The 1-based line and column of the byte before `byte` (where the parser
  // stopped), as "line L, column C". Raises the read error instead when the
  // bytes could not be read, since the parser then stopped for that reason.
  virtual std::string Locate(size_t byte) = 0;
};

// A description given as text.
class DescriptionText : public DescriptionSource {
 public:
  explicit DescriptionText(std::string_view text) : text_(text) {}
  void Parse(nlohmann::json_sax<DescriptionJson>& sax) override;
  std::string Locate(size_t byte) override;

 private:
  std::string_view text_;
};

// A description file (DescriptionFile: a regular file, never read past the
// size it had when opened).
class DescriptionFileSource : public DescriptionSource {
 public:
  explicit DescriptionFileSource(const std::string& path) : file_(path) {}
  void Parse(nlohmann::json_sax<DescriptionJson>& sax) override;
  std::string Locate(size_t byte) override;

 private:
  DescriptionFile file_;
};

// One pass over `source`: hands each top-level value, and each element of
// the top-level "documents" and "views" lists by itself, to `sink`, in the
// order of the text. Raises DescriptionError for malformed JSON ("line L,
// column C: malformed JSON (...)", or "top level" for a number too large for
// any JSON number type) and for a key given twice in one object (at the
// place of the key).
void ReadDescription(DescriptionSource& source, DescriptionSink& sink);

}  // namespace ln
