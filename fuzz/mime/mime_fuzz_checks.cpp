// The fuzz properties of the MIME library.
#include "fuzz/mime/mime_fuzz_checks.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mime/mime.h"

namespace mime_fuzz {

namespace {

using mime::MimeEnvironment;

// The charsets the coders are given. Index 0 is the empty name, which CheckDecoders never picks
// for encoded words. The last two are long names, leaving an encoded word little or no room for
// text.
constexpr const char* kCharsets[] = {
    "",
    "utf-8",
    "UTF-8",
    "iso-8859-1",
    "x",
    "windows-1252",
    "A-charset-name-that-is-long-enough-to-squeeze-words-1234",
    "An-even-longer-charset-name-that-leaves-no-room-for-any-text-at-all-in-a-word"};

// Restores the environment's switches after a check.
struct EnvironmentGuard {
  // Saves the shared environment's default charset and folding switch, which the checks change for
  // each input. The destructor writes them back, so one input's settings never carry into the
  // next.
  EnvironmentGuard()
      : charset(MimeEnvironment::Get().DefaultCharset),
        folding(MimeEnvironment::Get().AutoFolding) {}
  ~EnvironmentGuard() {
    MimeEnvironment::Get().DefaultCharset = charset;
    MimeEnvironment::Get().AutoFolding = folding;
  }
  std::string charset;
  bool folding;
};

std::string Fail(const std::string& what) { return what; }

// Runs the coder into a heap buffer of exactly its estimate (so the address
// sanitizer sees any write past it) and returns the output.
bool RunExact(mime::CMimeCodeBase& coder, std::string& out, std::string& error) {
  const std::size_t estimate = coder.GetOutputLength();
  // An estimate of 0 still allocates one byte so the pointer is valid, while GetOutput is told the
  // capacity is 0.
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[estimate == 0 ? 1 : estimate]);
  const std::size_t n = coder.GetOutput(buffer.get(), estimate);
  // A count above the estimate means the coder reported more bytes than the buffer holds.
  if (n > estimate) {
    error = "output beyond the estimate";
    return false;
  }
  out.assign(reinterpret_cast<const char*>(buffer.get()), n);
  return true;
}

// The same coder's output with plenty of room: must equal the exact run, so
// the estimate never cut it short.
bool RunRoomy(mime::CMimeCodeBase& coder, std::string& out) {
  // Twice the estimate plus 64: an estimate of 10 gives 84 bytes of room.
  const std::size_t room = coder.GetOutputLength() * 2 + 64;
  std::vector<unsigned char> buffer(room);
  const std::size_t n = coder.GetOutput(buffer.data(), room);
  out.assign(reinterpret_cast<const char*>(buffer.data()), n);
  return true;
}

// Sets the input for encoding and returns the exact-buffer output, or an empty string when that
// run fails. `error` is only ever set here, never cleared, so callers test it after each call.
std::string Encode(mime::CMimeCodeBase& coder, std::string_view input, std::string& error) {
  coder.SetInput(input, true);
  std::string exact, roomy;
  if (!RunExact(coder, exact, error)) return {};
  // GetOutput runs a second time on the same input, so the coder must give the same output again
  // for the two runs to match.
  RunRoomy(coder, roomy);
  if (exact != roomy) error = "the estimate cut the encoded output short";
  return exact;
}

// The decoding twin of Encode: the same two runs, with the coder set to decode.
std::string Decode(mime::CMimeCodeBase& coder, std::string_view input, std::string& error) {
  coder.SetInput(input, false);
  std::string exact, roomy;
  if (!RunExact(coder, exact, error)) return {};
  RunRoomy(coder, roomy);
  if (exact != roomy) error = "the estimate cut the decoded output short";
  return exact;
}

}  // namespace

// The selector taken modulo 5 picks the case: 0 base64, 1 quoted-printable, 2 encoded words, 3 and
// 4 a field coder. For example, selector 45 gives 45 % 5 = 0, which is base64, and its bit 8 is
// set, so line breaks are on.
std::string CheckDecoders(const std::uint8_t* data, std::size_t size) {
  // An empty input has no selector byte, so nothing is checked.
  if (size == 0) return {};
  EnvironmentGuard guard;
  const std::uint8_t selector = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string error;
  switch (selector % 5) {
    case 0: {
      mime::CMimeCodeBase64 base64;
      base64.SetLineBreaks(selector & 8);
      // The raw input is decoded first only to test the buffer bounds; its result is unused. The
      // input is then encoded, and the encoding must decode back to the input.
      Decode(base64, input, error);
      if (!error.empty()) return Fail("base64 decode: " + error);
      const std::string encoded = Encode(base64, input, error);
      if (!error.empty()) return Fail("base64 encode: " + error);
      if (Decode(base64, encoded, error) != input) return Fail("base64 round trip");
      break;
    }
    case 1: {
      mime::CMimeCodeQP qp;
      qp.SetMode((selector & 8) ? mime::CMimeCodeQP::kHeaderWords : mime::CMimeCodeQP::kBodyText);
      Decode(qp, input, error);
      if (!error.empty()) return Fail("quoted-printable decode: " + error);
      const std::string encoded = Encode(qp, input, error);
      if (!error.empty()) return Fail("quoted-printable encode: " + error);
      if (Decode(qp, encoded, error) != input) return Fail("quoted-printable round trip");
      break;
    }
    case 2: {
      mime::CMimeEncodedWord word;
      Decode(word, input, error);
      if (!error.empty()) return Fail("encoded word decode: " + error);
      // Indexing starts at 1, so the empty name is never used. With eight names, (selector >> 3) %
      // 7 yields 0 to 6, giving indexes 1 to 7. Selector 7 lands in this case, picks index 1
      // ("utf-8"), and has bit 4 set, so Q encoding is used.
      const char* charset = kCharsets[1 + (selector >> 3) % (std::size(kCharsets) - 1)];
      word.SetEncoding((selector & 4) ? 'Q' : 'B', charset);
      const std::string encoded = Encode(word, input, error);
      if (!error.empty()) return Fail("encoded word encode: " + error);
      // A fresh decoder must recover both the input and the charset that was set on the encoder.
      mime::CMimeEncodedWord decoder;
      if (Decode(decoder, encoded, error) != input) return Fail("encoded word round trip");
      if (decoder.GetCharset() != charset) return Fail("encoded word charset");
      break;
    }
    default: {
      // These two cases only decode. Bit 8 sets folding, and (selector >> 4) % 4 picks the plain,
      // text, address or parameter coder.
      MimeEnvironment::Get().AutoFolding = selector & 8;
      std::unique_ptr<mime::CFieldCodeBase> coder;
      switch ((selector >> 4) % 4) {
        case 0:
          coder = std::make_unique<mime::CFieldCodeBase>();
          break;
        case 1:
          coder = std::make_unique<mime::CFieldCodeText>();
          break;
        case 2:
          coder = std::make_unique<mime::CFieldCodeAddress>();
          break;
        default:
          coder = std::make_unique<mime::CFieldCodeParameter>();
          break;
      }
      Decode(*coder, input, error);
      if (!error.empty()) return Fail("field decode: " + error);
      break;
    }
  }
  return {};
}

// kind % 4 picks the coder, and the options byte sets folding (bit 1) and the utf-8 default
// charset (bit 2). The charset index is (options >> 2) % 8, so the empty name can be chosen. For
// example, options 7 turns both on and picks index 1 ("utf-8").
std::string CheckFieldCoders(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return {};
  EnvironmentGuard guard;
  const std::uint8_t kind = data[0];
  const std::uint8_t options = data[1];
  const std::string_view value(reinterpret_cast<const char*>(data + 2), size - 2);
  MimeEnvironment::Get().AutoFolding = options & 1;
  MimeEnvironment::Get().DefaultCharset = (options & 2) ? "utf-8" : "";
  const char* charset = kCharsets[(options >> 2) % std::size(kCharsets)];

  // Each call builds a new coder of the chosen kind, so the decoder carries none of the encoder's
  // charset or input.
  auto make = [&]() -> std::unique_ptr<mime::CFieldCodeBase> {
    switch (kind % 4) {
      case 0:
        return std::make_unique<mime::CFieldCodeBase>();
      case 1:
        return std::make_unique<mime::CFieldCodeText>();
      case 2:
        return std::make_unique<mime::CFieldCodeAddress>();
      default:
        return std::make_unique<mime::CFieldCodeParameter>();
    }
  };
  std::string error;
  auto encoder = make();
  encoder->SetCharset(charset);
  const std::string encoded = Encode(*encoder, value, error);
  if (!error.empty()) return Fail("field encode: " + error);
  auto decoder = make();
  // The encoded text is decoded with the same exact-buffer and roomy-buffer comparison.
  const std::string decoded = Decode(*decoder, encoded, error);
  if (!error.empty()) return Fail("field decode: " + error);

  // The text coder keeps the value as one word: without folding and without
  // anything that looks like an encoded word, it must come back unchanged.
  if (kind % 4 == 1 && !MimeEnvironment::Get().AutoFolding &&
      value.find("=?") == std::string_view::npos && decoded != value)
    return Fail("text field round trip");
  return {};
}

namespace {

// Reads the fuzz bytes as a stream of small numbers and strings.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Done() const { return pos_ >= size_; }
  // Past the end, every read gives 0, so a short input still drives the builder, with zeros,
  // instead of stopping it.
  unsigned Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::string_view Bytes(std::size_t max) {
    // The length byte is read first: the bytes that follow it are the string.
    const std::size_t wanted = Byte() % (max + 1);
    // Capped at what is left. With max 200, a length byte of 250 asks for 250 % 201 = 49 bytes,
    // and fewer are returned if fewer remain.
    const std::size_t n = std::min<std::size_t>(wanted, size_ - pos_);
    std::string_view s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// The field names that the first operation sets, with value and charset from the fuzz bytes.
constexpr const char* kFieldNames[] = {"Subject",
                                       "From",
                                       "To",
                                       "CC",
                                       "Content-Type",
                                       "Content-Disposition",
                                       "Content-Transfer-Encoding",
                                       "X-Other",
                                       "Comments",
                                       "Date"};
// Transfer-encoding values for the second operation, including an empty value and an upper-case
// spelling.
constexpr const char* kEncodings[] = {"",       "7bit",     "8bit", "base64", "quoted-printable",
                                      "BASE64", "x-unknown"};

// Stores the message into a buffer of exactly GetLength, then into one over twice as large. Both
// runs must give the same count and the same bytes, which shows GetLength covered the whole
// output.
std::string CheckStore(const mime::CMimeMessage& message) {
  const std::uint64_t length = message.GetLength();
  std::unique_ptr<char[]> exact(new char[length == 0 ? 1 : length]);
  const std::int64_t n = message.Store(exact.get(), length);
  if (n > static_cast<std::int64_t>(length)) return "Store beyond GetLength";
  std::vector<char> roomy(length * 2 + 256);
  const std::int64_t m = message.Store(roomy.data(), roomy.size());
  if (m != n) return "GetLength below what Store writes";
  if (n > 0 && std::memcmp(exact.get(), roomy.data(), static_cast<std::size_t>(n)) != 0)
    return "Store differs between buffers";
  // Every smaller capacity stays inside its buffer.
  for (std::uint64_t cap :
       {length / 2, length / 3, length > 0 ? length - 1 : 0, std::uint64_t{7}}) {
    // A capacity above the length is skipped: for a 5-byte message, the fixed 7 is not tried.
    if (cap > length) continue;
    std::unique_ptr<char[]> small(new char[cap == 0 ? 1 : cap]);
    const std::int64_t k = message.Store(small.get(), cap);
    if (k > static_cast<std::int64_t>(cap)) return "Store beyond a small capacity";
  }
  return {};
}

}  // namespace

// The first two bytes set folding and the default charset. Each step then reads a body index and
// one of nine operations, for at most 63 steps. Parts created by the fifth operation join the
// list, up to 24 bodies in all, so later steps can act on nested parts.
std::string CheckEntities(const std::uint8_t* data, std::size_t size) {
  EnvironmentGuard guard;
  Reader in(data, size);
  MimeEnvironment::Get().AutoFolding = in.Byte() & 1;
  MimeEnvironment::Get().DefaultCharset = (in.Byte() & 1) ? "utf-8" : "";

  mime::CMimeMessage message;
  std::vector<mime::CMimeBody*> bodies{&message};
  int steps = 0;
  while (!in.Done() && ++steps < 64) {
    mime::CMimeBody* body = bodies[in.Byte() % bodies.size()];
    switch (in.Byte() % 9) {
      case 0: {
        mime::CMimeField field(kFieldNames[in.Byte() % std::size(kFieldNames)], in.Bytes(200),
                               kCharsets[in.Byte() % std::size(kCharsets)]);
        body->SetField(field);
        break;
      }
      case 1:
        body->SetFieldValue("Content-Transfer-Encoding",
                            kEncodings[in.Byte() % std::size(kEncodings)]);
        break;
      case 2:
        body->SetText(in.Bytes(255));
        break;
      case 3: {
        const std::string_view bytes = in.Bytes(255);
        // Repeat the bytes to reach the larger size classes.
        std::string content;
        // One to 64 copies: 255 bytes repeated 64 times give 16320 bytes.
        const unsigned times = 1 + in.Byte() % 64;
        for (unsigned i = 0; i < times; ++i) content += bytes;
        body->SetContentFromBytes(in.Bytes(40), content.data(), content.size());
        break;
      }
      case 4:
        if (bodies.size() < 24) bodies.push_back(body->CreatePart(in.Bytes(10)));
        break;
      case 5:
        body->SetBoundary();
        break;
      case 6:
        body->SetBoundary(in.Bytes(90));
        break;
      case 7:
        body->SetCharset(in.Bytes(20));
        break;
      default: {
        // A parameter is set only on a body that already has a Content-Type field; otherwise the
        // step reads no further bytes.
        mime::CMimeField* f = body->GetField("Content-Type");
        if (f) f->SetParameter(in.Bytes(60), in.Bytes(12));
        break;
      }
    }
  }
  // Only the finished message is checked, once all steps have run.
  return CheckStore(message);
}

}  // namespace mime_fuzz
