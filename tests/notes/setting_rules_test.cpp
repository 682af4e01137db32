/*
 * Checks the input rules for conversion settings against fixed tables. Each case goes both through
 * the yes/no validator and through the matching error function, which must give no message for
 * valid input and its exact message otherwise. The folder-mapping check passes once any one folder
 * has a new name.
 */
#include "notes/setting_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(SettingRules, SmtpDomain) {
  const std::pair<const char*, bool> cases[] = {
      {"example.com", true},    {"my-mail_2.org", true},
      {".com", true},  // the part before the dot may be empty
      {"example.DE", true},     {"", false},
      {"example", false},       {"mail.example.com", false},  // a second dot
      {"example.c", false},                                   // one-letter ending
      {"my domain.com", false},                               // a space
      {"example.co1", false},   {"example.", false},
      {"ex@mple.com", false},   {"b\xC3\xBCro.de", false},  // not ASCII
  };
  for (const auto& [domain, valid] : cases) {
    EXPECT_EQ(notes::IsValidSmtpDomain(domain), valid) << domain;
    // value_or("accepted") turns "no error" into a sentinel text, so a single EXPECT_EQ covers
    // both the accepted case and the exact wording of the rejection message.
    EXPECT_EQ(notes::SmtpDomainError(domain).value_or("accepted"),
              valid ? "accepted" : "Please enter valid domain name")
        << domain;
  }
}

TEST(SettingRules, FolderName) {
  const std::pair<const char*, bool> cases[] = {
      {"Archive 2011", true}, {"Posteingang", true}, {"", false},    {"a\\b", false},
      {"a/b", false},         {"a:b", false},        {"a*b", false}, {"a?b", false},
      {"a\"b", false},        {"a<b", false},        {"a>b", false}, {"a|b", false},
  };
  for (const auto& [name, valid] : cases) {
    EXPECT_EQ(notes::IsValidFolderName(name), valid) << name;
    EXPECT_EQ(notes::FolderNameError(name).value_or("accepted"),
              valid ? "accepted" : "please enter valid folder name")
        << name;
  }
  // The expected text is compared exactly, so the leading blank and the capital S are part of it.
  EXPECT_EQ(notes::kFolderMappingSavedMessage, " Folder mapping saved Successfully");
}

TEST(SettingRules, FolderMappingNeedsOneNewName) {
  std::map<std::string, std::string> map = {{"Inbox", ""}, {"Trash", ""}};
  ASSERT_TRUE(notes::FolderMappingError(map).has_value());
  EXPECT_EQ(*notes::FolderMappingError(map),
            "Folder mapping cannot be applied.Please Select folder for mapping");
  // Giving a new name to just one entry is enough to clear the error; Inbox may stay unmapped.
  map["Trash"] = "Bin";
  EXPECT_FALSE(notes::FolderMappingError(map).has_value());
}

}  // namespace
