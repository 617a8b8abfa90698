#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace vardbro::testing {

// A database server that has stopped answering: it accepts TCP connections
// on 127.0.0.1 and keeps them open, but never sends a byte. Close ends every
// connection (a client still logging in then sees the server go away).
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  int Port() const { return port_; }
  // How many connections it has accepted so far.
  int Accepted() const { return accepted_; }
  // An ODBC string for the FreeTDS driver that reaches it; `extra` is added
  // at the end ("TDS_Version=5.0;").
  std::string FreeTdsConnectionString(const std::string& extra = "") const;
  void Close();

 private:
  int listener_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  std::atomic<int> accepted_ = 0;
  std::thread acceptor_;
};

}  // namespace vardbro::testing
