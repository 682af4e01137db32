/*
 * Speaks IMAP for one account through libetpan. Open connects with implicit TLS or STARTTLS and
 * checks the server's certificate with GnuTLS against the system store or a CA file. It then signs
 * in with an OAuth2 token or a password and learns the hierarchy delimiter. List, Create, Select,
 * HoldsMessageId and Append work on that session and dereference session_, so Open must have
 * succeeded first. Every libetpan result goes through Took, which keeps a readable answer in
 * answer_ and sets lost_ when the stream itself failed; Close then sends no LOGOUT.
 */
#include "remote/imap_connection.h"

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <libetpan/libetpan.h>

#include <cctype>
#include <cstring>
#include <memory>

namespace remote {
namespace {

// How long one answer of the server may take, in seconds.
constexpr time_t kNetworkTimeout = 60;

// The certificates of a chain and the trust list, freed when done.
struct Certificates {
  // The chain and the trust list are released in one place, whichever return VerifyCertificate
  // leaves by.
  std::vector<gnutls_x509_crt_t> Chain;
  gnutls_x509_trust_list_t Trust = nullptr;
  ~Certificates() {
    for (gnutls_x509_crt_t certificate : Chain) gnutls_x509_crt_deinit(certificate);
    // The 1 also deinitialises the CA certificates that were added to the list.
    if (Trust) gnutls_x509_trust_list_deinit(Trust, 1);
  }
};

// Mailbox flags from the server are compared case-insensitively through this.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

ImapConnection::~ImapConnection() { Close(); }

void ImapConnection::Close() {
  // Close does nothing without a session, so the destructor, Open and the failure path may all
  // call it.
  if (!session_) return;
  // No LOGOUT is sent over a stream that has failed.
  if (!lost_) mailimap_logout(session_);
  mailimap_free(session_);
  session_ = nullptr;
}

// The three success codes return true. Any other code fills answer_, prefixed by `what`, and
// returns false.
bool ImapConnection::Took(int result, const char* what) {
  if (result == MAILIMAP_NO_ERROR || result == MAILIMAP_NO_ERROR_AUTHENTICATED ||
      result == MAILIMAP_NO_ERROR_NON_AUTHENTICATED)
    return true;
  // Stream, refusal, TLS and fatal errors mark the connection lost. A server's NO or BAD leaves it
  // usable for further commands.
  lost_ = result == MAILIMAP_ERROR_STREAM || result == MAILIMAP_ERROR_CONNECTION_REFUSED ||
          result == MAILIMAP_ERROR_SSL || result == MAILIMAP_ERROR_FATAL;
  const char* response = session_ ? session_->imap_response : nullptr;
  // The server's own response text is used only while the connection holds. Otherwise a fixed
  // reason, or the libetpan code, names the failure.
  if (response && *response && !lost_)
    answer_ = std::string(what) + ": " + response;
  else if (result == MAILIMAP_ERROR_CONNECTION_REFUSED)
    answer_ = std::string(what) + ": the connection was refused";
  else if (lost_)
    answer_ = std::string(what) + ": the connection was lost or timed out";
  else
    answer_ = std::string(what) + " failed (libetpan error " + std::to_string(result) + ")";
  return false;
}

std::string ImapConnection::VerifyCertificate(const app::MailServerAccount& account) {
  carray* chain = mailstream_get_certificate_chain(session_->imap_stream);
  if (!chain) return "the server sent no certificate";
  Certificates certificates;
  bool imported = true;
  // Each certificate is pushed before it is imported, so the destructor frees it even when the
  // import fails. One failed import rejects the whole chain.
  for (unsigned i = 0; i < carray_count(chain); ++i) {
    const MMAPString* der = static_cast<MMAPString*>(carray_get(chain, i));
    gnutls_x509_crt_t certificate;
    gnutls_x509_crt_init(&certificate);
    certificates.Chain.push_back(certificate);
    const gnutls_datum_t datum{reinterpret_cast<unsigned char*>(der->str),
                               static_cast<unsigned>(der->len)};
    imported = imported && gnutls_x509_crt_import(certificate, &datum, GNUTLS_X509_FMT_DER) >= 0;
  }
  // libetpan's copy of the chain is freed here, after all imports are done.
  mailstream_certificate_chain_free(chain);
  if (!imported || certificates.Chain.empty()) return "the server's certificate cannot be read";
  gnutls_x509_trust_list_init(&certificates.Trust, 0);
  // With no CA file the system store is used; otherwise a PEM file is used. The call returns how
  // many certificates were added, so 0 or less leaves nothing to verify against.
  const int loaded =
      account.CaFile.empty()
          ? gnutls_x509_trust_list_add_system_trust(certificates.Trust, 0, 0)
          : gnutls_x509_trust_list_add_trust_file(certificates.Trust, account.CaFile.c_str(),
                                                  nullptr, GNUTLS_X509_FMT_PEM, 0, 0);
  if (loaded <= 0)
    return account.CaFile.empty() ? "the system's CA store holds no certificate"
                                  : "the CA file " + account.CaFile + " holds no certificate";
  // Size 0 passes the host as a NUL-terminated name, so the certificate must match account.Host,
  // the name that was dialled.
  gnutls_typed_vdata_st host{
      GNUTLS_DT_DNS_HOSTNAME,
      reinterpret_cast<unsigned char*>(const_cast<char*>(account.Host.c_str())), 0};
  unsigned status = 0;
  // An error from the call and any bit set in status both count as untrusted. GnuTLS's text for
  // the status bits becomes the reason.
  if (gnutls_x509_trust_list_verify_crt2(certificates.Trust, certificates.Chain.data(),
                                         static_cast<unsigned>(certificates.Chain.size()), &host, 1,
                                         0, &status, nullptr) < 0 ||
      status != 0) {
    gnutls_datum_t text{};
    gnutls_certificate_verification_status_print(status, GNUTLS_CRT_X509, &text, 0);
    std::string why = text.data ? reinterpret_cast<char*>(text.data) : "it cannot be verified";
    gnutls_free(text.data);
    return "the server's certificate is not trusted: " + why;
  }
  return "";
}

std::string ImapConnection::Open(const app::MailServerAccount& account) {
  Close();
  lost_ = false;
  answer_.clear();
  // Open starts over each time: any earlier session is closed, and lost_ and answer_ are reset.
  session_ = mailimap_new(0, nullptr);
  if (!session_) return "out of memory";
  mailimap_set_timeout(session_, kNetworkTimeout);
  // Marking the connection lost first makes Close free the session without a LOGOUT.
  const auto fail = [this](std::string why) {
    lost_ = true;  // nothing more is said on this connection
    Close();
    return why;
  };
  // Port 0 means the default: 993 for implicit TLS, 143 for a plain connection that must then
  // upgrade.
  const uint16_t port = static_cast<uint16_t>(account.Port != 0     ? account.Port
                                              : account.ImplicitTls ? 993
                                                                    : 143);
  const int connected = account.ImplicitTls
                            ? mailimap_ssl_connect(session_, account.Host.c_str(), port)
                            : mailimap_socket_connect(session_, account.Host.c_str(), port);
  if (!Took(connected, "connect")) return fail(answer_);
  if (!account.ImplicitTls) {
    // A plain connection carries no password: STARTTLS or nothing.
    mailimap_capability_data* capabilities = nullptr;
    // The returned data is freed at once. mailimap_has_extension reads the capabilities the
    // session kept from this call.
    if (mailimap_capability(session_, &capabilities) == MAILIMAP_NO_ERROR && capabilities)
      mailimap_capability_data_free(capabilities);
    if (!mailimap_has_extension(session_, const_cast<char*>("STARTTLS")))
      return fail(
          "the server does not offer STARTTLS, and no password goes over a plain connection");
    if (!Took(mailimap_socket_starttls(session_), "STARTTLS")) return fail(answer_);
  }
  // The certificate is checked on both paths before any token or password is sent.
  const std::string untrusted = VerifyCertificate(account);
  if (!untrusted.empty()) return fail(untrusted);
  if (!account.Token.empty()) {
    // The mechanisms are asked for again: those before STARTTLS do not count.
    mailimap_capability_data* offered = nullptr;
    if (mailimap_capability(session_, &offered) == MAILIMAP_NO_ERROR && offered)
      mailimap_capability_data_free(offered);
    if (!mailimap_has_authentication(session_, const_cast<char*>("XOAUTH2")))
      return fail(
          "the server does not offer XOAUTH2, so it takes no OAuth2 token: sign in "
          "with a password instead");
    if (!Took(mailimap_oauth2_authenticate(session_, account.User.c_str(), account.Token.c_str()),
              "XOAUTH2 sign-in")) {
      // The failure reason is copied before fail runs Close, and a hint about the user name or
      // token is added to it.
      const std::string why = answer_ + " (the server refused the user name or token)";
      return fail(why);
    }
  } else if (!Took(mailimap_login(session_, account.User.c_str(), account.Password.c_str()),
                   "login")) {
    const std::string why = answer_;
    return fail(why);
  }
  // Capabilities are fetched again after sign-in, so the UIDPLUS check in Append sees what the
  // authenticated session offers.
  mailimap_capability_data* capabilities = nullptr;
  if (mailimap_capability(session_, &capabilities) == MAILIMAP_NO_ERROR && capabilities)
    mailimap_capability_data_free(capabilities);
  // The delimiter: LIST "" "" names it.
  clist* root = nullptr;
  if (mailimap_list(session_, "", "", &root) == MAILIMAP_NO_ERROR && root) {
    if (clist_begin(root)) {
      const auto* entry = static_cast<mailimap_mailbox_list*>(clist_content(clist_begin(root)));
      // When the server names no delimiter, delimiter_ keeps the value it had.
      if (entry->mb_delimiter) delimiter_ = entry->mb_delimiter;
    }
    mailimap_list_result_free(root);
  }
  return "";
}

std::vector<ListedMailbox> ImapConnection::List() {
  std::vector<ListedMailbox> mailboxes;
  clist* list = nullptr;
  // A failed LIST returns an empty list, with the reason left in answer_.
  if (!Took(mailimap_list(session_, "", "*", &list), "LIST") || !list) return mailboxes;
  for (clistiter* it = clist_begin(list); it; it = clist_next(it)) {
    const auto* entry = static_cast<mailimap_mailbox_list*>(clist_content(it));
    ListedMailbox mailbox{entry->mb_name, ""};
    if (entry->mb_flag && entry->mb_flag->mbf_oflags)
      for (clistiter* f = clist_begin(entry->mb_flag->mbf_oflags); f; f = clist_next(f)) {
        const auto* flag = static_cast<mailimap_mbx_list_oflag*>(clist_content(f));
        if (flag->of_type != MAILIMAP_MBX_LIST_OFLAG_FLAG_EXT || !flag->of_flag_ext) continue;
        // A flag such as "\Sent" is lowercased and loses its backslash, then is stored as "\sent".
        // Only sent, drafts, trash and junk are kept, and a later one among them replaces an
        // earlier one.
        std::string name = Lower(flag->of_flag_ext);
        if (!name.empty() && name.front() == '\\') name.erase(0, 1);
        if (name == "sent" || name == "drafts" || name == "trash" || name == "junk")
          mailbox.SpecialUse = "\\" + name;
      }
    mailboxes.push_back(std::move(mailbox));
  }
  mailimap_list_result_free(list);
  return mailboxes;
}

bool ImapConnection::Create(const std::string& mailbox) {
  if (!Took(mailimap_create(session_, mailbox.c_str()), "CREATE")) return false;
  // The SUBSCRIBE result is ignored: the mailbox counts as created even when subscribing fails.
  mailimap_subscribe(session_, mailbox.c_str());
  return true;
}

bool ImapConnection::Select(const std::string& mailbox) {
  if (!Took(mailimap_select(session_, mailbox.c_str()), "SELECT")) return false;
  // Unknown counts as not empty, so that the server is asked for each mail.
  selected_count_ = session_->imap_selection_info ? session_->imap_selection_info->sel_exists : 1;
  return true;
}

std::optional<bool> ImapConnection::HoldsMessageId(const std::string& message_id) {
  // The strings are duplicated because the search key keeps them, and mailimap_search_key_free
  // releases them with it.
  mailimap_search_key* key =
      mailimap_search_key_new_header(strdup("Message-ID"), strdup(message_id.c_str()));
  clist* result = nullptr;
  const int searched = mailimap_search(session_, nullptr, key, &result);
  mailimap_search_key_free(key);
  // std::nullopt means the search itself failed, which is kept apart from false, no such message.
  if (!Took(searched, "SEARCH")) return std::nullopt;
  const bool found = result && clist_count(result) > 0;
  if (result) mailimap_search_result_free(result);
  return found;
}

bool ImapConnection::Append(const std::string& mailbox, std::string_view message, bool seen,
                            bool draft, std::time_t date, std::uint32_t& uid) {
  // uid stays 0 unless the server offers UIDPLUS and reports it.
  uid = 0;
  mailimap_flag_list* flags = mailimap_flag_list_new_empty();
  if (seen) mailimap_flag_list_add(flags, mailimap_flag_new_seen());
  if (draft) mailimap_flag_list_add(flags, mailimap_flag_new_draft());
  std::tm utc{};
  // The date goes to the server as UTC with zone offset 0. tm_mon counts from 0 and tm_year from
  // 1900, hence the +1 and +1900.
  gmtime_r(&date, &utc);
  mailimap_date_time* when = mailimap_date_time_new(utc.tm_mday, utc.tm_mon + 1, utc.tm_year + 1900,
                                                    utc.tm_hour, utc.tm_min, utc.tm_sec, 0);
  int result;
  // Only with UIDPLUS does the append report the new message's UID; the UIDVALIDITY it also
  // returns is not used.
  if (mailimap_has_extension(session_, const_cast<char*>("UIDPLUS"))) {
    uint32_t validity = 0;
    result = mailimap_uidplus_append(session_, mailbox.c_str(), flags, when, message.data(),
                                     message.size(), &validity, &uid);
  } else {
    result =
        mailimap_append(session_, mailbox.c_str(), flags, when, message.data(), message.size());
  }
  mailimap_flag_list_free(flags);
  mailimap_date_time_free(when);
  return Took(result, "APPEND");
}

}  // namespace remote
