/*
 * An HTTPS endpoint on /ws that records each POST and answers through a replaceable handler. The
 * constructor issues the server's certificate from serverAuthority_, installs the default receipt
 * answer, registers Handle and then starts the server. Handle runs on the server's threads, so
 * received_ and answer_ are read and written under mutex_, and arrived_ wakes WaitForRequests.
 */
#include "support/recording_soap_server.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <array>
#include <chrono>

#include "support/temp_dir.h"

namespace vardbro::testing {

namespace {

// Gives an empty string for a plain connection or when no client certificate was presented; the
// get1 call takes a reference that X509_free releases, and names longer than 255 bytes are cut.
std::string PeerCommonName(const SSL* ssl) {
  if (ssl == nullptr) return {};
  X509* peer = SSL_get1_peer_certificate(ssl);
  if (peer == nullptr) return {};
  std::array<char, 256> name{};
  X509_NAME_get_text_by_NID(X509_get_subject_name(peer), NID_commonName, name.data(), static_cast<int>(name.size()));
  X509_free(peer);
  return name.data();
}

}  // namespace

RecordingSoapServer::RecordingSoapServer(bool demandsClientCertificate) {
  const TestCertificate identity =
      serverAuthority_.Issue(CertificateRequest{.commonName = "localhost", .serialDer = "\x10", .server = true});
  // The clinic authority goes to the server only when client certificates are demanded; otherwise
  // the authority string is empty.
  server_ = std::make_unique<TlsTestServer>(
      TlsServerIdentity{identity.certificatePem, identity.privateKeyPem,
                        demandsClientCertificate ? clinicAuthority_.CertificatePem() : std::string()});
  // The answer is set before the route is registered and the server started, so the first request
  // already finds one.
  SetAnswer([](const httplib::Request&, httplib::Response& response) {
    response.set_content(Envelope("<FK.TV.ReceiptResponse xmlns=\"urn:fk-test\" request-id=\"1\"/>"),
                         "application/soap+xml; charset=utf-8");
  });
  server_->Http().Post(
      "/ws", [this](const httplib::Request& request, httplib::Response& response) { Handle(request, response); });
  server_->Start();
}

void RecordingSoapServer::SetAnswer(Answer answer) {
  std::lock_guard lock(mutex_);
  answer_ = std::move(answer);
}

void RecordingSoapServer::Handle(const httplib::Request& request, httplib::Response& response) {
  Answer answer;
  {
    std::lock_guard lock(mutex_);
    received_.push_back(Request{request.get_header_value("Content-Type"), request.has_header("SOAPAction"),
                                request.body, PeerCommonName(request.ssl),
                                request.ssl != nullptr && SSL_session_reused(request.ssl) == 1});
    // The answer is copied under the lock and run outside it, so a handler may call Received or
    // SetAnswer without blocking itself, and a concurrent SetAnswer cannot change it mid-call.
    answer = answer_;
  }
  // Waiters wake as soon as the request is recorded, possibly before its reply has been sent.
  arrived_.notify_all();
  answer(request, response);
}

std::vector<RecordingSoapServer::Request> RecordingSoapServer::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool RecordingSoapServer::WaitForRequests(size_t count) const {
  std::unique_lock lock(mutex_);
  // Returns true once count is reached (at once for 0), and false after a minute.
  return arrived_.wait_for(lock, std::chrono::minutes(1), [&] { return received_.size() >= count; });
}

TransportSettings RecordingSoapServer::SettingsTrustingIt(const std::filesystem::path& directory) const {
  WriteFile(directory / "fk-ca.pem", serverAuthority_.CertificatePem());
  TransportSettings settings;
  settings.internetAddress = Url();
  settings.serverAuthorityFile = directory / "fk-ca.pem";
  settings.certificateRoot = directory / "certs";
  return settings;
}

std::string RecordingSoapServer::Envelope(const std::string& bodyXml) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><env:Envelope "
         "xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\">"
         "<env:Body>" +
         bodyXml + "</env:Body></env:Envelope>";
}

}  // namespace vardbro::testing
