#include "remote/dav_client.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace remote {
namespace {

// Answers beyond this size (a listing gone wild) are cut; the part kept
// is enough to read a collection's properties or an error's text.
constexpr size_t kMaxBody = 16 << 20;
// The start of an error answer's body that log lines carry.
constexpr size_t kBodyInText = 200;

CURL* Handle(void* curl) { return static_cast<CURL*>(curl); }

size_t TakeBody(char* data, size_t size, size_t count, void* user) {
  auto* response = static_cast<DavResponse*>(user);
  const size_t bytes = size * count;
  if (response->Body.size() < kMaxBody)
    response->Body.append(data, std::min(bytes, kMaxBody - response->Body.size()));
  return bytes;
}

size_t TakeHeader(char* data, size_t size, size_t count, void* user) {
  auto* response = static_cast<DavResponse*>(user);
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    // A new status line (after a 100 Continue, too): its reason.
    const size_t code = line.find(' ');
    const size_t reason = code == std::string::npos ? std::string::npos : line.find(' ', code + 1);
    response->Reason = reason == std::string::npos ? "" : line.substr(reason + 1);
    response->Location.clear();
  } else if (line.size() > 9 && curl_strnequal(line.c_str(), "location:", 9)) {
    size_t start = 9;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    response->Location = line.substr(start);
  }
  return size * count;
}

// Why a transfer failed, in the words a user can act on.
std::string FailureText(CURLcode code, const char* detail) {
  const std::string what = detail && *detail ? detail : curl_easy_strerror(code);
  switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
      return "its certificate is not trusted (" + what + ")";
    case CURLE_COULDNT_RESOLVE_HOST:
      return "its host name is not known (" + what + ")";
    case CURLE_COULDNT_CONNECT:
      return "it cannot be reached (" + what + ")";
    case CURLE_OPERATION_TIMEDOUT:
      return "it did not answer in time (" + what + ")";
    default:
      return what;
  }
}

}  // namespace

std::string DavResponse::Text() const {
  if (Status == 0) return Failure;
  std::string text = std::to_string(Status) + (Reason.empty() ? "" : " " + Reason);
  if (Status == 401) text += " (the server refused the user name, password or token)";
  std::string start = Body.substr(0, kBodyInText);
  for (char& c : start)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  if (!start.empty()) text += ": " + start + (Body.size() > kBodyInText ? "..." : "");
  return text;
}

DavClient::DavClient(app::DavServerAccount account) : account_(std::move(account)) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  curl_ = curl_easy_init();
}

DavClient::~DavClient() {
  if (curl_) curl_easy_cleanup(Handle(curl_));
}

DavResponse DavClient::Send(const std::string& method, const std::string& url,
                            const std::string& body, const std::vector<std::string>& headers,
                            int attempts) {
  DavResponse response;
  for (int attempt = 1;; ++attempt) {
    response = SendOnce(method, url, body, headers);
    // A refusal is the server's answer; only what may pass is tried again.
    if (!(response.Dropped || response.Status >= 500) || attempt >= attempts) return response;
    std::this_thread::sleep_for(std::chrono::milliseconds(500 * attempt));
  }
}

DavResponse DavClient::SendOnce(const std::string& method, const std::string& url,
                                const std::string& body, const std::vector<std::string>& headers) {
  DavResponse response;
  CURL* curl = Handle(curl_);
  if (!curl) {
    response.Failure = "libcurl could not be started";
    return response;
  }
  // A reset keeps the connection for the next request.
  curl_easy_reset(curl);
  char error[CURL_ERROR_SIZE] = "";
  curl_slist* header_list = nullptr;
  for (const std::string& header : headers)
    header_list = curl_slist_append(header_list, header.c_str());
  // No "Expect: 100-continue" pause before large bodies.
  header_list = curl_slist_append(header_list, "Expect:");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, header_list);
  if (!account_.Token.empty()) {
    curl_easy_setopt(curl, CURLOPT_XOAUTH2_BEARER, account_.Token.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BEARER);
  } else {
    curl_easy_setopt(curl, CURLOPT_USERNAME, account_.User.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, account_.Password.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
  }
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!account_.CaFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, account_.CaFile.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
  // A transfer that stalls for a minute counts as timed out; a large one
  // that moves takes as long as it needs.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Pellitrane");
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, TakeBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, TakeHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response);
  const CURLcode code = curl_easy_perform(curl);
  curl_slist_free_all(header_list);
  // The password or token does not stay in the handle's options between
  // requests.
  curl_easy_setopt(curl, CURLOPT_PASSWORD, "");
  curl_easy_setopt(curl, CURLOPT_XOAUTH2_BEARER, "");
  if (code != CURLE_OK) {
    response.Status = 0;
    response.Failure = FailureText(code, error);
    response.Dropped = code == CURLE_COULDNT_CONNECT || code == CURLE_OPERATION_TIMEDOUT ||
                       code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR ||
                       code == CURLE_GOT_NOTHING || code == CURLE_PARTIAL_FILE;
    return response;
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.Status);
  return response;
}

}  // namespace remote
