#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "command/dispatcher.h"
#include "host/service/norvidafk.h"
#include "host/tray/serving_switch.h"

namespace httplib {
class Server;
}

namespace vardbro {

// The HTTP command server (`HTTPServerNorvidaFK`): plain HTTP/1.1 on all
// local IPv4 addresses, the port read from \Port TcpIPPort each time it
// opens. At most kMaxConnections requests are served at once, each on a
// worker thread of its own; up to kMaxWaiting more connections wait for a
// worker in order of arrival, and beyond those the server accepts nothing
// until a place frees (clients wait in the system's listen backlog of
// kListenBacklog connections). GET,
// POST and HEAD all reach the dispatcher; every reply has status 200 and the
// reply line in ISO-8859-1. A request line longer than 8 KiB is answered
// with 414 without reaching the dispatcher.
class CommandServer final : public ServingSwitch {
 public:
  static constexpr size_t kMaxConnections = 20;
  static constexpr size_t kMaxWaiting = 100;
  static constexpr int kListenBacklog = 128;

  CommandServer(Tnorvidafk& module, const CommandDispatcher& dispatcher);
  ~CommandServer() override;

  // "Vardbro aktiv" ticked and cleared.
  void StartServing() override { StartHttpServer(); }
  void StopServing() override { StopHttpServer(); }

  // A port that cannot be opened is reported; the program runs on without
  // a command server.
  void StartHttpServer();
  void StopHttpServer();

  bool IsListening() const { return listening_; }
  int Port() const { return port_; }

 private:
  Tnorvidafk& module_;
  const CommandDispatcher& dispatcher_;
  std::mutex switching_;
  std::unique_ptr<httplib::Server> server_;
  std::thread listener_;
  std::atomic<bool> listening_{false};
  std::atomic<int> port_{0};
};

}  // namespace vardbro
