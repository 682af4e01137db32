/*
 * Checks how Notes names become Internet mail addresses. CommonName takes the CN part,
 * SmtpFromName builds an address from a name by pattern index, and the list functions merge a
 * ';'-separated Internet list with the parallel Notes list under settings that switch translation,
 * the SMTP pattern and a CSV map. Each table row runs through ConvertAddressList and, by its mode,
 * through ResolveAddressList or TranslateAddressList, which must agree. ConvertAddressEntries
 * gives the same merge as entries that keep display name, address and a placeholder flag apart.
 */
#include "notes/address_translation.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The CN= tag may follow blanks but must be upper case; without it the result is empty.
TEST(CommonName, TakesTheTextAfterCnUpToTheNextSlash) {
  const std::pair<const char*, const char*> cases[] = {
      {"CN=Jane Roe/OU=Sales/O=Corp", "Jane Roe"},
      {"CN=Jane Roe", "Jane Roe"},
      {"Jane Roe/Corp", ""},
      {"Jane Roe", ""},
      {"", ""},
      {"cn=Jane Roe/O=Corp", ""},  // the tag is case-sensitive
      {" CN=Jane Roe/O=Corp", "Jane Roe"},
  };
  for (const auto& [name, common] : cases) EXPECT_EQ(notes::CommonName(name), common) << name;
}

// The name splits at its last blank: the part before it, blanks removed, is the first name and the
// rest the last; patterns 0 to 7 give first, last, first.last, last.first, initial.last,
// last.initial, first.initial and initial.first.
TEST(SmtpFromName, BuildsEveryPattern) {
  struct Case {
    const char* name;
    int pattern;
    const char* address;
  };
  const Case cases[] = {
      {"Jane Q. Roe", 0, "JaneQ.@corp.com"},
      {"Jane Q. Roe", 1, "Roe@corp.com"},
      {"Jane Q. Roe", 2, "JaneQ..Roe@corp.com"},
      {"Jane Q. Roe", 3, "Roe.JaneQ.@corp.com"},
      {"Jane Q. Roe", 4, "J.Roe@corp.com"},
      {"Jane Q. Roe", 5, "Roe.J@corp.com"},
      {"Jane Q. Roe", 6, "JaneQ..R@corp.com"},
      {"Jane Q. Roe", 7, "R.JaneQ.@corp.com"},
      // Without a blank the whole name is the first name and "SMTP" the last.
      {"Admin", 0, "Admin@corp.com"},
      {"Admin", 1, "SMTP@corp.com"},
      {"Admin", 7, "S.Admin@corp.com"},
      // The first character of a name is a whole character, not a byte.
      {"\xC3\x89mile Zola", 4, "\xC3\x89.Zola@corp.com"},
      {"Jane \xC3\x96stlund", 6, "Jane.\xC3\x96@corp.com"},
      // A trailing blank leaves an empty last name and no initial.
      {"Jane ", 2, "Jane.@corp.com"},
      {"Jane ", 6, "Jane.@corp.com"},
      // No such pattern: the name stays as it is.
      {"Jane Roe", 8, "Jane Roe"},
      {"Jane Roe", -1, "Jane Roe"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(notes::SmtpFromName(c.name, c.pattern, "corp.com"), c.address)
        << c.name << " pattern " << c.pattern;
}

// Settings of one conversion case.
enum class Mode { kResolve, kPattern, kCsv };

// One table row: the Internet list, the Notes list and the expected ';'-joined result.
struct AddressCase {
  const char* what;
  Mode mode;
  int pattern;
  const char* internet;
  const char* notes_names;
  const char* expected;
};

// Keys are lower case; lookups lower-case the common name or the raw name, non-ASCII letters
// included, so an upper-case É finds the é key.
const std::map<std::string, std::string> kCsvMap = {
    {"jane roe", "jane.roe@example.org"},
    {"admin", "postmaster@example.org"},
    {"\xC3\xA9mile zola", "ez@example.org"},  // émile zola
};

TEST(AddressConversion, Table) {
  const AddressCase cases[] = {
      // One Internet address wins whatever the Notes text.
      {"single address, off", Mode::kResolve, 0, "jr@corp.com", "CN=Other/O=Corp", "jr@corp.com"},
      {"single address, pattern", Mode::kPattern, 2, "jr@corp.com", "CN=Other/O=Corp",
       "jr@corp.com"},
      {"single address, csv", Mode::kCsv, 0, "jr@corp.com", "CN=Jane Roe/O=Corp", "jr@corp.com"},
      // "." with one Notes name: no pieces, the branch for a single name.
      {"dot and one name, off", Mode::kResolve, 0, ".", "CN=Jane Roe/O=Corp", "Jane Roe"},
      {"dot and one name, pattern 0", Mode::kPattern, 0, ".", "CN=Jane Roe/O=Corp",
       "Jane@corp.com"},
      {"empty and one name, off", Mode::kResolve, 0, "", "CN=Jane Roe/O=Corp", "Jane Roe"},
      {"flat name, off", Mode::kResolve, 0, ".", "Jane Roe/Corp", "Jane Roe/Corp"},
      {"flat name, pattern", Mode::kPattern, 0, ".", "Jane Roe", "Jane Roe"},
      {"nothing at all, off", Mode::kResolve, 0, "", "", ""},
      {"nothing at all, pattern", Mode::kPattern, 0, "", "", ""},
      {"nothing at all, csv", Mode::kCsv, 0, "", "", ""},
      // Lists of the same length: "." takes the Notes name of its place.
      {"dot then address, off", Mode::kResolve, 0, ".;bob@x.org",
       "CN=Jane Roe/O=Corp;CN=Bob/O=Corp", "Jane Roe;bob@x.org"},
      {"dot then address, pattern 2", Mode::kPattern, 2, ".;bob@x.org",
       "CN=Jane Q. Roe/O=Corp;CN=Bob/O=Corp", "JaneQ..Roe@corp.com;bob@x.org"},
      {"dot then address, csv", Mode::kCsv, 0, "bob@x.org;.", "CN=Bob/O=Corp;CN=JANE ROE/O=Corp",
       "bob@x.org;jane.roe@example.org"},
      {"Notes name among the Internet ones, off", Mode::kResolve, 0, "CN=Jane Roe/O=Corp;bob@x.org",
       "CN=Jane Roe/O=Corp;CN=Bob/O=Corp", "Jane Roe;bob@x.org"},
      {"Notes name among the Internet ones, pattern", Mode::kPattern, 0,
       "CN=Jane Roe/O=Corp;bob@x.org", "CN=Jane Roe/O=Corp;CN=Bob/O=Corp",
       "CN=Jane Roe/O=Corp;bob@x.org"},
      {"single Notes name as Internet text, pattern", Mode::kPattern, 0, "CN=Jane Roe/O=Corp", "",
       "CN=Jane Roe/O=Corp"},
      // No Internet text: every Notes name comes through.
      {"two names, off", Mode::kResolve, 0, "", "CN=A/O=X;CN=B/O=X", "A;B"},
      {"two names, pattern 3", Mode::kPattern, 3, "", "CN=Jane Roe/O=X;CN=Bob Smith/O=X",
       "Roe.Jane@corp.com;Smith.Bob@corp.com"},
      {"two names, csv", Mode::kCsv, 0, "", "CN=Admin/O=X;CN=Nobody Known/O=X",
       "postmaster@example.org;Nobody Known"},
      // Lists that do not line up: only the Internet addresses stay.
      {"three against two, off", Mode::kResolve, 0, ".;a@x.org;b@x.org", "CN=A/O=X;CN=B/O=X",
       "a@x.org;b@x.org"},
      {"three against two, pattern", Mode::kPattern, 0, ".;a@x.org;b@x.org", "CN=A/O=X;CN=B/O=X",
       "a@x.org;b@x.org"},
      // Trailing delimiters never leave a ";" at the end.
      {"trailing delimiter, off", Mode::kResolve, 0, "a@x.org;", "", "a@x.org"},
      {"trailing delimiters, pattern", Mode::kPattern, 0, ".;.;", "CN=A/O=X;CN=B/O=X;",
       "A@corp.com;B@corp.com"},
      {"empty middle piece kept", Mode::kResolve, 0, "a@x.org;;b@x.org", "", "a@x.org;;b@x.org"},
      // The CSV map: looked up in lower case by common name or raw name.
      {"csv miss keeps the name", Mode::kCsv, 0, ".", "CN=Jane Doe/O=Corp", "Jane Doe"},
      {"csv raw name", Mode::kCsv, 0, "", "ADMIN", "postmaster@example.org"},
      {"csv non-ASCII case", Mode::kCsv, 0, "", "CN=\xC3\x89MILE ZOLA/O=Corp", "ez@example.org"},
  };
  for (const auto& c : cases) {
    app::ConversionSettings settings;
    // kResolve turns translation off; the other two turn it on with exactly one of the pattern or
    // the CSV map.
    settings.TranslateAddresses = c.mode == Mode::kResolve ? 0 : 1;
    settings.UseSmtpPattern = c.mode == Mode::kPattern ? 1 : 0;
    settings.UseCsvAddressMap = c.mode == Mode::kCsv ? 1 : 0;
    settings.SmtpPatternIndex = c.pattern;
    settings.SmtpDomain = "corp.com";
    if (c.mode == Mode::kCsv) settings.CsvAddressMap = kCsvMap;
    // Every row goes through ConvertAddressList and then through the narrower function of its
    // mode, so both paths must give the same text.
    EXPECT_EQ(notes::ConvertAddressList(c.internet, c.notes_names, settings), c.expected) << c.what;
    if (c.mode == Mode::kResolve)
      EXPECT_EQ(notes::ResolveAddressList(c.internet, c.notes_names), c.expected) << c.what;
    else
      EXPECT_EQ(notes::TranslateAddressList(c.internet, c.notes_names, settings), c.expected)
          << c.what;
  }
}

// Even with a "" key in the map, an empty Notes name or a '.' with no Notes name gives an empty
// result.
TEST(AddressConversion, AnEmptyNameIsNeverLookedUpInTheCsvMap) {
  app::ConversionSettings settings;
  settings.TranslateAddresses = 1;
  settings.UseCsvAddressMap = 1;
  settings.CsvAddressMap[""] = "stray@example.org";  // from a line ",stray@example.org"
  EXPECT_EQ(notes::TranslateAddressList("", "", settings), "");
  EXPECT_EQ(notes::TranslateAddressList(".", "", settings), "");
}

}  // namespace

namespace {

// Each Notes name stays paired with its Internet address; translation fills
// only the address, and the common name stays the display name. A person
// left without an address gets a placeholder one.
TEST(AddressEntries, KeepEachNameWithItsAddress) {
  using notes::MailAddressList;
  // This local Mode hides the one above, with kOff in place of kResolve.
  enum class Mode { kOff, kPattern, kCsv };
  struct Case {
    const char* what;
    Mode mode;
    const char* internet;
    const char* notes_names;
    // Entries are display name, address and, as a third member set to true, the placeholder flag.
    MailAddressList expected;
  };
  // Placeholder addresses join the common name's words with '.' and take the organisation part
  // plus ".invalid" as domain, or notes.invalid without one; "Lee, Ann" gives Lee.Ann. Empty or
  // blank pieces give no entry.
  const Case cases[] = {
      {"parallel lists, dot marks no address",
       Mode::kOff,
       ".;eve@example.com",
       "CN=Bob Roe/O=Corp;CN=Eve Poe/O=Corp",
       {{"Bob Roe", "Bob.Roe@Corp.invalid", true}, {"Eve Poe", "eve@example.com"}}},
      {"one name, one address",
       Mode::kOff,
       "ann@example.com",
       "CN=Ann Lee/OU=Sales/O=Corp",
       {{"Ann Lee", "ann@example.com"}}},
      {"Internet name with a phrase",
       Mode::kOff,
       "\"Pellitrane News\" <news@example.com>",
       "Pellitrane News <news@example.com>",
       {{"Pellitrane News", "news@example.com"}}},
      {"a Notes name that is an address",
       Mode::kOff,
       "",
       "lisa@example.com",
       {{"", "lisa@example.com"}}},
      {"abbreviated Notes name with a domain",
       Mode::kOff,
       "",
       "Ann Lee/Corp@CorpDomain",
       {{"Ann Lee", "Ann.Lee@Corp.invalid", true}}},
      {"lists that do not line up: the Internet list",
       Mode::kOff,
       "a@example.com;b@example.com",
       "CN=A/O=X",
       {{"", "a@example.com"}, {"", "b@example.com"}}},
      {"no Internet list: the names",
       Mode::kOff,
       "",
       "CN=A B/O=X;CN=C D/O=X",
       {{"A B", "A.B@X.invalid", true}, {"C D", "C.D@X.invalid", true}}},
      {"a flat name gets the placeholder domain",
       Mode::kOff,
       ".",
       "Ann Lee",
       {{"Ann Lee", "Ann.Lee@notes.invalid", true}}},
      {"an Internet phrase without an address",
       Mode::kOff,
       "\"Lee, Ann\"",
       "",
       {{"Lee, Ann", "Lee.Ann@notes.invalid", true}}},
      {"empty pieces are no entries", Mode::kOff, "", ";; ;", {}},
      {"pattern fills the address",
       Mode::kPattern,
       ".;x@example.com",
       "CN=Jane Roe/O=Corp;CN=Al Bo/O=Corp",
       {{"Jane Roe", "Jane.Roe@corp.com"}, {"Al Bo", "x@example.com"}}},
      {"csv fills the address",
       Mode::kCsv,
       ".",
       "CN=Jane Roe/O=Corp",
       {{"Jane Roe", "jane.roe@example.org"}}},
      {"csv miss stays a name",
       Mode::kCsv,
       ".",
       "CN=Nobody Known/O=Corp",
       {{"Nobody Known", "Nobody.Known@Corp.invalid", true}}},
  };
  for (const Case& c : cases) {
    app::ConversionSettings settings;
    settings.TranslateAddresses = c.mode == Mode::kOff ? 0 : 1;
    settings.UseSmtpPattern = c.mode == Mode::kPattern ? 1 : 0;
    settings.UseCsvAddressMap = c.mode == Mode::kCsv ? 1 : 0;
    settings.SmtpPatternIndex = 2;
    settings.SmtpDomain = "corp.com";
    if (c.mode == Mode::kCsv) settings.CsvAddressMap = kCsvMap;
    const MailAddressList got = notes::ConvertAddressEntries(c.internet, c.notes_names, settings);
    // The size check is an ASSERT, so the index loop below never reads past either list.
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].DisplayName, c.expected[i].DisplayName) << c.what << " " << i;
      EXPECT_EQ(got[i].Address, c.expected[i].Address) << c.what << " " << i;
      EXPECT_EQ(got[i].Placeholder, c.expected[i].Placeholder) << c.what << " " << i;
    }
  }
}

}  // namespace
