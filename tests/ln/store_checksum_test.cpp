// Stored item values and attachments carry checksums: a byte changed inside
// a store that still opens fails the reads of exactly the value it changed,
// and a store built before stores kept checksums is read without checks.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ln/ln.h"
#include "ln/store_builder.h"
#include "ln/store_checksum.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

uint32_t Checksum(std::string_view bytes) {
  ln::StoreChecksum checksum;
  checksum.Update(bytes);
  return checksum.Value();
}

TEST(StoreChecksum, KnownValues) {
  const struct {
    std::string_view bytes;
    uint32_t checksum;
  } cases[] = {
      {"", 0x00000000},
      {"a", 0xE8B7BE43},
      {"123456789", 0xCBF43926},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339},
      {std::string_view("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16), 0xECBB4B55},
  };
  for (const auto& c : cases) EXPECT_EQ(Checksum(c.bytes), c.checksum) << c.bytes;
  // An item value's checksum covers its type word: the raw value.
  EXPECT_EQ(ln::ItemValueChecksum(0x3231, "3456789"), 0xCBF43926u);
}

TEST(StoreChecksum, PiecesGiveTheChecksumOfTheWhole) {
  const std::string text = "Pieces of every length, across the eight-byte steps: 0123456789";
  for (size_t cut = 0; cut <= text.size(); ++cut)
    for (size_t second = cut; second <= text.size(); second += 5) {
      ln::StoreChecksum checksum;
      checksum.Update(std::string_view(text).substr(0, cut));
      checksum.Update(std::string_view(text).substr(cut, second - cut));
      checksum.Update(std::string_view(text).substr(second));
      ASSERT_EQ(checksum.Value(), Checksum(text)) << cut << " " << second;
    }
}

// The CRC-32 one bit at a time, as the algorithm is defined.
uint32_t BitwiseCrc32(std::string_view bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

// Long values take the folded path of the checksum, short ones another:
// both, pieces that start at odd offsets and pieces of both sizes in one
// checksum agree with the definition.
TEST(StoreChecksum, LongValuesAndOddPiecesMatchTheDefinition) {
  std::string bytes(1 << 20, '\0');
  uint32_t seed = 12345;
  for (char& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<char>(seed >> 24);
  }
  const std::string_view all(bytes);
  for (size_t size :
       {size_t{15}, size_t{64}, size_t{255}, size_t{4097}, size_t{65536}, all.size()}) {
    const std::string_view value = all.substr(0, size);
    EXPECT_EQ(Checksum(value), BitwiseCrc32(value)) << size;
    ln::StoreChecksum pieces;
    for (size_t at = 0, step = 1; at < size; at += step, step = step * 3 + 1)
      pieces.Update(value.substr(at, step));
    EXPECT_EQ(pieces.Value(), BitwiseCrc32(value)) << size;
  }
}

// One document with a small item (kept in its row), a large one (kept in a
// blob), another small item and two attachments, each with a text found
// once in the file.
const std::string kDescription = R"json({"documents": [{"form": "Memo", "items": {
    "Subject": "SUBJECT-MARK", "Body": "BODY-MARK )json" +
                                 std::string(400, 'b') + R"json(",
    "From": "FROM-MARK"},
    "attachments": [{"name": "one.txt", "text": "FIRST-ATTACHMENT-MARK"},
                    {"name": "two.txt", "text": "SECOND-ATTACHMENT-MARK"}]}]})json";

// A row checksum is the checksum of its fields' byte stream (a mark, then
// an integer's 8 bytes, or a length and the bytes), however the fields
// fall against the pieces it gathers them in; a copy taken part way, as a
// view's row checksum is copied before its entries are added, goes on to
// the same value.
TEST(RowChecksum, EqualsTheChecksumOfItsFieldStream) {
  const size_t sizes[] = {0, 1, 9, 500, 502, 503, 511, 512, 513, 1024, 5000};
  for (size_t size : sizes) {
    const std::string text(size, static_cast<char>('a' + size % 26));
    ln::RowChecksum sum;
    std::string stream;
    auto integer = [&](int64_t value) {
      sum.Int(value);
      stream += 'i';
      for (int i = 0; i < 8; ++i)
        stream += static_cast<char>(static_cast<uint64_t>(value) >> (8 * i));
    };
    auto bytes = [&](std::string_view value) {
      sum.Bytes(value);
      stream += 'b';
      for (int i = 0; i < 4; ++i) stream += static_cast<char>(value.size() >> (8 * i));
      stream += value;
    };
    integer(ln::RowChecksum::kNoteRow);
    bytes(text);
    integer(-1);
    const ln::RowChecksum copy = sum;
    const std::string stream_at_copy = stream;
    sum.Null();
    stream += 'n';
    for (int row = 0; row < 40; ++row) {
      integer(row);
      bytes(std::string_view(text).substr(0, size / 3));
    }
    EXPECT_EQ(sum.Value(), Checksum(stream)) << size;
    EXPECT_EQ(copy.Value(), Checksum(stream_at_copy)) << size;
    ln::RowChecksum continued = copy;
    continued.Null();
    EXPECT_EQ(continued.Value(), Checksum(stream_at_copy + "n")) << size;
  }
}

class StoredValues : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(session_.Initialize(), LNNOERROR);
    ln::BuildStoreFromText(kDescription, path_);
  }

  // Changes one bit of the first byte of `mark`, which must occur once.
  void Scribble(const std::string& mark) {
    std::string bytes = ReadFileBytes(path_);
    const size_t at = bytes.find(mark);
    ASSERT_NE(at, std::string::npos) << mark;
    ASSERT_EQ(bytes.find(mark, at + 1), std::string::npos) << mark;
    bytes[at] ^= 0x20;
    WriteFileBytes(path_, bytes);
  }

  void Execute(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
  }

  // The status of each read, in the order Subject, Body, From, the two
  // attachments; `texts` gets what the item reads gave.
  std::vector<LNSTATUS> ReadEverything(std::vector<std::string>* texts = nullptr) {
    LNDatabase db;
    session_.GetDatabase(path_, &db);
    EXPECT_EQ(db.Open(), LNNOERROR);
    LNDocument doc;
    EXPECT_EQ(db.GetDocument(0x8FA, &doc), LNNOERROR);
    EXPECT_EQ(doc.Open(), LNNOERROR);
    std::vector<LNSTATUS> statuses;
    for (const char* name : {"Subject", "Body", "From"}) {
      try {
        LNText text;
        EXPECT_EQ(doc.GetItem(name, &text), LNNOERROR);
        const std::string value = text.GetText().str();
        if (texts) texts->push_back(value);
        statuses.push_back(LNNOERROR);
      } catch (const LNError& e) {
        statuses.push_back(e.GetStatus());
      }
    }
    LNAttachmentArray attachments;
    doc.GetAttachments(&attachments);
    for (LNINT i = 0; i < attachments.GetCount(); ++i) {
      const std::string out = dir_ / ("out" + std::to_string(i));
      try {
        statuses.push_back(attachments[i].Detach(out));
      } catch (const LNError& e) {
        statuses.push_back(e.GetStatus());
        // No file with damaged content is left behind.
        EXPECT_FALSE(std::filesystem::exists(out)) << out;
      }
    }
    return statuses;
  }

  testing_support::ScratchDir dir_;
  std::string path_ = dir_ / "store.nsf";
  LNNotesSession session_;
};

TEST_F(StoredValues, AChangedByteFailsTheReadsOfExactlyItsValue) {
  constexpr LNSTATUS ok = LNNOERROR, bad = LNERR_CHECKSUM_MISMATCH;
  const struct {
    const char* mark;
    std::vector<LNSTATUS> statuses;
  } cases[] = {
      {nullptr, {ok, ok, ok, ok, ok}},
      {"SUBJECT-MARK", {bad, ok, ok, ok, ok}},
      {"BODY-MARK", {ok, bad, ok, ok, ok}},
      {"FIRST-ATTACHMENT-MARK", {ok, ok, ok, bad, ok}},
  };
  for (const auto& c : cases) {
    SetUp();
    if (c.mark) Scribble(c.mark);
    EXPECT_EQ(ReadEverything(), c.statuses) << (c.mark ? c.mark : "intact");
  }
  EXPECT_NE(LNGetErrorMessageText(LNERR_CHECKSUM_MISMATCH).find("failed its checksum"),
            std::string::npos);
}

TEST_F(StoredValues, StoresWithoutChecksumsAreReadWithoutChecks) {
  const struct {
    const char* what;
    const char* sql;
  } cases[] = {
      {"checksums NULL",
       "UPDATE items SET checksum = NULL; UPDATE attachments SET checksum = NULL;"},
      {"no checksum columns",
       "ALTER TABLE items DROP COLUMN checksum; ALTER TABLE attachments DROP COLUMN checksum;"},
  };
  for (const auto& c : cases) {
    SetUp();
    // Such a store was built before stores kept checksums over their rows.
    Execute("DROP TABLE note_checksums; DROP TABLE view_checksums;");
    Execute(c.sql);
    Scribble("SUBJECT-MARK");
    Scribble("FIRST-ATTACHMENT-MARK");
    std::vector<std::string> texts;
    EXPECT_EQ(ReadEverything(&texts), std::vector<LNSTATUS>(5, LNNOERROR)) << c.what;
    ASSERT_EQ(texts.size(), 3u) << c.what;
    EXPECT_EQ(texts[0], "sUBJECT-MARK") << c.what;
    EXPECT_EQ(texts[2], "FROM-MARK") << c.what;
    EXPECT_EQ(ReadFileBytes(dir_ / "out0"), "fIRST-ATTACHMENT-MARK") << c.what;
  }
}

}  // namespace
