#pragma once

#include <httplib.h>

#include <string>
#include <thread>

namespace vardbro::testing {

// Who the server is, and whom it lets in.
struct TlsServerIdentity {
  std::string certificatePem;
  std::string privateKeyPem;
  // Clients must present a certificate issued by this authority (PEM); empty
  // asks for none.
  std::string clientAuthorityPem;
};

// An HTTPS server on 127.0.0.1 (a free port), run on a thread of its own for
// one test. Handlers are registered on http() before Start; they can read the
// client's certificate through the request's `ssl`.
class TlsTestServer {
 public:
  explicit TlsTestServer(const TlsServerIdentity& identity);
  ~TlsTestServer();
  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;

  httplib::Server& Http() { return server_; }
  void Start();
  // "https://127.0.0.1:<port>" + path.
  std::string Url(const std::string& path) const;

 private:
  httplib::SSLServer server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace vardbro::testing
