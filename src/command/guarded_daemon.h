#pragma once

#include <microhttpd.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "command/allowed_clients.h"
#include "command/report_throttle.h"
#include "command/request_deadlines.h"
#include "host/config/command_port.h"
#include "host/logging/event_reporting.h"

namespace vardbro {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// What one of the program's HTTP ports lets in, besides its clients.
struct HttpPortPolicy {
  std::string name;                  // opens every log line: "Command port", "Status page"
  std::string bindSetting;           // the setting of its address, for errors: "\\Port BindAddress"
  std::string clientsMay;            // what \Port AllowedClients grants: "send commands"
  std::vector<std::string> methods;  // the methods served; any other is answered 405
  bool refuseBrowsers = false;       // a request with an Origin or Sec-Fetch-* header gets 403
  size_t maxOpenConnections = 256;
  // On every refusal the guard answers itself, the content type first.
  HttpHeaders refusalHeaders;
};

// The guards every HTTP port of the program shares, around a libmicrohttpd
// daemon on a socket of our own (OpenListeningSocket), set by \Port
// (CommandPortSettings): only the clients of AllowedClients get in, others
// are closed at accept, before a byte is read, and logged once per address
// per hour under "GeneralError_"; at most MaxConnectionsPerClient
// connections from one address and `maxOpenConnections` in all, the request (line and headers) within
// kConnectionMemory bytes and kMaxHeaderFields fields, a request path of at
// most kMaxPath bytes, and the whole request within RequestDeadlineSeconds
// of accept. The port's own handler sees only requests that passed; the path
// reaches it as it came, percent-encoded.
class GuardedDaemon {
 public:
  static constexpr size_t kConnectionMemory = 32 * 1024;
  static constexpr size_t kMaxHeaderFields = 64;
  static constexpr size_t kMaxPath = 8 * 1024;
  static constexpr int kListenBacklog = 128;

  // The port's own handler, called as libmicrohttpd calls an access handler.
  struct Handler {
    virtual ~Handler() = default;
    virtual MHD_Result Answer(MHD_Connection* connection, const char* url, const char* method, const char* uploadData,
                              size_t* uploadSize, void** context) = 0;
    // The request ended (its reply sent, or the connection lost).
    virtual void Completed(MHD_Connection*, void** /*context*/) {}
  };

  // An AllowedClients value that does not parse is reported: only this
  // computer then gets in.
  GuardedDaemon(EventReporting& reporting, HttpPortPolicy policy, const CommandPortSettings& settings);
  ~GuardedDaemon();  // stops the daemon when it still runs
  GuardedDaemon(const GuardedDaemon&) = delete;
  GuardedDaemon& operator=(const GuardedDaemon&) = delete;

  // Opens the port and starts the library with `flags` (its threading mode).
  // Throws std::runtime_error saying why the port cannot be served.
  void Start(const std::string& bindAddress, int port, unsigned flags, Handler& handler);
  // Stops accepting; connections already in go on until Stop.
  void Quiesce();
  // Closes every connection and the port.
  void Stop();

  // Logs a refusal of `what` from `client`, once an hour for each.
  void Refused(const std::string& what, const std::string& client);
  // A request handed to work of its own: from here its own time runs.
  void HandedOver(MHD_Connection* connection) { deadlines_.HandedOver(connection); }

  // A reply with the body copied; false when it cannot be queued.
  static MHD_Result Queue(MHD_Connection* connection, unsigned status, const std::string& body,
                          const HttpHeaders& headers);

 private:
  static MHD_Result AcceptPolicy(void* self, const sockaddr* address, socklen_t);
  static MHD_Result Answer(void* self, MHD_Connection* connection, const char* url, const char* method,
                           const char* version, const char* uploadData, size_t* uploadSize, void** context);
  static void Completed(void* self, MHD_Connection* connection, void** context, MHD_RequestTerminationCode);
  static void NotifyConnection(void* self, MHD_Connection* connection, void** socketContext,
                               MHD_ConnectionNotificationCode code);
  // A new request that breaks a rule of the port gets its refusal here.
  MHD_Result Refuse(MHD_Connection* connection, unsigned status, const std::string& body);
  std::optional<MHD_Result> Screen(MHD_Connection* connection, const char* url, const char* method);

  EventReporting& reporting_;
  const HttpPortPolicy policy_;
  const int maxConnectionsPerClient_;
  const int requestDeadlineSeconds_;
  const AllowedClients allowed_;
  ReportThrottle refusals_;
  RequestDeadlines deadlines_;
  Handler* handler_ = nullptr;
  MHD_Daemon* daemon_ = nullptr;
  MHD_socket quiesced_ = MHD_INVALID_SOCKET;
};

// The text of a client's address for the log.
std::string ClientText(const sockaddr* address);

}  // namespace vardbro
