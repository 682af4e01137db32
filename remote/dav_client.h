// HTTP requests to a CalDAV and CardDAV server through libcurl: TLS
// verified against the system's CA store or the account's CA file (peer
// and host name), the user's password by HTTP Basic authentication, one
// connection kept for the client's life. Requests that time out, lose
// their connection or get a 5xx answer are sent again a bounded number of
// times; every answer keeps the server's status and text.
#pragma once

#include <string>
#include <vector>

#include "app/conversion_settings.h"

namespace remote {

struct DavResponse {
  // The HTTP status; 0 when no answer came (see Failure).
  long Status = 0;
  // The status line's reason ("Precondition Failed"), and the body.
  std::string Reason;
  std::string Body;
  // The Location header of a redirect.
  std::string Location;
  // Why no answer came ("" when one did): the connection's or the TLS
  // check's failure in words.
  std::string Failure;
  // Whether the failure may pass (the connection could not be made or
  // dropped, the server went silent), unlike an untrusted certificate.
  bool Dropped = false;

  bool Ok() const { return Status >= 200 && Status < 300; }
  // The answer as a log line or message names it: "412 Precondition
  // Failed" with the start of the body, or the failure.
  std::string Text() const;
};

// How many times a request is sent in all before its failure counts.
inline constexpr int kDavAttempts = 3;

class DavClient {
 public:
  explicit DavClient(app::DavServerAccount account);
  ~DavClient();
  DavClient(const DavClient&) = delete;
  DavClient& operator=(const DavClient&) = delete;

  // Sends `method` to `url` with `body` and the extra header lines
  // ("Depth: 1"), retrying as the file's comment says, at most `attempts`
  // times in all.
  DavResponse Send(const std::string& method, const std::string& url, const std::string& body,
                   const std::vector<std::string>& headers, int attempts = kDavAttempts);

  const app::DavServerAccount& Account() const { return account_; }

 private:
  DavResponse SendOnce(const std::string& method, const std::string& url, const std::string& body,
                       const std::vector<std::string>& headers);

  const app::DavServerAccount account_;
  void* curl_ = nullptr;
};

}  // namespace remote
