#include "tanden/transport/https_post.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <array>

#include "tanden/transport/transport_errors.h"

namespace vardbro {

namespace {

struct CurlFree {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct HeaderListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// What the callbacks of one transfer share with it.
struct Transfer {
  Transfer(const HttpsPostRequest& of, X509StorePtr authorities)
      : request(of), serverAuthorities(std::move(authorities)) {}

  const HttpsPostRequest& request;
  const X509StorePtr serverAuthorities;
  std::string answer;
  bool deadlinePassed = false;
  std::string tlsSetupError;
  // The client certificate was refused by the TLS library before connecting.
  bool certificateUnusable = false;
  // The server demanded a certificate, and whether the demand hook gave one.
  bool demanded = false;
  bool demandAnswered = false;
  // The connection came up without a client certificate, so the request was
  // not sent.
  bool stoppedWithoutCertificate = false;
};

// The index under which a TLS context carries its transfer, for the
// certificate-demand callback, which gets nothing else.
int TransferIndex() {
  static const int kIndex = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return kIndex;
}

size_t KeepAnswer(char* data, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->answer.append(data, size * count);
  return size * count;
}

int WatchDeadline(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  const auto& deadline = transfer->request.responseDeadline;
  if (deadline && std::chrono::steady_clock::now() >= *deadline) {
    transfer->deadlinePassed = true;
    return 1;
  }
  return 0;
}

// Adds the certificates that come with a client certificate to what is sent.
bool AddChain(const ClientCertificate& certificate, const std::function<bool(X509*)>& add) {
  for (const X509Ptr& member : certificate.Chain()) {
    if (!add(member.get())) return false;
  }
  return true;
}

// OpenSSL asks for a client certificate that the context does not have: the
// server wants one. Answers with the one the demand hook finds, or none.
int SupplyDemandedCertificate(SSL* ssl, X509** certificateOut, EVP_PKEY** keyOut) {
  auto* transfer = static_cast<Transfer*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), TransferIndex()));
  if (transfer == nullptr) return 0;
  transfer->demanded = true;
  try {
    const auto certificate = transfer->request.onCertificateDemand();
    if (!certificate || certificate->PrivateKey() == nullptr) return 0;
    if (!AddChain(*certificate, [ssl](X509* member) { return SSL_ctrl(ssl, SSL_CTRL_CHAIN_CERT, 1, member) == 1; })) {
      return 0;
    }
    *certificateOut = ShareCertificate(certificate->Certificate()).release();
    *keyOut = ShareKey(certificate->PrivateKey()).release();
    transfer->demandAnswered = true;
    return 1;
  } catch (...) {
    // Nothing may cross the TLS library; the handshake goes on without one.
    return 0;
  }
}

bool UseClientCertificate(SSL_CTX* tls, const ClientCertificate& certificate) {
  return SSL_CTX_use_certificate(tls, certificate.Certificate()) == 1 &&
         SSL_CTX_use_PrivateKey(tls, certificate.PrivateKey()) == 1 &&
         AddChain(certificate, [tls](X509* member) { return SSL_CTX_ctrl(tls, SSL_CTRL_CHAIN_CERT, 1, member) == 1; });
}

// The connection is up and the request about to be sent: without a client
// certificate of its own it goes only when the server's demand brought one.
int SendOnlyWithCertificate(void* user, char*, char*, int, int) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->request.clientCertificate || transfer->demandAnswered) return CURL_PREREQFUNC_OK;
  transfer->stoppedWithoutCertificate = true;
  return CURL_PREREQFUNC_ABORT;
}

CURLcode SetUpTls(CURL*, void* context, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  auto* tls = static_cast<SSL_CTX*>(context);
  const HttpsPostRequest& request = transfer->request;
  // The shared authorities check the server and complete a client chain, as
  // the context's own store did when libcurl filled it for each connection.
  if (X509_STORE* authorities = transfer->serverAuthorities.get();
      authorities != nullptr &&
      (SSL_CTX_set1_verify_cert_store(tls, authorities) != 1 || SSL_CTX_set1_chain_cert_store(tls, authorities) != 1)) {
    transfer->tlsSetupError = "the server's authorities cannot be used: " + TakeOpenSslErrors();
    return CURLE_SSL_CACERT_BADFILE;
  }
  if (const auto& certificate = request.clientCertificate) {
    if (!UseClientCertificate(tls, *certificate)) {
      transfer->certificateUnusable = true;
      transfer->tlsSetupError =
          "The certificate with serial " + certificate->SerialText() + " cannot be used: " + TakeOpenSslErrors();
      return CURLE_SSL_CERTPROBLEM;
    }
  } else if (request.onCertificateDemand) {
    SSL_CTX_set_ex_data(tls, TransferIndex(), transfer);
    SSL_CTX_set_client_cert_cb(tls, SupplyDemandedCertificate);
  }
  return CURLE_OK;
}

template <typename Value>
void Set(CURL* curl, CURLoption option, Value value) {
  if (const CURLcode code = curl_easy_setopt(curl, option, value); code != CURLE_OK) {
    throw RequestNotDeliveredError(std::string("libcurl refused an option: ") + curl_easy_strerror(code));
  }
}

// The store that checks the server; null when it is not checked.
X509StorePtr AuthoritiesOf(const HttpsPostRequest& request) {
  if (!request.verifyServer || request.serverAuthorities == nullptr) return nullptr;
  try {
    return request.serverAuthorities->Current();
  } catch (const SoapTransportError& error) {
    throw RequestNotDeliveredError("The exchange with " + request.url + " failed: " + error.what());
  }
}

}  // namespace

HttpsPostAnswer HttpsPost(const HttpsPostRequest& request) {
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) throw RequestNotDeliveredError("libcurl cannot start a transfer");
  std::unique_ptr<curl_slist, HeaderListFree> headers;
  for (const std::string& line : request.headers) {
    curl_slist* longer = curl_slist_append(headers.get(), line.c_str());
    if (longer == nullptr) throw RequestNotDeliveredError("out of memory for the request headers");
    static_cast<void>(headers.release());
    headers.reset(longer);
  }

  Transfer transfer(request, AuthoritiesOf(request));
  std::array<char, CURL_ERROR_SIZE> errorText{};
  CURL* handle = curl.get();
  Set(handle, CURLOPT_URL, request.url.c_str());
  Set(handle, CURLOPT_POST, 1L);
  Set(handle, CURLOPT_POSTFIELDS, request.body.data());
  Set(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  Set(handle, CURLOPT_HTTPHEADER, headers.get());
  Set(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  Set(handle, CURLOPT_NOSIGNAL, 1L);
  Set(handle, CURLOPT_ERRORBUFFER, errorText.data());
  Set(handle, CURLOPT_WRITEFUNCTION, KeepAnswer);
  Set(handle, CURLOPT_WRITEDATA, &transfer);
  Set(handle, CURLOPT_NOPROGRESS, 0L);
  Set(handle, CURLOPT_XFERINFOFUNCTION, WatchDeadline);
  Set(handle, CURLOPT_XFERINFODATA, &transfer);
  Set(handle, CURLOPT_SSL_CTX_FUNCTION, SetUpTls);
  Set(handle, CURLOPT_SSL_CTX_DATA, &transfer);
  Set(handle, CURLOPT_PREREQFUNCTION, SendOnlyWithCertificate);
  Set(handle, CURLOPT_PREREQDATA, &transfer);
  if (request.tlsSessions != nullptr) Set(handle, CURLOPT_SHARE, request.tlsSessions);
  // libcurl reads no authorities of its own: reading the system's for every
  // connection was most of an exchange's time.
  Set(handle, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  Set(handle, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  Set(handle, CURLOPT_SSL_VERIFYPEER, request.verifyServer ? 1L : 0L);
  Set(handle, CURLOPT_SSL_VERIFYHOST, request.verifyServer ? 2L : 0L);
  Set(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.transferTimeout.count()));
  // Sending or receiving that makes no progress for the limit ends the transfer.
  Set(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  Set(handle, CURLOPT_LOW_SPEED_TIME,
      static_cast<long>(std::chrono::ceil<std::chrono::seconds>(request.transferTimeout).count()));

  const CURLcode result = curl_easy_perform(handle);
  if (result != CURLE_OK) ERR_clear_error();
  if (transfer.deadlinePassed) throw ResponseTimeoutError("the response time ran out");
  if (transfer.certificateUnusable) throw CertificateError(transfer.tlsSetupError);
  if (transfer.stoppedWithoutCertificate) {
    // A TLS 1.3 server refuses a handshake without the certificate it
    // demanded only after the client has finished its part.
    if (transfer.demanded) {
      // The server refused the connection: whatever the client had sent
      // never reached FK's service.
      throw RequestNotDeliveredError("The exchange with " + request.url +
                                     " failed: the server demands a client certificate and none was found");
    }
    throw CertificateError("Nothing was sent to " + request.url +
                           ": no client certificate was chosen and the server did not ask for one");
  }
  if (result != CURLE_OK) {
    std::string reason = transfer.tlsSetupError.empty() ? std::string(errorText.data()) : transfer.tlsSetupError;
    if (reason.empty()) reason = curl_easy_strerror(result);
    // No byte of the HTTP request written (no connection, a refused
    // handshake): FK cannot have it. Otherwise it may have arrived.
    long requestBytes = 0;
    curl_easy_getinfo(handle, CURLINFO_REQUEST_SIZE, &requestBytes);
    if (requestBytes == 0) throw RequestNotDeliveredError("The exchange with " + request.url + " failed: " + reason);
    throw SoapTransportError("The exchange with " + request.url + " failed: " + reason);
  }
  HttpsPostAnswer answer;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.status);
  answer.body = std::move(transfer.answer);
  return answer;
}

}  // namespace vardbro
