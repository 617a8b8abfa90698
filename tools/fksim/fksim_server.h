#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "fksim/simulator.h"

namespace httplib {
class Server;
class SSLServer;
}  // namespace httplib

// The simulator on the network: the service over HTTPS at the path "/ws",
// refusing every client without a certificate from the client CA, and the
// control interface over plain HTTP on the loopback address.
namespace vardbro::fksim {

struct ServerSettings {
  std::string listenAddress = "127.0.0.1";
  int port = 8443;                    // 0: any free port
  std::filesystem::path certificate;  // PEM, the server's certificate (chain)
  std::filesystem::path privateKey;   // PEM, unencrypted
  std::filesystem::path clientCa;     // PEM, the CAs whose client certificates are accepted
  int controlPort = 8444;             // on 127.0.0.1; 0: any free port
};

class FksimServer {
 public:
  // Throws std::runtime_error naming the file when the certificate, key or
  // client CA cannot be used.
  FksimServer(Simulator& simulator, const ServerSettings& settings);
  ~FksimServer();
  FksimServer(const FksimServer&) = delete;
  FksimServer& operator=(const FksimServer&) = delete;

  // Binds both ports and serves on threads of their own; throws
  // std::runtime_error when a port cannot be bound.
  void Start();
  // Ends scripted delays and both servers; waits for them.
  void Stop();

  int SoapPort() const { return soapPort_; }
  int ControlPort() const { return controlPort_; }

 private:
  Simulator& simulator_;
  const ServerSettings settings_;
  std::unique_ptr<httplib::SSLServer> soap_;
  std::unique_ptr<httplib::Server> control_;
  std::thread soapThread_;
  std::thread controlThread_;
  int soapPort_ = 0;
  int controlPort_ = 0;
};

}  // namespace vardbro::fksim
