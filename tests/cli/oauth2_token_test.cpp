// The OAuth2 token options of `pellitrane convert`: which combinations are
// refused before any server is asked, and which token files are taken.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "cli/mail_server_options.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* kSecret = "ya29.Secret-Token_42";

class OAuth2TokenTest : public ::testing::Test {
 protected:
  std::string TokenFile(const std::string& name, const std::string& bytes, mode_t mode) {
    const std::string path = dir / name;
    testing_support::WriteFileBytes(path, bytes);
    ::chmod(path.c_str(), mode);
    return path;
  }
  testing_support::ScratchDir dir;
};

TEST_F(OAuth2TokenTest, TakesTheFirstLineOfAnOwnersOnlyFileAndRefusesTheRest) {
  const struct {
    const char* bytes;
    mode_t mode;
    const char* token;         // "" when refused
    const char* message_part;  // in the refusal
  } cases[] = {
      {"ya29.Secret-Token_42\n", 0600, kSecret, ""},
      {"ya29.Secret-Token_42\r\n", 0400, kSecret, ""},
      {"ya29.Secret-Token_42", 0600, kSecret, ""},
      {"ya29.Secret-Token_42\nsecond line\n", 0600, kSecret, ""},
      {"", 0600, "", "is empty"},
      {"\n", 0600, "", "is empty"},
      {"ya29.Secret-Token_42\n", 0640, "", "chmod 600"},
      {"ya29.Secret-Token_42\n", 0604, "", "chmod 600"},
      {"ya29.Secret-Token_42\n", 0620, "", "chmod 600"},
      {"Bearer ya29.Secret-Token_42\n", 0600, "", "space or control character"},
      {"ya29.Secret-Token_42\x01\n", 0600, "", "space or control character"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bytes) + " mode " + std::to_string(c.mode));
    std::string token = "left over";
    const std::string message =
        cli::ReadToken(TokenFile("token" + std::to_string(n++), c.bytes, c.mode), token);
    EXPECT_EQ(token, c.token);
    if (*c.token) {
      EXPECT_EQ(message, "");
    } else {
      EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
      EXPECT_EQ(message.find("Secret"), std::string::npos) << message;
    }
  }
  std::string token;
  EXPECT_NE(cli::ReadToken(dir / "missing", token).find("cannot be read"), std::string::npos);
}

TEST_F(OAuth2TokenTest, RefusesATokenWithoutAServerOrWithAPassword) {
  const std::string good = TokenFile("token", "ya29.Secret-Token_42\n", 0600);
  const std::string open = TokenFile("open", "ya29.Secret-Token_42\n", 0644);
  const std::string password = TokenFile("password", "secret\n", 0600);
  const struct {
    const char* to;
    const char* to_dav;
    std::string token_file;
    std::string password_file;
    const char* message_start;
  } cases[] = {
      {"", "", good, "", "--ca-file, --password-file and --oauth2-token-file need --to"},
      {"imaps://ann@localhost:1/", "", good, password,
       "--password-file and --oauth2-token-file cannot be given together"},
      {"", "https://ann@localhost:1/", good, password,
       "--password-file and --oauth2-token-file cannot be given together"},
      {"imaps://ann@localhost:1/", "", open, "", "The OAuth2 token file"},
      {"", "https://ann@localhost:1/", dir / "missing", "", "The OAuth2 token file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message_start);
    cli::ConvertOptions options;
    options.to = c.to;
    options.to_dav = c.to_dav;
    options.token_file = c.token_file;
    options.password_file = c.password_file;
    app::CLotusNotesApp settings;
    const std::string message = cli::ApplyMailServerOptions(options, settings);
    EXPECT_EQ(message.rfind(c.message_start, 0), 0u) << message;
    EXPECT_EQ(message.find("Secret"), std::string::npos) << message;
    EXPECT_EQ(settings.Settings.MailServer.Token, "");
  }
}

}  // namespace
