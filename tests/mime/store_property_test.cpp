// Randomised property: for message trees with every kind of field value,
// charset, content size class, transfer encoding and nesting, GetLength is
// never below what Store writes, and Store stays inside a buffer of exactly
// GetLength bytes (and of any smaller size). Run under the sanitizers.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "mime/mime.h"
#include "tests/mime/test_util.h"

namespace {

using mime::CMimeBody;
using mime::CMimeMessage;
using mime::MimeEnvironment;

// Builds random field values, contents and nested bodies from one seeded generator, so each seed
// gives the same trees.
class Builder {
 public:
  explicit Builder(std::uint32_t seed) : rng_(seed) {}

  // n must be above zero, hence the zero check where cap is drawn.
  std::size_t Below(std::size_t n) { return rng_() % n; }

  std::string Value() {
    static const char* const kPieces[] = {
        "plain",        " ",  ",",    ";", ":", "\"", "(", ")", "<", ">", "=?", "?=", "\xc3\xa9",
        "\xe2\x82\xac", "\t", "\r\n", "@", ".", "=",  "_", "?"};
    std::string v;
    // One value in five is 200 to 599 pieces long, far past any line; the rest hold fewer than 30.
    const std::size_t n = Below(5) == 0 ? 200 + Below(400) : Below(30);
    for (std::size_t i = 0; i < n; ++i) v += kPieces[Below(std::size(kPieces))];
    return v;
  }

  std::string Content() {
    // Sizes around 57 and 114 and around 75 to 77, plus empty and tiny ones; 57 bytes fill one
    // 76-character Base64 line.
    static const std::size_t kSizes[] = {0,  1,  2,  3,   4,   56,  57,   58,  74,
                                         75, 76, 77, 113, 114, 115, 1000, 4096};
    // One content in eight is large, 20000 to 99999 bytes.
    std::size_t n = Below(8) == 0 ? 20000 + Below(80000) : kSizes[Below(std::size(kSizes))];
    std::string c(n, '\0');
    // One kind for the whole content: random bytes, the QP-sensitive set, sparse blanks among x,
    // or mostly é.
    const int kind = static_cast<int>(Below(4));
    for (char& ch : c) {
      switch (kind) {
        case 0:
          ch = static_cast<char>(rng_());
          break;
        case 1:
          ch = "ab \t\r\n.="[Below(8)];
          break;
        case 2:
          ch = Below(40) == 0 ? ' ' : 'x';
          break;
        default:
          ch = Below(3) == 0 ? '\xe9' : 'q';
          break;
      }
    }
    return c;
  }

  // Adds zero to five fields, an optional transfer encoding and content, then below depth 3 makes
  // the body multipart one time in three with one to four recursively filled parts; otherwise it
  // sets a charset half the time.
  void Fill(CMimeBody& body, int depth) {
    static const char* const kNames[] = {"Subject",
                                         "From",
                                         "To",
                                         "CC",
                                         "BCC",
                                         "Comments",
                                         "Content-Description",
                                         "Content-Disposition",
                                         "X-Custom",
                                         "Reply-To"};
    static const char* const kCharsets[] = {"", "", "utf-8", "iso-8859-1",
                                            "a-long-charset-name-for-tests"};
    static const char* const kEncodings[] = {"",       "7bit", "8bit", "base64", "quoted-printable",
                                             "x-other"};
    for (std::size_t i = Below(6); i > 0; --i) {
      body.SetField(mime::CMimeField(kNames[Below(std::size(kNames))], Value(),
                                     kCharsets[Below(std::size(kCharsets))]));
    }
    const char* encoding = kEncodings[Below(std::size(kEncodings))];
    // An empty name leaves the field unset.
    if (*encoding) body.SetFieldValue("Content-Transfer-Encoding", encoding);
    const std::string content = Content();
    if (Below(2)) {
      body.SetText(content);
    } else {
      body.SetContentFromBytes(Value(), content.data(), content.size());
    }
    if (depth < 3 && Below(3) == 0) {
      if (Below(2))
        body.SetBoundary();
      else
        body.SetBoundary(Value().substr(0, 70));
      // A boundary cut from a random value can be empty; "fallback" keeps the multipart case
      // going.
      if (body.GetBoundary().empty()) body.SetBoundary("fallback");
      for (std::size_t i = 1 + Below(4); i > 0; --i) Fill(*body.CreatePart(), depth + 1);
    } else if (Below(2)) {
      body.SetCharset();
    }
  }

 private:
  std::mt19937 rng_;
};

class StoreProperty : public ::testing::TestWithParam<int> {
 protected:
  mime_test::EnvironmentGuard guard_;
};

TEST_P(StoreProperty, GetLengthCoversStoreAndStoreStaysInsideItsBuffer) {
  const int seed = GetParam();
  Builder builder(static_cast<std::uint32_t>(seed) * 7919u);
  for (int round = 0; round < 20; ++round) {
    // AutoFolding and DefaultCharset are process-wide; guard_ resets them before and after each
    // test.
    MimeEnvironment::Get().AutoFolding = builder.Below(3) == 0;
    MimeEnvironment::Get().DefaultCharset = builder.Below(3) == 0 ? "utf-8" : "";
    CMimeMessage message;
    builder.Fill(message, 0);
    const std::uint64_t length = message.GetLength();

    // Exactly GetLength bytes on the heap: the address sanitizer sees any
    // write past them.
    std::unique_ptr<char[]> exact(new char[length]);
    const std::int64_t n = message.Store(exact.get(), length);
    ASSERT_GT(n, 0);
    ASSERT_LE(static_cast<std::uint64_t>(n), length);

    // With room to spare the output is the same: GetLength did not cut it.
    std::string roomy(length + 4096, '\0');
    // The output with 4096 spare bytes must be identical, so the exact buffer did not shorten it.
    const std::int64_t m = message.Store(roomy.data(), roomy.size());
    ASSERT_EQ(m, n);
    ASSERT_EQ(
        roomy.compare(0, static_cast<std::size_t>(n), exact.get(), static_cast<std::size_t>(n)), 0);

    // Smaller buffers: never a byte past them.
    for (int k = 0; k < 4; ++k) {
      // cap is always below length, so Store gets too little room.
      const std::uint64_t cap = length == 0 ? 0 : builder.Below(static_cast<std::size_t>(length));
      std::unique_ptr<char[]> small(new char[cap + 1]);
      // The sentinel byte one past cap shows any overrun.
      small[cap] = '#';
      const std::int64_t s = message.Store(small.get(), cap);
      ASSERT_LE(s, static_cast<std::int64_t>(cap));
      ASSERT_EQ(small[cap], '#');
    }
  }
}

// Seeds 1 to 40, each times 7919, with 20 rounds per seed.
INSTANTIATE_TEST_SUITE_P(Seeds, StoreProperty, ::testing::Range(1, 41));

}  // namespace
