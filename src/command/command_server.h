#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "command/command_host.h"
#include "command/dispatcher.h"
#include "host/serving_switch.h"

namespace vardbro {

// The HTTP command server (`HTTPServerNorvidaFK`): plain HTTP/1.1, the port
// read from \Port TcpIPPort each time it opens, on every interface or on
// \Port BindAddress. Only the clients of \Port AllowedClients get in (by
// default this computer and the networks of its interfaces); others are
// closed at accept, before a byte is read, and logged once per address per
// hour. A request with an Origin or Sec-Fetch-* header comes from a web
// browser (a page in the clinic's browser, or DNS rebinding) and is refused
// with 403.
//
// At most kMaxConnections commands run at once, each on a worker thread;
// more wait in order of arrival. Requests are read by the library's own
// thread and reach a worker only when complete, so slow clients hold no
// worker. Against one misbehaving client, the guards of every port
// (GuardedDaemon): at most MaxConnectionsPerClient connections from one
// address and kMaxOpenConnections in all, bounded request headers, the whole
// request within RequestDeadlineSeconds of accept. A bad request's memory
// goes with its connection.
//
// GET, POST and HEAD reach the dispatcher, with the request path
// percent-decoded (the query after "?" is not used); their replies have
// status 200 and the reply line in ISO-8859-1 as text/plain. A request path
// over 8 KiB is answered with 414 without reaching the dispatcher.
class CommandServer final : public ServingSwitch {
 public:
  static constexpr size_t kMaxConnections = 20;
  static constexpr size_t kMaxOpenConnections = 256;

  CommandServer(CommandHost& module, const CommandDispatcher& dispatcher);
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

  struct Running;  // the open port, its library daemon and workers

 private:
  void Close();

  CommandHost& module_;
  const CommandDispatcher& dispatcher_;
  std::mutex switching_;
  std::unique_ptr<Running> running_;
  std::atomic<bool> listening_{false};
  std::atomic<int> port_{0};
};

}  // namespace vardbro
