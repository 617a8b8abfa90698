/*
 * Wraps a libmicrohttpd daemon with screening around a caller's Handler. AcceptPolicy refuses
 * addresses that AllowedClients does not allow before any request is read. Answer screens the
 * method, browser headers, header count and path length on the first call for a request, then
 * hands every call to the handler. Connection and completion notices keep the deadline tracker in
 * step. Start must run once before serving, and Quiesce hands the listening socket to this object
 * so that Stop closes it.
 */
#include "command/guarded_daemon.h"

#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "command/listening_socket.h"
#include "util/text.h"

namespace vardbro {

namespace {

using namespace std::chrono_literals;

// Refused clients are logged once an hour each, in a table of this many.
constexpr size_t kRefusalTableSize = 1024;

// The library decodes the path into a C string; the ports decode it
// themselves where they need to, so the library is told to leave it as it
// came.
size_t KeepEscapes(void*, MHD_Connection*, char* text) { return std::strlen(text); }

// Counts every header field and notes whether any marks a browser request. It is filled by
// ScanHeader through MHD_get_connection_values.
struct HeaderScan {
  size_t fields = 0;
  bool fromBrowser = false;
};

// Called once per header. Returning MHD_YES keeps the iteration going, and a null name is treated
// as empty. The check on ten characters covers exactly the case-insensitive "Sec-Fetch-" prefix.
MHD_Result ScanHeader(void* context, MHD_ValueKind, const char* name, const char*) {
  auto* scan = static_cast<HeaderScan*>(context);
  ++scan->fields;
  const std::string_view key(name != nullptr ? name : "");
  if (IEquals(key, "Origin") || (key.size() >= 10 && IEquals(key.substr(0, 10), "Sec-Fetch-"))) {
    scan->fromBrowser = true;
  }
  return MHD_YES;
}

// Joins {"GET", "HEAD"} into "GET, HEAD" for the Allow header.
std::string MethodList(const std::vector<std::string>& methods) {
  std::string list;
  for (const std::string& method : methods) list += (list.empty() ? "" : ", ") + method;
  return list;
}

}  // namespace

std::string ClientText(const sockaddr* address) {
  const std::optional<IpNetwork> client = AddressOf(address);
  return client ? client->ToString() : "an unknown address";
}

// An unusable AllowedClients list is logged here instead of thrown, so the port still starts, and
// the message states what clients may then do. Refusals are tracked in a table of
// kRefusalTableSize entries over one hour.
GuardedDaemon::GuardedDaemon(EventReporting& reporting, HttpPortPolicy policy, const CommandPortSettings& settings)
    : reporting_(reporting),
      policy_(std::move(policy)),
      maxConnectionsPerClient_(settings.maxConnectionsPerClient),
      requestDeadlineSeconds_(settings.requestDeadlineSeconds),
      allowed_(AllowedClients::Parse(settings.allowedClients)),
      refusals_(kRefusalTableSize, 1h),
      deadlines_(std::chrono::seconds(requestDeadlineSeconds_)) {
  if (allowed_.error.empty()) return;
  reporting_.LogError(policy_.name + ": \\Port AllowedClients \"" + settings.allowedClients + "\" is unusable: " +
                          allowed_.error + "; only this computer may " + policy_.clientsMay + " until it is corrected",
                      "GeneralError_", 0);
}

GuardedDaemon::~GuardedDaemon() { Stop(); }

// The handler is stored before the daemon starts, because callbacks can fire as soon as it runs. A
// second Start throws instead of replacing a running daemon.
void GuardedDaemon::Start(const std::string& bindAddress, int port, unsigned flags, Handler& handler) {
  if (daemon_ != nullptr) throw std::logic_error(policy_.name + " is already served");
  handler_ = &handler;
  const int listening = OpenListeningSocket(bindAddress, port, kListenBacklog, policy_.bindSetting);
  // Each callback gets this object as its context. The per-client connection limit and the
  // connection timeout come from the port settings.
  daemon_ = MHD_start_daemon(flags, 0, &AcceptPolicy, this, &Answer, this,  //
                             MHD_OPTION_LISTEN_SOCKET, listening,           //
                             MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(policy_.maxOpenConnections),
                             MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<unsigned>(maxConnectionsPerClient_),
                             MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory,  //
                             MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(requestDeadlineSeconds_),
                             MHD_OPTION_NOTIFY_CONNECTION, &NotifyConnection, this,  //
                             MHD_OPTION_NOTIFY_COMPLETED, &Completed, this,          //
                             MHD_OPTION_UNESCAPE_CALLBACK, &KeepEscapes, nullptr,    //
                             MHD_OPTION_END);
  // If the library refused to start, the socket opened above is still ours and is closed here.
  if (daemon_ == nullptr) {
    ::close(listening);
    throw std::runtime_error("the HTTP library cannot serve port " + std::to_string(port));
  }
}

void GuardedDaemon::Quiesce() {
  // Quiesces at most once. The returned listening socket is then owned here, and no new
  // connections are accepted.
  if (daemon_ != nullptr && quiesced_ == MHD_INVALID_SOCKET) quiesced_ = MHD_quiesce_daemon(daemon_);
}

// Returns at once when nothing is served, so the destructor's call after an explicit Stop does
// nothing.
void GuardedDaemon::Stop() {
  if (daemon_ == nullptr) return;
  MHD_stop_daemon(daemon_);  // closes the listening socket itself unless quiesced
  daemon_ = nullptr;
  if (quiesced_ != MHD_INVALID_SOCKET) ::close(quiesced_);
  quiesced_ = MHD_INVALID_SOCKET;
}

void GuardedDaemon::Refused(const std::string& what, const std::string& client) {
  // The key joins the reason with the client text, so different refusals from one address are
  // limited separately.
  if (!refusals_.Admit(what + client)) return;
  reporting_.LogError(
      policy_.name + ": refused " + what + ", from " + client + " (logged once an hour for each address)",
      "GeneralError_", 0);
}

MHD_Result GuardedDaemon::Queue(MHD_Connection* connection, unsigned status, const std::string& body,
                                const HttpHeaders& headers) {
  // The library leaves the body out of a reply to HEAD itself.
  MHD_Response* response =
      MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
  if (response == nullptr) return MHD_NO;
  for (const auto& [name, value] : headers) MHD_add_response_header(response, name.c_str(), value.c_str());
  const MHD_Result queued = MHD_queue_response(connection, status, response);
  MHD_destroy_response(response);
  return queued;
}

// Runs at accept time. MHD_NO makes the library drop the connection before any request is read.
MHD_Result GuardedDaemon::AcceptPolicy(void* self, const sockaddr* address, socklen_t) {
  auto* daemon = static_cast<GuardedDaemon*>(self);
  if (daemon->allowed_.Allows(address)) return MHD_YES;
  daemon->Refused("a connection, since \\Port AllowedClients does not name it", ClientText(address));
  return MHD_NO;
}

MHD_Result GuardedDaemon::Refuse(MHD_Connection* connection, unsigned status, const std::string& body) {
  HttpHeaders headers = policy_.refusalHeaders;
  // A 405 reply lists the served methods in an Allow header.
  if (status == MHD_HTTP_METHOD_NOT_ALLOWED) headers.emplace_back(MHD_HTTP_HEADER_ALLOW, MethodList(policy_.methods));
  return Queue(connection, status, body, headers);
}

// Checks run in this order: method, browser headers, header count, path length. The first that
// fails answers the request, and nullopt lets it through.
std::optional<MHD_Result> GuardedDaemon::Screen(MHD_Connection* connection, const char* url, const char* method) {
  bool served = false;
  for (const std::string& allowed : policy_.methods) served = served || IEquals(method, allowed);
  if (!served) return Refuse(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "Method not allowed\n");
  HeaderScan scan;
  MHD_get_connection_values(connection, MHD_HEADER_KIND, ScanHeader, &scan);
  if (policy_.refuseBrowsers && scan.fromBrowser) {
    // The client address is fetched only to name it in the log.
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    Refused("a request from a web browser (Origin or Sec-Fetch-* header)",
            ClientText(info != nullptr ? info->client_addr : nullptr));
    return Refuse(connection, MHD_HTTP_FORBIDDEN, "Requests from a web browser are not accepted\n");
  }
  if (scan.fields > kMaxHeaderFields) {
    return Refuse(connection, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE, "Too many header fields\n");
  }
  if (std::strlen(url) > kMaxPath) return Refuse(connection, MHD_HTTP_URI_TOO_LONG, "Request path too long\n");
  return std::nullopt;
}

MHD_Result GuardedDaemon::Answer(void* self, MHD_Connection* connection, const char* url, const char* method,
                                 const char*, const char* uploadData, size_t* uploadSize, void** context) {
  auto* daemon = static_cast<GuardedDaemon*>(self);
  // The library calls Answer more than once per request, and *context stays null until the handler
  // sets it, so screening runs on the first call.
  if (*context == nullptr) {
    if (const std::optional<MHD_Result> refused = daemon->Screen(connection, url, method)) return *refused;
  }
  return daemon->handler_->Answer(connection, url, method, uploadData, uploadSize, context);
}

void GuardedDaemon::Completed(void* self, MHD_Connection* connection, void** context, MHD_RequestTerminationCode) {
  auto* daemon = static_cast<GuardedDaemon*>(self);
  // The deadline tracker hears that the request ended before the handler cleans up.
  daemon->deadlines_.RequestEnded(connection);
  daemon->handler_->Completed(connection, context);
}

void GuardedDaemon::NotifyConnection(void* self, MHD_Connection* connection, void**,
                                     MHD_ConnectionNotificationCode code) {
  auto* daemon = static_cast<GuardedDaemon*>(self);
  // A closed connection is forgotten. Otherwise the connection is registered with its socket, and
  // without connection info it is not tracked.
  if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
    daemon->deadlines_.Closed(connection);
    return;
  }
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  if (info != nullptr) daemon->deadlines_.Opened(connection, info->connect_fd);
}

}  // namespace vardbro
