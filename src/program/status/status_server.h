#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "host/logging/event_reporting.h"
#include "program/status/status_snapshot.h"

namespace vardbro {

// The status page's own listener, \Status Port (8081; 0 turns it off) on
// \Status BindAddress (the loopback unless set), for the clients of \Port
// AllowedClients and under the command port's other guards (GuardedDaemon),
// but open to web browsers: the page is meant for one. Read-only: GET and
// HEAD of "/" (the page, HTML) and "/metrics" (the Prometheus text format);
// any other method 405, any other path 404. Each request gathers a fresh
// snapshot on its connection's own thread. It opens when the program starts
// and stays open whether "Vardbro aktiv" is ticked or not.
class StatusServer {
 public:
  static constexpr size_t kMaxOpenConnections = 32;

  using Gather = std::function<StatusSnapshot()>;

  StatusServer(EventReporting& reporting, Gather gather);
  ~StatusServer();
  StatusServer(const StatusServer&) = delete;
  StatusServer& operator=(const StatusServer&) = delete;

  // Reads the settings and opens the port. Unusable settings and a port that
  // cannot be opened are reported under "GeneralError_"; the program runs
  // on without the page.
  void Open();
  void Close();

  bool IsListening() const { return listening_; }
  int Port() const { return port_; }

  struct Running;  // the open port and its library daemon

 private:
  EventReporting& reporting_;
  const Gather gather_;
  std::mutex switching_;
  std::unique_ptr<Running> running_;
  std::atomic<bool> listening_{false};
  std::atomic<int> port_{0};
};

}  // namespace vardbro
