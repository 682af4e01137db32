// The CalDAV and CardDAV destination's address as the command line gives
// it, the names of its resources and the server's PROPFIND answers.
#include <gtest/gtest.h>

#include "remote/dav_collections.h"
#include "remote/dav_destination.h"
#include "remote/dav_url.h"

namespace {

struct DavUrlCase {
  const char* Given;
  const char* Url;   // "" when refused
  const char* User;  // or a piece of the refusal
};

class DavUrlTest : public ::testing::TestWithParam<DavUrlCase> {};

TEST_P(DavUrlTest, TakesOrRefusesTheAddress) {
  const DavUrlCase& c = GetParam();
  app::DavServerAccount account;
  const std::string message = remote::ParseDavUrl(c.Given, account);
  if (*c.Url == '\0') {
    EXPECT_NE(message.find(c.User), std::string::npos) << message;
    EXPECT_EQ(message.find("s3cret"), std::string::npos) << "the refusal repeats the password";
    return;
  }
  ASSERT_EQ(message, "");
  EXPECT_EQ(account.Url, c.Url);
  EXPECT_EQ(account.User, c.User);
  EXPECT_TRUE(account.Password.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Urls, DavUrlTest,
    ::testing::Values(
        DavUrlCase{"https://ann@cloud.example.com/remote.php/dav",
                   "https://cloud.example.com/remote.php/dav/", "ann"},
        DavUrlCase{"https://ann@cloud.example.com", "https://cloud.example.com/", "ann"},
        DavUrlCase{"https://ann%40example.com@dav.example.com:8443/",
                   "https://dav.example.com:8443/", "ann@example.com"},
        DavUrlCase{"http://ann@localhost:5232/", "http://localhost:5232/", "ann"},
        DavUrlCase{"http://ann@127.0.0.1:5232/", "http://127.0.0.1:5232/", "ann"},
        DavUrlCase{"http://ann@[::1]:5232/", "http://[::1]:5232/", "ann"},
        // Plain text to another machine would carry the password in the clear.
        DavUrlCase{"http://ann@cloud.example.com/", "", "unencrypted"},
        DavUrlCase{"http://ann@127.0.0.1.example.com/", "", "unencrypted"},
        DavUrlCase{"https://ann:s3cret@cloud.example.com/", "", "must not hold a password"},
        DavUrlCase{"https://cloud.example.com/", "", "user name is missing"},
        DavUrlCase{"ftp://ann@cloud.example.com/", "", "is not of the form"},
        DavUrlCase{"cloud.example.com", "", "is not of the form"},
        DavUrlCase{"https://ann@cloud.example.com/dav?x=1", "", "query"}));

TEST(DavAccountText, NamesTheUserNeverThePassword) {
  app::DavServerAccount account;
  ASSERT_EQ(remote::ParseDavUrl("https://ann%40example.com@dav.example.com/dav", account), "");
  account.Password = "s3cret";
  EXPECT_EQ(remote::DavAccountText(account), "https://ann%40example.com@dav.example.com/dav/");
}

TEST(DavResourceName, KeepsEveryUidInsideItsCollection) {
  using remote::ResourceNameOf;
  constexpr auto kEvent = pim::EntryKind::CalendarEntry;
  EXPECT_EQ(ResourceNameOf("4A1B-22cd_x.y~z", kEvent), "4A1B-22cd_x.y~z.ics");
  EXPECT_EQ(ResourceNameOf("urn:uuid:0b6f", pim::EntryKind::Contact), "0b6f.vcf");
  EXPECT_EQ(ResourceNameOf("../../other/x", kEvent), "..%2F..%2Fother%2Fx.ics");
  EXPECT_EQ(ResourceNameOf("a b%c?d#e", kEvent), "a%20b%25c%3Fd%23e.ics");
  EXPECT_EQ(ResourceNameOf("Ünï", pim::EntryKind::GroupCard), "%C3%9Cn%C3%AF.vcf");
  EXPECT_EQ(remote::PathSegment(".."), "%2E%2E");
  EXPECT_EQ(remote::PathSegment("."), "%2E");
}

TEST(DavEntryUid, ReadsTheUidLineUnfolded) {
  EXPECT_EQ(
      remote::EntryUid("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:ab\r\n cd\r\n\tef\r\nSUMMARY:x\r\n"),
      "abcdef");
  EXPECT_EQ(remote::EntryUid("BEGIN:VCARD\r\nVERSION:4.0\r\nUID;VALUE=uri:urn:uuid:12\r\nFN:A\r\n"),
            "urn:uuid:12");
  EXPECT_EQ(remote::EntryUid("BEGIN:VCARD\nuid:lower\nEND:VCARD\n"), "lower");
  // A property whose name only begins with UID is another one.
  EXPECT_EQ(remote::EntryUid("BEGIN:VCARD\r\nUIDX:no\r\nNOTE:UID:no\r\nEND:VCARD\r\n"), "");
}

TEST(DavCollectionName, IsTheDatabaseName) {
  EXPECT_EQ(remote::CollectionNameOf("/out/mail.nsf/"), "mail");
  EXPECT_EQ(remote::CollectionNameOf("/out/Mail (2).NSF/"), "Mail (2)");
  EXPECT_EQ(remote::CollectionNameOf("/out/archive/"), "archive");
}

TEST(DavMultistatus, TakesTheFoundPropertiesOfEachResource) {
  const std::string body = R"(<?xml version="1.0"?>
<d:multistatus xmlns:d="DAV:" xmlns:cal="urn:ietf:params:xml:ns:caldav"
               xmlns:card="urn:ietf:params:xml:ns:carddav">
  <d:response><d:href>/ann/</d:href>
    <d:propstat><d:prop><d:current-user-principal><d:href>/principals/ann/</d:href></d:current-user-principal>
      <cal:calendar-home-set><d:href>https://dav.example.com/cal/ann/</d:href></cal:calendar-home-set>
      <card:addressbook-home-set><d:href>../books/ann/</d:href></card:addressbook-home-set>
      <d:resourcetype><d:collection/></d:resourcetype></d:prop>
      <d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>
  <d:response><d:href>/ann/mail-calendar/</d:href>
    <d:propstat><d:prop><d:displayname> mail </d:displayname>
      <d:resourcetype><d:collection/><cal:calendar/></d:resourcetype>
      <cal:supported-calendar-component-set><cal:comp name="VTODO"/></cal:supported-calendar-component-set>
    </d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>
  <d:response><d:href>/ann/mail%20book/</d:href>
    <d:propstat><d:prop><d:resourcetype><d:collection/><card:addressbook/></d:resourcetype></d:prop>
      <d:status>HTTP/1.1 200 OK</d:status></d:propstat>
    <d:propstat><d:prop><d:displayname>missing</d:displayname><cal:calendar-home-set><d:href>/x/</d:href>
      </cal:calendar-home-set></d:prop><d:status>HTTP/1.1 404 Not Found</d:status></d:propstat></d:response>
</d:multistatus>)";
  const auto resources = remote::ParseMultistatus(body, "https://dav.example.com/ann/");
  ASSERT_EQ(resources.size(), 3u);
  EXPECT_EQ(resources[0].Href, "https://dav.example.com/ann/");
  EXPECT_EQ(resources[0].Principal, "https://dav.example.com/principals/ann/");
  EXPECT_EQ(resources[0].CalendarHome, "https://dav.example.com/cal/ann/");
  EXPECT_EQ(resources[0].AddressBookHome, "https://dav.example.com/books/ann/");
  EXPECT_FALSE(resources[0].Calendar || resources[0].AddressBook);
  EXPECT_TRUE(resources[1].Calendar);
  EXPECT_TRUE(resources[1].NoEvents);
  EXPECT_EQ(resources[1].DisplayName, "mail");
  EXPECT_TRUE(resources[2].AddressBook);
  // What the server named as missing is not taken for a value.
  EXPECT_EQ(resources[2].DisplayName, "");
  EXPECT_EQ(resources[2].CalendarHome, "");
  EXPECT_EQ(remote::LastSegment(resources[2].Href), "mail book");
}

TEST(DavMultistatus, IsNothingForAnotherAnswer) {
  EXPECT_TRUE(remote::ParseMultistatus("<html><body>Login</body></html>", "https://x/").empty());
  EXPECT_TRUE(remote::ParseMultistatus("<d:multistatus xmlns:d=\"DAV:\"><d:response>", "https://x/")
                  .empty());
  EXPECT_TRUE(remote::ParseMultistatus("", "https://x/").empty());
}

}  // namespace
