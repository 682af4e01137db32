// Reading an XML file as a stream of start tags, end tags and character
// data (libxml2's SAX2 push parser), in pieces, so that memory does not grow
// with the file or with one long text (a base64 attachment).
//
// The input is untrusted: entity declarations are refused, no DTD or other
// external file is ever loaded (a DOCTYPE is accepted and ignored), nothing
// is fetched from the network, elements nest at most kMaxDepth deep and
// carry at most kMaxAttributes attributes (counted before libxml2 reads
// the tag, whose duplicate check costs time with the square of the count).
// A file is read only when it is a regular file, never through a symbolic
// link, and never waiting on a FIFO or device swapped in for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <exception>
#include <vector>

#include "dxl/attribute_limit.h"

namespace dxl {

constexpr int kMaxDepth = 200;
constexpr int kMaxAttributes = 256;

// The attributes of one start tag, by local name (namespaces are ignored).
class XmlAttributes {
 public:
  XmlAttributes(const unsigned char** raw, int count) : raw_(raw), count_(count) {}
  // The value of `name`, entities and character references decoded; empty
  // when absent.
  std::string_view Get(std::string_view name) const;
  bool Has(std::string_view name) const;
  // The attributes in their order: count, local names and decoded values.
  int Count() const { return count_; }
  std::string_view Name(int i) const;
  std::string_view Value(int i) const;

 private:
  const unsigned char** raw_;
  int count_;
};

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void StartElement(std::string_view name, const XmlAttributes& attributes) = 0;
  virtual void EndElement(std::string_view name) = 0;
  // Character data, in pieces of any size.
  virtual void Characters(std::string_view text) = 0;
};

class XmlStream {
 public:
  // `file` names the input in error messages.
  explicit XmlStream(std::string file);
  ~XmlStream();
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;

  // Parses the file at `path`, calling `handler`; `progress(bytes)` is
  // called after each piece read. Throws DxlError for a file that cannot be
  // read (also one that is not a regular file, or a symbolic link) or is not
  // well-formed, and whatever the handler throws.
  void ParseFile(const std::string& path, XmlHandler& handler,
                 const std::function<void(uint64_t)>& progress = {});
  // The same for bytes in memory.
  void ParseBytes(std::string_view bytes, XmlHandler& handler);

  // While parsing: the current line, and the innermost open element.
  long Line() const;
  const std::string& Element() const;
  const std::string& File() const { return file_; }

  // Raises DxlError at the current line and element.
  [[noreturn]] void Fail(const std::string& problem) const;

 private:
  struct Callbacks;
  void Begin(XmlHandler& handler);
  void Feed(const char* bytes, size_t n, bool last);

  std::string file_;
  std::vector<std::string> open_;  // open_[0 .. depth_-1]: the open elements' names
  void* context_ = nullptr;        // xmlParserCtxt
  XmlHandler* handler_ = nullptr;
  int depth_ = 0;
  AttributeLimit attribute_limit_{kMaxAttributes};
  std::exception_ptr failure_;
};

}  // namespace dxl
