#include "sys/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>

#include "sys/utf16.h"

namespace sys {
namespace {

// Owns one iconv conversion descriptor.
class IconvHandle {
 public:
  IconvHandle(const std::string& to, const std::string& from)
      : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~IconvHandle() {
    if (ok()) iconv_close(cd_);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts one whole character (or a run of them); false when iconv
  // refuses the input.
  bool Convert(std::string_view in, std::string& out) { return Run(in, nullptr, out); }

  // Converts a whole text; a byte sequence that iconv refuses (invalid, or
  // cut at the end) becomes `replacement`, and the conversion goes on after
  // its first byte.
  void ConvertAll(std::string_view in, std::string_view replacement, std::string& out) {
    Run(in, &replacement, out);
  }

 private:
  // Converts `in` into `out`. A refused sequence ends the conversion
  // (false) without a replacement, else it becomes the replacement and the
  // conversion goes on after its first byte.
  bool Run(std::string_view in, const std::string_view* replacement, std::string& out) {
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char buffer[4096];
    while (src_left > 0) {
      char* dst = buffer;
      size_t dst_left = sizeof buffer;
      size_t rc = iconv(cd_, &src, &src_left, &dst, &dst_left);
      out.append(buffer, dst - buffer);
      if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (!replacement) return false;
        out.append(*replacement);
        ++src;
        --src_left;
      }
    }
    char* dst = buffer;
    size_t dst_left = sizeof buffer;
    iconv(cd_, nullptr, nullptr, &dst, &dst_left);
    out.append(buffer, dst - buffer);
    return true;
  }

  iconv_t cd_;
};

}  // namespace

UnknownCodePage::UnknownCodePage(const std::string& name)
    : std::runtime_error("Unknown code page \"" + name + "\": iconv cannot convert it") {}

CodePage::CodePage(std::string name) : name_(std::move(name)) {
  IconvHandle to(name_, "UTF-8");
  IconvHandle from("UTF-8", name_);
  if (name_.empty() || !to.ok() || !from.ok()) throw UnknownCodePage(name_);
}

std::string CodePage::NameFromEnvironment() {
  const char* env = std::getenv("PELLITRANE_CODEPAGE");
  return env && *env ? env : kDefaultName;
}

std::string CodePage::FromUtf8(std::string_view utf8) const {
  if (sys::IsAscii(utf8)) return std::string(utf8);
  IconvHandle cd(name_, "UTF-8");
  std::string out;
  out.reserve(utf8.size());
  // Convert character by character so that one the code page lacks becomes
  // "?" and the rest still converts.
  size_t pos = 0;
  while (pos < utf8.size()) {
    size_t len = Utf8SequenceLength(utf8, pos);
    if (len == 0) {
      out.push_back('?');
      ++pos;
      continue;
    }
    std::string_view ch = utf8.substr(pos, len);
    if (len == 1) {
      out.append(ch);
    } else {
      std::string converted;
      if (cd.Convert(ch, converted))
        out += converted;
      else
        out.push_back('?');
    }
    pos += len;
  }
  return out;
}

std::string CodePage::ToUtf8(std::string_view ansi) const {
  if (sys::IsAscii(ansi)) return std::string(ansi);
  IconvHandle cd("UTF-8", name_);
  std::string out;
  out.reserve(ansi.size() * 2);
  for (size_t pos = 0; pos < ansi.size(); ++pos) {
    unsigned char c = static_cast<unsigned char>(ansi[pos]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    std::string converted;
    if (cd.Convert(ansi.substr(pos, 1), converted))
      out += converted;
    else
      out.push_back('?');
  }
  return out;
}

std::string CharsetToUtf8(std::string_view text, const std::string& charset) {
  IconvHandle cd("UTF-8", charset);
  if (charset.empty() || !cd.ok()) throw UnknownCodePage(charset);
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  cd.ConvertAll(text, "\xEF\xBF\xBD", out);
  return out;
}

}  // namespace sys
