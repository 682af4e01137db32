// The export options' IMAP and CalDAV/CardDAV destinations: what the
// fields must hold, the accounts they make, the checks against the
// servers, and what goes into the settings.
#include "ui/server_destination_rules.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

struct FieldCase {
  const char* name;
  const char* url;
  const char* user;
  const char* password;
  // The message's beginning; "" when the account goes to the check.
  const char* refusal;
  // The account the check is given.
  const char* account_user = "";
  const char* host = "";
  int port = 0;
  bool implicit_tls = false;
  const char* prefix = "";
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class ServerFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(ServerFields, MakeTheAccountOrSayWhatIsMissing) {
  const FieldCase& c = GetParam();
  std::vector<app::MailServerAccount> checked;
  ui::ServerDestinationRules rules([&](const app::MailServerAccount& account) {
    checked.push_back(account);
    return std::string();
  });
  rules.ToServer = true;
  rules.Url = c.url;
  rules.User = c.user;
  rules.Password = c.password;
  app::MailServerAccount account;
  app::DavServerAccount dav;
  const std::string message = rules.Check(account, dav);
  if (*c.refusal) {
    EXPECT_EQ(message.rfind(c.refusal, 0), 0u) << message;
    EXPECT_TRUE(checked.empty());
    return;
  }
  EXPECT_EQ(message, "");
  ASSERT_EQ(checked.size(), 1u);
  EXPECT_EQ(checked[0].User, c.account_user);
  EXPECT_EQ(checked[0].Host, c.host);
  EXPECT_EQ(checked[0].Port, c.port);
  EXPECT_EQ(checked[0].ImplicitTls, c.implicit_tls);
  EXPECT_EQ(checked[0].Prefix, c.prefix);
  EXPECT_EQ(checked[0].Password, c.password);
  EXPECT_EQ(account.User, c.account_user);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerFields,
    ::testing::Values(
        FieldCase{"NoAddress", "  ", "ann", "pw", ui::kNoServerAddressMessage},
        FieldCase{"NoScheme", "mail.example.com", "ann", "pw", ui::kNoServerAddressMessage},
        FieldCase{"NoUser", "imaps://mail.example.com/", "", "pw", ui::kNoServerUserMessage},
        FieldCase{"PasswordInAddress", "imaps://ann:secret@mail.example.com/", "", "pw",
                  ui::kPasswordInAddressMessage},
        FieldCase{"OtherScheme", "https://mail.example.com/", "ann", "pw",
                  "The IMAP destination https://"},
        FieldCase{"PortOutOfRange", "imaps://mail.example.com:99999/", "ann", "pw",
                  "The IMAP destination"},
        FieldCase{"NoPassword", "imaps://mail.example.com/", "ann", "",
                  ui::kNoServerPasswordMessage},
        // A user name with "@" is put into the address encoded.
        FieldCase{"UserField", " imaps://mail.example.com/Notes/Archive/ ", "ann@acme.example",
                  "pw", "", "ann@acme.example", "mail.example.com", 0, true, "Notes/Archive"},
        FieldCase{"UserInAddress", "imap://bob@mail.example.com:1143", "", "pw", "", "bob",
                  "mail.example.com", 1143, false, ""},
        FieldCase{"UserFieldWins", "imap://bob@mail.example.com/", "eve", "pw", "", "eve",
                  "mail.example.com", 0, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServerDestination, FilesNeedNoCheckAndAnUnreadableCaFileIsRefusedFirst) {
  int checks = 0;
  ui::ServerDestinationRules rules([&](const app::MailServerAccount&) {
    ++checks;
    return std::string(
        "The IMAP server imaps://ann@mail.example.com:993/ cannot be used: "
        "NO [AUTHENTICATIONFAILED] Authentication failed.");
  });
  rules.Url = "imaps://mail.example.com/";
  rules.User = "ann";
  rules.Password = "pw";
  app::MailServerAccount account;
  app::DavServerAccount dav;
  EXPECT_EQ(rules.Check(account, dav), "");  // mail into files
  rules.ToServer = true;
  rules.CaFile = "/nonexistent/ca.pem";
  EXPECT_EQ(rules.Check(account, dav), "The CA file /nonexistent/ca.pem cannot be read.");
  EXPECT_EQ(checks, 0);
  testing_support::ScratchDir scratch;
  rules.CaFile = scratch / "ca.pem";
  testing_support::WriteFileBytes(rules.CaFile, "-----BEGIN CERTIFICATE-----\n");
  // The server's answer is shown as it came.
  EXPECT_EQ(rules.Check(account, dav),
            "The IMAP server imaps://ann@mail.example.com:993/ cannot be used: "
            "NO [AUTHENTICATIONFAILED] Authentication failed.");
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(account.CaFile, rules.CaFile);
}

TEST(ServerDestination, AServerThatCannotBeReachedIsNamedWithTheReason) {
  // A port that was free a moment ago: nothing answers on it.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(probe, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ::close(probe);
  const std::string port = std::to_string(ntohs(address.sin_port));
  ui::ServerDestinationRules rules(nullptr);  // the real check
  rules.ToServer = true;
  rules.Url = "imap://127.0.0.1:" + port + "/";
  rules.User = "ann";
  rules.Password = "pw";
  app::MailServerAccount account;
  app::DavServerAccount dav;
  const std::string message = rules.Check(account, dav);
  const std::string named = "The IMAP server imap://ann@127.0.0.1:" + port + "/ cannot be used: ";
  ASSERT_EQ(message.rfind(named, 0), 0u) << message;
  EXPECT_GT(message.size(), named.size());
  EXPECT_EQ(message.find("pw"), std::string::npos);
}

TEST(ServerDestination, CalendarsGoToTheirServerWithTheSameUserAndPassword) {
  struct Case {
    const char* url;
    const char* user;
    const char* refusal;  // the message's beginning; "" for the check
  };
  const Case cases[] = {
      {"", "ann", ui::kNoDavAddressMessage},
      {"https://cloud.example.com/remote.php/dav", "", ui::kNoServerUserMessage},
      {"http://cloud.example.com/dav/", "ann", "The CalDAV/CardDAV destination http://ann@cloud"},
      {"https://cloud.example.com/remote.php/dav", "ann@acme.example", ""},
      {"https://bob@cloud.example.com/remote.php/dav/", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::vector<app::DavServerAccount> checked;
    ui::ServerDestinationRules rules(nullptr, [&](const app::DavServerAccount& account) {
      checked.push_back(account);
      return std::string();
    });
    rules.ToDav = true;
    rules.DavUrl = c.url;
    rules.User = c.user;
    rules.Password = "pw";
    app::MailServerAccount account;  // no IMAP server: nothing to connect to
    app::DavServerAccount dav;
    const std::string message = rules.Check(account, dav);
    EXPECT_EQ(message.rfind(c.refusal, 0), 0u) << message;
    if (*c.refusal) continue;
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0].Url, "https://cloud.example.com/remote.php/dav/");
    EXPECT_EQ(checked[0].User, *c.user ? c.user : "bob");
    EXPECT_EQ(checked[0].Password, "pw");
  }
}

TEST(ServerDestination, BothServersAreCheckedTheMailServerFirst) {
  std::vector<std::string> asked;
  ui::ServerDestinationRules rules(
      [&](const app::MailServerAccount&) {
        asked.push_back("imap");
        return std::string(asked.size() == 1 ? "The IMAP server refused" : "");
      },
      [&](const app::DavServerAccount&) {
        asked.push_back("dav");
        return std::string("The CalDAV/CardDAV server refused");
      });
  rules.ToServer = rules.ToDav = true;
  rules.Url = "imaps://mail.example.com/";
  rules.DavUrl = "https://cloud.example.com/";
  rules.User = "ann";
  rules.Password = "pw";
  app::MailServerAccount account;
  app::DavServerAccount dav;
  EXPECT_EQ(rules.Check(account, dav), "The IMAP server refused");
  EXPECT_EQ(rules.Check(account, dav), "The CalDAV/CardDAV server refused");
  EXPECT_EQ(asked, (std::vector<std::string>{"imap", "imap", "dav"}));
}

TEST(ServerDestination, ApplyWritesTheAccountsOrFilesAgainAfterAServer) {
  app::ConversionSettings settings;
  settings.MboxMode = 0;
  settings.Tree = app::OutputTree::Thunderbird;
  app::MailServerAccount account;
  account.User = "ann";
  account.Host = "mail.example.com";
  account.Password = "pw";
  app::DavServerAccount dav;
  dav.Url = "https://cloud.example.com/";
  dav.Password = "pw";
  ui::ServerDestinationRules rules(nullptr);
  rules.ToServer = rules.ToDav = true;
  rules.Apply(account, dav, settings);
  EXPECT_EQ(settings.MailDestination, app::MailDestinationKind::Imap);
  EXPECT_EQ(settings.MailServer.Host, "mail.example.com");
  EXPECT_EQ(settings.MailServer.Password, "pw");
  EXPECT_EQ(settings.DavServer.Url, "https://cloud.example.com/");
  EXPECT_EQ(settings.MboxMode, 1);
  EXPECT_EQ(settings.Tree, app::OutputTree::Folders);

  rules.ToServer = rules.ToDav = false;
  rules.Apply({}, {}, settings);
  EXPECT_EQ(settings.MailDestination, app::MailDestinationKind::Files);
  EXPECT_EQ(settings.MailServer.Password, "");
  EXPECT_EQ(settings.DavServer.Url, "");
  EXPECT_EQ(settings.DavServer.Password, "");
  // A Maildir tree chosen in the advanced settings stays.
  settings.MailDestination = app::MailDestinationKind::Maildir;
  rules.Apply({}, {}, settings);
  EXPECT_EQ(settings.MailDestination, app::MailDestinationKind::Maildir);
}

}  // namespace
