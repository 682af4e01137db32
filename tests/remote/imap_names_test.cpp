// The IMAP destination's address as the command line gives it, and the
// mailbox each folder goes to.
#include <gtest/gtest.h>

#include "remote/imap_destination.h"
#include "remote/imap_url.h"

namespace {

struct UrlCase {
  const char* Url;
  bool ImplicitTls;
  const char* User;
  const char* Host;
  int Port;
  const char* Prefix;
  const char* Text;
};

class ImapUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ImapUrlTest, ParsesTheAccount) {
  const UrlCase& c = GetParam();
  app::MailServerAccount account;
  ASSERT_EQ(remote::ParseImapUrl(c.Url, account), "");
  EXPECT_EQ(account.ImplicitTls, c.ImplicitTls);
  EXPECT_EQ(account.User, c.User);
  EXPECT_EQ(account.Host, c.Host);
  EXPECT_EQ(account.Port, c.Port);
  EXPECT_EQ(account.Prefix, c.Prefix);
  EXPECT_EQ(remote::AccountText(account), c.Text);
  EXPECT_TRUE(account.Password.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Urls, ImapUrlTest,
    ::testing::Values(UrlCase{"imaps://ann@mail.example.com/", true, "ann", "mail.example.com", 0,
                              "", "imaps://ann@mail.example.com:993/"},
                      UrlCase{"imap://ann@mail.example.com", false, "ann", "mail.example.com", 0,
                              "", "imap://ann@mail.example.com:143/"},
                      UrlCase{"imaps://ann%40example.com@imap.example.com:1993/Notes/Archive/",
                              true, "ann@example.com", "imap.example.com", 1993, "Notes/Archive",
                              "imaps://ann@example.com@imap.example.com:1993/Notes/Archive"},
                      UrlCase{"imap://bob@[::1]:10143/Old%20mail", false, "bob", "::1", 10143,
                              "Old mail", "imap://bob@::1:10143/Old mail"}));

TEST(ImapUrlTest, RefusesWhatIsNoAccount) {
  const char* const bad[] = {"http://ann@example.com/",    "imaps://example.com/",
                             "imaps://@example.com/",      "imaps://ann@/",
                             "imaps://ann@example.com:x/", "imaps://ann@example.com:70000/",
                             "imaps://ann@example.com/%zz"};
  for (const char* url : bad) {
    app::MailServerAccount account;
    EXPECT_NE(remote::ParseImapUrl(url, account), "") << url;
  }
  app::MailServerAccount account;
  const std::string message = remote::ParseImapUrl("imaps://ann:secret@example.com/", account);
  EXPECT_NE(message.find("must not hold a password"), std::string::npos);
  EXPECT_EQ(message.find("secret"), std::string::npos);
  EXPECT_TRUE(account.Password.empty());
}

TEST(MailboxOfTest, SystemFoldersGoToTheServersOwnOthersUnderThePrefix) {
  const std::vector<remote::ListedMailbox> listed = {
      {"INBOX", ""}, {"Sent", "\\Sent"}, {"Papierkorb", "\\Trash"}, {"Entw&APw-rfe", "\\Drafts"}};
  const auto place = [](std::vector<std::string> levels) {
    return mail::FolderPlace{"/out/", levels};
  };
  EXPECT_EQ(remote::MailboxOf(place({"Inbox"}), "Notes", '/', listed), "INBOX");
  EXPECT_EQ(remote::MailboxOf(place({"Sent Items"}), "Notes", '/', listed), "Sent");
  EXPECT_EQ(remote::MailboxOf(place({"Trash"}), "Notes", '.', listed), "Papierkorb");
  EXPECT_EQ(remote::MailboxOf(place({"Drafts"}), "", '/', listed), "Entw&APw-rfe");
  // No \Junk mailbox: the folder goes under the prefix like any other.
  EXPECT_EQ(remote::MailboxOf(place({"Junk E-mail"}), "Notes", '/', listed), "Notes/Junk E-mail");
  EXPECT_EQ(remote::MailboxOf(place({"Projects", "2024"}), "Notes/Old", '.', listed),
            "Notes.Old.Projects.2024");
  EXPECT_EQ(remote::MailboxOf(place({"Projects", "v1.2"}), "", '.', listed), "Projects.v1_2");
  EXPECT_EQ(remote::MailboxOf(place({"Caf\xC3\xA9"}), "", '/', listed), "Caf&AOk-");
}

}  // namespace
