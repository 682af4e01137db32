/*
 * Tests the tokenizer. TokenPieces returns no pieces at all when the text lacks the delimiter.
 * CToken walks blank-separated words, gives an empty string once they run out, and keeps the whole
 * input in Text.
 */
#include "notes/token.h"

#include <gtest/gtest.h>

namespace {

using Pieces = std::vector<std::string>;

TEST(CToken, YieldsPiecesOnlyWhenTheTextHoldsTheDelimiter) {
  struct Case {
    const char* text;
    Pieces pieces;
  };
  const Case cases[] = {
      {"a;b;c", {"a", "b", "c"}},
      {"a;", {"a", ""}},
      {";", {"", ""}},
      {";a", {"", "a"}},
      {"a;;b", {"a", "", "b"}},
      {"CN=Jane Roe/O=Corp", {}},  // a single name: no pieces at all
      {"", {}},
  };
  // A delimiter at either end yields an empty piece on that side, so ";" alone gives two empty
  // pieces.
  for (const auto& c : cases) EXPECT_EQ(notes::TokenPieces(c.text, ";"), c.pieces) << c.text;
}

TEST(CToken, DelimiterIsABlankUntilSet) {
  notes::CToken token("Jane Roe");
  ASSERT_TRUE(token.MoreTokens());
  EXPECT_EQ(token.NextToken(), "Jane");
  ASSERT_TRUE(token.MoreTokens());
  EXPECT_EQ(token.NextToken(), "Roe");
  EXPECT_FALSE(token.MoreTokens());
  EXPECT_EQ(token.NextToken(), "");
  EXPECT_EQ(token.Text(), "Jane Roe");
}

}  // namespace
