// Base64 arriving in pieces: whatever the piece boundaries (inside a group,
// between a group and its line break, one character at a time), the bytes
// are the same, and bad text is refused wherever it falls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mime/mime_code_base64.h"

namespace {

struct Outcome {
  bool Ok = true;
  bool Complete = true;
  std::string Bytes;
};

// Decodes `text` cut into pieces of `piece` characters (0: in one piece).
Outcome Decode(const std::string& text, size_t piece) {
  mime::Base64Stream stream;
  Outcome outcome;
  const size_t step = piece ? piece : std::max<size_t>(text.size(), 1);
  for (size_t at = 0; at < text.size() && outcome.Ok; at += step)
    outcome.Ok = stream.Decode(std::string_view(text).substr(at, step), outcome.Bytes);
  outcome.Complete = stream.Complete();
  return outcome;
}

struct Case {
  const char* Name;
  std::string Text;
  bool Ok;
  bool Complete;
  std::string Bytes;  // when Ok
};

TEST(Base64Stream, SameBytesWhereverThePiecesEnd) {
  const std::string all_bytes = [] {
    std::string b;
    for (int i = 0; i < 256; ++i) b.push_back(static_cast<char>(i));
    return b;
  }();
  // The 256 byte values as 76-character lines, as DXL writes attachments.
  const std::string all_lines =
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4\n"
      "OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3Bx\n"
      "cnN0dXZ3eHl6e3x9fn+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmq\n"
      "q6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj\n"
      "5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==\n";
  const std::vector<Case> cases = {
      {"no padding", "TWFu", true, true, "Man"},
      {"one pad", "TWE=", true, true, "Ma"},
      {"two pads", "TQ==", true, true, "M"},
      {"blanks anywhere", "\n  T W\r\nF u\t", true, true, "Man"},
      {"every byte value, in lines", all_lines, true, true, all_bytes},
      {"a cut group", "TWFuTW", true, false, "Man"},
      {"a bad character", "TWFu*WFu", false, true, ""},
      {"a bad character inside a group", "TWFuTW-u", false, true, ""},
      {"text after the end padding", "TQ==TWFu", false, true, ""},
      {"padding too early", "T===", false, true, ""},
      {"empty", "", true, true, ""},
  };
  for (const Case& c : cases) {
    for (size_t piece : {0, 1, 2, 3, 5, 7, 77}) {
      SCOPED_TRACE(std::string(c.Name) + ", pieces of " + std::to_string(piece));
      Outcome outcome = Decode(c.Text, piece);
      EXPECT_EQ(outcome.Ok, c.Ok);
      if (!c.Ok) continue;
      EXPECT_EQ(outcome.Complete, c.Complete);
      EXPECT_EQ(outcome.Bytes, c.Bytes);
    }
  }
}

}  // namespace
