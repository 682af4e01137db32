/*
 * Drives libxml2's SAX2 push parser over a file or a byte buffer and passes start tags, end tags
 * and character data to an XmlHandler, refusing entity declarations and external entities.
 * ParseFile and ParseBytes both call Begin to build a fresh parser context, then Feed once per
 * piece and once more with `last` set. Feed runs the attribute-count scan on the raw bytes before
 * libxml2 sees them. The static Callbacks find the stream through the context's _private pointer,
 * keep open_ and depth_ in step with the tags for messages, and catch any exception into failure_,
 * which Feed raises again once xmlParseChunk has returned.
 */
#include "dxl/xml_stream.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "dxl/dxl_error.h"

namespace dxl {
namespace {

// Bytes read and handed to libxml2 at a time, so the read buffer stays at this size whatever the
// file's length.
constexpr size_t kPieceSize = 256 * 1024;

// libxml2 passes null for some absent strings; that becomes an empty view instead of a crash in
// the string_view constructor.
std::string_view View(const xmlChar* text) {
  return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

// An open file descriptor, closed on every path.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// Whether the NUL-terminated `text` is `name`, without measuring it first.
bool IsName(const xmlChar* text, std::string_view name) {
  // Stops at the first differing byte, so a long attribute name is never scanned to its end: text
  // "idx" against name "id" stops with i == 2, text[2] is 'x', and the result is false.
  size_t i = 0;
  while (i < name.size() && text[i] == static_cast<unsigned char>(name[i])) ++i;
  return i == name.size() && text[i] == 0;
}

}  // namespace

// libxml2's SAX2 attribute array holds five pointers per attribute; the local name is the first of
// each group.
std::string_view XmlAttributes::Name(int i) const { return View(raw_[5 * i]); }

// The value is not NUL-terminated inside libxml2's buffer, so its length comes from the end
// pointer minus the start pointer.
std::string_view XmlAttributes::Value(int i) const {
  const unsigned char** a = raw_ + 5 * i;  // localname, prefix, URI, value, end
  return std::string_view(reinterpret_cast<const char*>(a[3]), static_cast<size_t>(a[4] - a[3]));
}

// A linear search by local name; the first attribute of that name wins, and an absent one gives an
// empty view, indistinguishable from an empty value (use Has for that).
std::string_view XmlAttributes::Get(std::string_view name) const {
  for (int i = 0; i < count_; ++i)
    if (IsName(raw_[5 * i], name)) return Value(i);
  return {};
}

bool XmlAttributes::Has(std::string_view name) const {
  for (int i = 0; i < count_; ++i)
    if (IsName(raw_[5 * i], name)) return true;
  return false;
}

// The SAX2 callbacks. Exceptions never cross libxml2: the first one is kept,
// the parser stopped, and the exception raised again once it has returned.
struct XmlStream::Callbacks {
  // Begin stores the stream in the context's _private field, which is how every static callback
  // gets back to it.
  static XmlStream& Self(void* ctx) {
    return *static_cast<XmlStream*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
  }

  // After the first failure every later callback returns at once, so the handler never sees events
  // after an exception it or a check raised.
  template <typename F>
  static void Guard(void* ctx, F&& f) {
    XmlStream& self = Self(ctx);
    if (self.failure_) return;
    try {
      f(self);
    } catch (...) {
      self.failure_ = std::current_exception();
      xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
    }
  }

  static void Start(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*, int,
                    const xmlChar**, int nb_attributes, int, const xmlChar** attributes) {
    Guard(ctx, [&](XmlStream& self) {
      // The names of open elements, for messages. The strings are kept and
      // reused level by level, so that an element costs no allocation.
      if (self.open_.size() <= static_cast<size_t>(self.depth_)) self.open_.emplace_back();
      // The name is recorded before the depth check, so the message for a too-deep element names
      // that element.
      self.open_[static_cast<size_t>(self.depth_)].assign(View(localname));
      // Fail throws inside Guard, so the too-deep element never reaches the handler and the parser
      // is stopped.
      if (++self.depth_ > kMaxDepth)
        self.Fail("elements nest deeper than " + std::to_string(kMaxDepth) + " levels");
      self.handler_->StartElement(View(localname), XmlAttributes(attributes, nb_attributes));
    });
  }

  // depth_ drops only after the handler has run, so Element() still names the closing element
  // during EndElement; it never goes below zero.
  static void End(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*) {
    Guard(ctx, [&](XmlStream& self) {
      self.handler_->EndElement(View(localname));
      if (self.depth_ > 0) --self.depth_;
    });
  }

  // Also installed as the CDATA callback, so CDATA sections arrive as ordinary text, not
  // NUL-terminated, in pieces of any length.
  static void Text(void* ctx, const xmlChar* text, int length) {
    Guard(ctx, [&](XmlStream& self) {
      self.handler_->Characters(
          std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(length)));
    });
  }

  static void EntityDeclaration(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*,
                                xmlChar*) {
    Guard(ctx, [](XmlStream& self) {
      self.Fail("entity declarations are not accepted (the file may try to expand or load text)");
    });
  }

  // Only the five predefined entities exist.
  static xmlEntityPtr GetEntity(void*, const xmlChar* name) { return xmlGetPredefinedEntity(name); }

  // Returning null after recording the failure means no external input is ever opened.
  static xmlParserInputPtr ResolveEntity(void* ctx, const xmlChar*, const xmlChar*) {
    Guard(ctx, [](XmlStream& self) { self.Fail("external entities are not accepted"); });
    return nullptr;
  }

  static void Error(void* ctx, xmlErrorPtr error) {
    // Warnings are ignored; only errors and fatal errors stop the parse.
    if (!error || error->level < XML_ERR_ERROR) return;
    Guard(ctx, [&](XmlStream& self) {
      std::string message = error->message ? error->message : "malformed XML";
      // Trailing newlines and spaces in libxml2's message are trimmed so it fits the one-line
      // DxlError text.
      while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
      throw DxlError(self.file_, error->line, self.Element(), "not well-formed XML: " + message);
    });
  }
};

XmlStream::XmlStream(std::string file) : file_(std::move(file)) {}

// Frees any document the context built as well as the context itself; a stream that never parsed
// has nothing to free.
XmlStream::~XmlStream() {
  if (context_) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context_);
    xmlFreeDoc(ctxt->myDoc);
    xmlFreeParserCtxt(ctxt);
  }
}

// Zero before the first parse or when the context has no current input.
long XmlStream::Line() const {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(context_);
  return ctxt && ctxt->input ? ctxt->input->line : 0;
}

const std::string& XmlStream::Element() const {
  static const std::string kNone;
  return depth_ > 0
             ? open_[static_cast<size_t>(std::min(depth_, static_cast<int>(open_.size()))) - 1]
             : kNone;
}

void XmlStream::Fail(const std::string& problem) const {
  throw DxlError(file_, Line(), Element(), problem);
}

void XmlStream::Begin(XmlHandler& handler) {
  // Built once and shared by every stream; zeroing it first leaves every unset callback null, and
  // the SAX2 magic value makes libxml2 call the namespace-aware element callbacks.
  static xmlSAXHandler sax = [] {
    xmlSAXHandler h;
    std::memset(&h, 0, sizeof h);
    h.initialized = XML_SAX2_MAGIC;
    h.startElementNs = &Callbacks::Start;
    h.endElementNs = &Callbacks::End;
    h.characters = &Callbacks::Text;
    h.cdataBlock = &Callbacks::Text;
    h.entityDecl = &Callbacks::EntityDeclaration;
    h.getEntity = &Callbacks::GetEntity;
    h.getParameterEntity = &Callbacks::GetEntity;
    h.resolveEntity = &Callbacks::ResolveEntity;
    h.serror = &Callbacks::Error;
    // No externalSubset callback: a DOCTYPE's DTD is never loaded.
    return h;
  }();
  // A stream may parse again: the previous context is freed before a new one is made.
  if (context_) {
    auto* old = static_cast<xmlParserCtxtPtr>(context_);
    xmlFreeDoc(old->myDoc);
    xmlFreeParserCtxt(old);
    context_ = nullptr;
  }
  handler_ = &handler;
  // Per-parse state starts over, so a failure or depth left by an earlier parse cannot leak into
  // this one.
  depth_ = 0;
  attribute_limit_ = AttributeLimit(kMaxAttributes);
  failure_ = nullptr;
  // Created with no initial bytes; the file name is passed for libxml2's own messages.
  xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, file_.c_str());
  if (!ctxt) throw DxlError(file_, 0, "", "out of memory");
  context_ = ctxt;
  ctxt->_private = this;
  // Predefined entities and character references are decoded in attribute
  // values; entity declarations are refused above, so nothing else expands.
  xmlCtxtUseOptions(ctxt, XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOCDATA);
}

void XmlStream::Feed(const char* bytes, size_t n, bool last) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(context_);
  // The scan sees the raw bytes of every piece before libxml2 parses them, so an over-long
  // attribute list is refused before the parser's duplicate check runs on it.
  if (auto excess = attribute_limit_.Scan(bytes, n))
    throw DxlError(file_, excess->Line, excess->Element,
                   "more than " + std::to_string(kMaxAttributes) + " attributes in one element");
  int rc = xmlParseChunk(ctxt, bytes, static_cast<int>(n), last ? 1 : 0);
  // A failure caught in a callback takes precedence over libxml2's return code, so the handler's
  // own exception is what the caller sees.
  if (failure_) std::rethrow_exception(failure_);
  // Some faults, such as an element left open, show up only when the last piece is fed, through
  // the context's wellFormed flag rather than the return code.
  if (rc != 0 || (last && !ctxt->wellFormed)) {
    const xmlError* error = xmlCtxtGetLastError(ctxt);
    std::string message = error && error->message ? error->message : "malformed XML";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
      message.pop_back();
    throw DxlError(file_, error && error->line ? error->line : Line(), Element(),
                   "not well-formed XML: " + message);
  }
}

// Reads through one descriptor from open to the last byte, so the checks below apply to the same
// file that is then parsed.
void XmlStream::ParseFile(const std::string& path, XmlHandler& handler,
                          const std::function<void(uint64_t)>& progress) {
  // O_NONBLOCK: a FIFO swapped in after the file was listed opens at once
  // (and is refused below) instead of waiting for a writer.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (fd.Get() < 0) {
    // errno is saved at once, before strerror or string building can change it; O_NOFOLLOW makes a
    // symbolic link fail with ELOOP, which gets its own message.
    const int error = errno;
    throw DxlError(file_, 0, "",
                   error == ELOOP ? "cannot read: it is a symbolic link"
                                  : std::string("cannot read: ") + std::strerror(error));
  }
  struct stat info;
  // fstat on the open descriptor, not stat on the path, so the file checked is the one being read.
  if (::fstat(fd.Get(), &info) != 0)
    throw DxlError(file_, 0, "", std::string("cannot read: ") + std::strerror(errno));
  // Refuses FIFOs, devices and directories that the non-blocking open accepted.
  if (!S_ISREG(info.st_mode)) throw DxlError(file_, 0, "", "cannot read: not a regular file");
  Begin(handler);
  std::vector<char> piece(kPieceSize);
  uint64_t total = 0;
  while (true) {
    ssize_t n = ::read(fd.Get(), piece.data(), piece.size());
    // A read interrupted by a signal is retried, not treated as an error.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw DxlError(file_, Line(), Element(), std::string("cannot read: ") + std::strerror(errno));
    if (n == 0) break;
    Feed(piece.data(), static_cast<size_t>(n), false);
    total += static_cast<uint64_t>(n);
    // `progress` receives the running total of bytes read, not the size of this piece.
    if (progress) progress(total);
  }
  // Checked after the loop so an empty file is reported plainly instead of as a libxml2 parse
  // error.
  if (total == 0) throw DxlError(file_, 0, "", "the file is empty");
  Feed(nullptr, 0, true);
}

void XmlStream::ParseBytes(std::string_view bytes, XmlHandler& handler) {
  Begin(handler);
  // The buffer is fed in pieces like a file: 600 KiB of input goes in as 256, 256 and 88 KiB.
  for (size_t at = 0; at < bytes.size(); at += kPieceSize)
    Feed(bytes.data() + at, std::min(kPieceSize, bytes.size() - at), false);
  // Begin has already run here, so an empty input still leaves a fresh context behind before the
  // error.
  if (bytes.empty()) throw DxlError(file_, 0, "", "the file is empty");
  Feed(nullptr, 0, true);
}

}  // namespace dxl
