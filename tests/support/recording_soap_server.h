#pragma once

#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/test_certificates.h"
#include "support/tls_test_server.h"
#include "tanden/transport/transport_settings.h"

namespace vardbro::testing {

// FK's endpoint as the transport tests need it: HTTPS on 127.0.0.1 with a
// server certificate of its own authority, asking every client for a
// certificate of the clinics' test authority (unless told to ask for none),
// keeping what it receives and answering as the test scripts (by default
// with a receipt).
class RecordingSoapServer {
 public:
  struct Request {
    std::string contentType;
    bool hasSoapActionHeader = false;
    std::string body;
    std::string clientCommonName;  // of the certificate the client presented
    bool resumedSession = false;   // the TLS session of an earlier connection
  };
  using Answer = std::function<void(const httplib::Request&, httplib::Response&)>;

  explicit RecordingSoapServer(bool demandsClientCertificate = true);

  // The endpoint address, ".../ws".
  std::string Url() const { return server_->Url("/ws"); }
  const TestCertificateAuthority& ServerAuthority() const { return serverAuthority_; }
  // Issues the client certificates the server lets in.
  const TestCertificateAuthority& ClinicAuthority() const { return clinicAuthority_; }

  // Transport settings that reach this server and trust its authority
  // (written to `directory`/fk-ca.pem), with the certificate stores under
  // `directory`/certs.
  TransportSettings SettingsTrustingIt(const std::filesystem::path& directory) const;

  void SetAnswer(Answer answer);
  std::vector<Request> Received() const;
  // Waits (a minute at most) until `count` requests have arrived.
  bool WaitForRequests(size_t count) const;

  // A SOAP 1.2 answer envelope around `bodyXml`.
  static std::string Envelope(const std::string& bodyXml);

 private:
  void Handle(const httplib::Request& request, httplib::Response& response);

  TestCertificateAuthority serverAuthority_{"FK Test Server CA"};
  TestCertificateAuthority clinicAuthority_{"Clinic Test CA"};
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<Request> received_;
  Answer answer_;
  // Last, so that it stops before what its handlers use goes away.
  std::unique_ptr<TlsTestServer> server_;
};

}  // namespace vardbro::testing
