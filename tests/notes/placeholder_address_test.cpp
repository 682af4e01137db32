// Addresses made for people without an Internet address: valid, stable
// and distinct, in the reserved .invalid domain.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "notes/placeholder_address.h"

namespace {

// Each case pairs a Notes name with the address expected from it; an empty address means none can
// be made.
struct PlaceholderCase {
  const char* what;
  const char* name;
  const char* address;
};

class PlaceholderAddresses : public ::testing::TestWithParam<PlaceholderCase> {};

// Besides the exact text, every non-empty result is checked against the address shape and the
// length limit on its local part.
TEST_P(PlaceholderAddresses, MadeFromTheNotesName) {
  const PlaceholderCase& c = GetParam();
  const std::string address = notes::PlaceholderAddress(c.name);
  EXPECT_EQ(address, c.address) << c.what;
  if (address.empty()) return;
  // A dot-atom local part of at most 64 octets, and host name labels.
  static const std::regex kAddress(
      R"(^[A-Za-z0-9=_\-]+(\.[A-Za-z0-9=_\-]+)*@([A-Za-z0-9]([A-Za-z0-9\-]*[A-Za-z0-9])?\.)+invalid$)");
  EXPECT_TRUE(std::regex_match(address, kAddress)) << c.what << ": " << address;
  // find('@') equals the length of the local part, so this holds it to 64 octets. Empty results
  // have already returned above.
  EXPECT_LE(address.find('@'), 64u) << c.what;
}

// Components after the common name become domain labels under .invalid, while a flat name gets
// notes.invalid. Anything after @ is dropped, and runs of punctuation become one dot. Other bytes
// are written as =XX in the local part and as bare hex in labels. A long name is cut at a word:
// the six words kept make 63 octets, and adding the next word would pass 64.
INSTANTIATE_TEST_SUITE_P(
    Names, PlaceholderAddresses,
    ::testing::Values(
        PlaceholderCase{"canonical name", "CN=Ann Lee/OU=Sales/O=Acme",
                        "Ann.Lee@Sales.Acme.invalid"},
        PlaceholderCase{"tags in any case, blanks round components",
                        " cn=Ann Lee / ou=Sales / o=Acme / c=US", "Ann.Lee@Sales.Acme.US.invalid"},
        PlaceholderCase{"abbreviated name", "Ann Lee/Sales/Acme", "Ann.Lee@Sales.Acme.invalid"},
        PlaceholderCase{"routing domain dropped", "CN=Ann Lee/O=Acme@AcmeDomain",
                        "Ann.Lee@Acme.invalid"},
        PlaceholderCase{"flat name", "Ann Lee", "Ann.Lee@notes.invalid"},
        PlaceholderCase{"flat name with its domain", "Ann Lee@AcmeDomain", "Ann.Lee@notes.invalid"},
        PlaceholderCase{"punctuation parts words once", "CN=Lee,  Ann (Sales)/O=Acme",
                        "Lee.Ann.Sales@Acme.invalid"},
        PlaceholderCase{"other bytes written as hex",
                        "CN=J\xC3\xBCrgen O'Brien/O=M\xC3\xBCnchen AG",
                        "J=C3=BCrgen.O=27Brien@MC3BCnchen-AG.invalid"},
        PlaceholderCase{"labels lose stray hyphens", "CN=Bo/OU=-Ops-/O=__", "Bo@Ops.invalid"},
        PlaceholderCase{
            "long names are cut whole",
            "CN=Aaaaaaaaaa Bbbbbbbbbb Cccccccccc Dddddddddd Eeeeeeeeee Ffffffff "
            "\xC3\xA9\xC3\xA9/O=X",
            "Aaaaaaaaaa.Bbbbbbbbbb.Cccccccccc.Dddddddddd.Eeeeeeeeee.Ffffffff@X.invalid"},
        PlaceholderCase{"no common name, no address", "/O=Acme", ""},
        PlaceholderCase{"nothing but punctuation", "CN=.../O=Acme", ""}));

// Add returns how many placeholder addresses in the list it had not counted before. Entries
// flagged false are skipped, and an address seen again counts once, whatever display name comes
// with it.
TEST(PlaceholderTally, CountsEachPlaceholderOnce) {
  notes::PlaceholderTally tally;
  const notes::MailAddressList first = {{"Ann Lee", "Ann.Lee@Acme.invalid", true},
                                        {"Eve Poe", "eve@example.com", false},
                                        {"Ann Lee", "Ann.Lee@Acme.invalid", true}};
  // Two Ann Lee entries and one real address add 1.
  EXPECT_EQ(tally.Add(first), 1u);
  // Bob is new, while "A" repeats Ann's address under another name, so 1 is added and the total is
  // 2.
  EXPECT_EQ(tally.Add(notes::MailAddressList{{"Bob", "Bob@notes.invalid", true},
                                             {"A", "Ann.Lee@Acme.invalid", true}}),
            1u);
  EXPECT_EQ(tally.Count(), 2u);
  // Clear empties the tally, so the same list counts again afterwards.
  tally.Clear();
  EXPECT_EQ(tally.Add(first), 1u);
  // The total line puts a tab between its label and the number.
  EXPECT_EQ(notes::PlaceholderTotalLine(7), "Names given an address in the .invalid domain:\t7");
}

}  // namespace
