#include "command/command_server.h"

#include <microhttpd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <stdexcept>

#include "command/allowed_clients.h"
#include "command/command_workers.h"
#include "command/listening_socket.h"
#include "command/report_throttle.h"
#include "command/request_deadlines.h"
#include "host/config/command_port.h"
#include "util/encoding.h"
#include "util/text.h"

namespace vardbro {

namespace {

using namespace std::chrono_literals;

constexpr const char* kReplyContentType = "text/plain; charset=ISO-8859-1";
// Commands carry their parameters in the path; a body is read and dropped.
constexpr size_t kMaxBody = 64 * 1024;
// Refused clients are logged once an hour each, in a table of this many.
constexpr size_t kRefusalTableSize = 1024;
// How long a stop waits for replies already computed to go out.
constexpr auto kReplyDrain = 5s;

// One request on a connection, from its headers to its reply.
struct Exchange {
  std::string path;  // as received, percent-encoded
  size_t bodyBytes = 0;
  bool handedOver = false;
  unsigned status = MHD_HTTP_OK;
  std::string reply;  // ISO-8859-1
};

// "%XX" becomes its byte, including %00, which a C string would lose; a
// "%" not followed by two hexadecimal digits stays as it is.
std::string PercentDecode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto high = text[i] == '%' && i + 2 < text.size() ? HexDigitValue(text[i + 1]) : std::nullopt;
    const auto low = high ? HexDigitValue(text[i + 2]) : std::nullopt;
    if (low) {
      decoded += static_cast<char>(*high * 16 + *low);
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// The library decodes the path into a C string; it is decoded here instead
// (PercentDecode), so the library is told to leave it as it came.
size_t KeepEscapes(void*, MHD_Connection*, char* text) { return std::strlen(text); }

std::string ClientText(const sockaddr* address) {
  const std::optional<IpNetwork> client = AddressOf(address);
  return client ? client->ToString() : "an unknown address";
}

struct HeaderScan {
  size_t fields = 0;
  bool fromBrowser = false;
};

MHD_Result ScanHeader(void* context, MHD_ValueKind, const char* name, const char*) {
  auto* scan = static_cast<HeaderScan*>(context);
  ++scan->fields;
  const std::string_view key(name != nullptr ? name : "");
  if (IEquals(key, "Origin") || (key.size() >= 10 && IEquals(key.substr(0, 10), "Sec-Fetch-"))) {
    scan->fromBrowser = true;
  }
  return MHD_YES;
}

MHD_Result Queue(MHD_Connection* connection, unsigned status, const std::string& body) {
  MHD_Response* response =
      MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
  if (response == nullptr) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, kReplyContentType);
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  if (status == MHD_HTTP_METHOD_NOT_ALLOWED)
    MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD, POST");
  const MHD_Result queued = MHD_queue_response(connection, status, response);
  MHD_destroy_response(response);
  return queued;
}

}  // namespace

struct CommandServer::Running {
  Running(CommandHost& serviceModule, const CommandDispatcher& commandDispatcher, const CommandPortSettings& settings,
          AllowedClients allowedClients)
      : module(serviceModule),
        dispatcher(commandDispatcher),
        allowed(std::move(allowedClients)),
        deadlines(std::chrono::seconds(settings.requestDeadlineSeconds)) {}

  static MHD_Result AcceptPolicy(void* self, const sockaddr* address, socklen_t);
  static MHD_Result Answer(void* self, MHD_Connection* connection, const char* url, const char* method,
                           const char* version, const char* uploadData, size_t* uploadSize, void** context);
  static void Completed(void* self, MHD_Connection* connection, void** context, MHD_RequestTerminationCode);
  static void NotifyConnection(void* self, MHD_Connection* connection, void** socketContext,
                               MHD_ConnectionNotificationCode code);

  MHD_Result Begin(MHD_Connection* connection, const char* url, const char* method, void** context);
  void HandOver(MHD_Connection* connection, Exchange* exchange);
  void Refused(const std::string& what, const std::string& client);
  // Stops accepting, lets the commands already in finish and their replies go
  // out, then closes every connection.
  void Close();

  CommandHost& module;
  const CommandDispatcher& dispatcher;
  const AllowedClients allowed;
  ReportThrottle refusals{kRefusalTableSize, 1h};
  RequestDeadlines deadlines;
  CommandWorkers workers{kMaxConnections};
  MHD_Daemon* daemon = nullptr;
  int listening = -1;

  std::mutex replyMutex;
  std::condition_variable repliesSent;
  size_t unsentReplies = 0;
};

MHD_Result CommandServer::Running::AcceptPolicy(void* self, const sockaddr* address, socklen_t) {
  auto* running = static_cast<Running*>(self);
  if (running->allowed.Allows(address)) return MHD_YES;
  running->Refused("a connection, since \\Port AllowedClients does not name it", ClientText(address));
  return MHD_NO;
}

void CommandServer::Running::Refused(const std::string& what, const std::string& client) {
  if (!refusals.Admit(what + client)) return;
  module.Reporting().LogError(
      "Command port: refused " + what + ", from " + client + " (logged once an hour for each address)", "GeneralError_",
      0);
}

MHD_Result CommandServer::Running::Answer(void* self, MHD_Connection* connection, const char* url, const char* method,
                                          const char*, const char*, size_t* uploadSize, void** context) {
  auto* running = static_cast<Running*>(self);
  if (*context == nullptr) return running->Begin(connection, url, method, context);
  auto* exchange = static_cast<Exchange*>(*context);
  if (*uploadSize != 0) {
    exchange->bodyBytes += *uploadSize;
    *uploadSize = 0;
    if (exchange->bodyBytes > kMaxBody)
      return Queue(connection, MHD_HTTP_CONTENT_TOO_LARGE, "Request body too large\n");
    return MHD_YES;
  }
  if (!exchange->handedOver) {
    running->HandOver(connection, exchange);
    return MHD_YES;
  }
  return Queue(connection, exchange->status, exchange->reply);  // resumed with the reply
}

MHD_Result CommandServer::Running::Begin(MHD_Connection* connection, const char* url, const char* method,
                                         void** context) {
  if (!IEquals(method, "GET") && !IEquals(method, "POST") && !IEquals(method, "HEAD")) {
    return Queue(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "Method not allowed\n");
  }
  HeaderScan scan;
  MHD_get_connection_values(connection, MHD_HEADER_KIND, ScanHeader, &scan);
  if (scan.fromBrowser) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    Refused("a request from a web browser (Origin or Sec-Fetch-* header)",
            ClientText(info != nullptr ? info->client_addr : nullptr));
    return Queue(connection, MHD_HTTP_FORBIDDEN, "Requests from a web browser are not accepted\n");
  }
  if (scan.fields > kMaxHeaderFields) {
    return Queue(connection, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE, "Too many header fields\n");
  }
  if (std::strlen(url) > kMaxPath) return Queue(connection, MHD_HTTP_URI_TOO_LONG, "Request path too long\n");
  const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
  if (length != nullptr && ParseInteger(length).value_or(0) > static_cast<int32_t>(kMaxBody)) {
    return Queue(connection, MHD_HTTP_CONTENT_TOO_LARGE, "Request body too large\n");
  }
  auto* exchange = new Exchange;
  exchange->path = url;
  *context = exchange;
  return MHD_YES;
}

// The connection rests while the command waits for and runs on a worker; the
// worker wakes it with the reply. The worker touches nothing of the exchange
// after the wake-up: from then on the library may complete and free it.
void CommandServer::Running::HandOver(MHD_Connection* connection, Exchange* exchange) {
  exchange->handedOver = true;
  deadlines.HandedOver(connection);
  {
    std::lock_guard lock(replyMutex);
    ++unsentReplies;
  }
  MHD_suspend_connection(connection);
  const bool posted = workers.Post([this, connection, exchange] {
    try {
      const std::string document = ExternalTextToUtf8(PercentDecode(exchange->path));
      exchange->reply = Utf8ToLatin1(dispatcher.HTTPServerNorvidaFKCommandGet(document));
    } catch (const std::exception& error) {
      exchange->status = MHD_HTTP_INTERNAL_SERVER_ERROR;
      exchange->reply = Utf8ToLatin1(std::string("ERROR: Unknown error: ") + error.what());
    }
    MHD_resume_connection(connection);
  });
  if (!posted) {
    exchange->status = MHD_HTTP_SERVICE_UNAVAILABLE;
    exchange->reply = "The command server is stopping\n";
    MHD_resume_connection(connection);
  }
}

void CommandServer::Running::Completed(void* self, MHD_Connection* connection, void** context,
                                       MHD_RequestTerminationCode) {
  auto* running = static_cast<Running*>(self);
  running->deadlines.RequestEnded(connection);
  auto* exchange = static_cast<Exchange*>(*context);
  *context = nullptr;
  if (exchange == nullptr) return;
  if (exchange->handedOver) {
    std::lock_guard lock(running->replyMutex);
    --running->unsentReplies;
    running->repliesSent.notify_all();
  }
  delete exchange;
}

void CommandServer::Running::NotifyConnection(void* self, MHD_Connection* connection, void**,
                                              MHD_ConnectionNotificationCode code) {
  auto* running = static_cast<Running*>(self);
  if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
    running->deadlines.Closed(connection);
    return;
  }
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  if (info != nullptr) running->deadlines.Opened(connection, info->connect_fd);
}

void CommandServer::Running::Close() {
  const MHD_socket quiesced = MHD_quiesce_daemon(daemon);
  workers.Shutdown();
  {
    std::unique_lock lock(replyMutex);
    repliesSent.wait_for(lock, kReplyDrain, [this] { return unsentReplies == 0; });
  }
  MHD_stop_daemon(daemon);  // closes the listening socket itself unless quiesced
  daemon = nullptr;
  if (quiesced != MHD_INVALID_SOCKET) ::close(quiesced);
}

CommandServer::CommandServer(CommandHost& module, const CommandDispatcher& dispatcher)
    : module_(module), dispatcher_(dispatcher) {}

CommandServer::~CommandServer() {
  std::lock_guard lock(switching_);
  Close();
}

void CommandServer::Close() {
  if (!running_) return;
  running_->Close();
  running_.reset();
  listening_ = false;
}

void CommandServer::StartHttpServer() {
  std::lock_guard lock(switching_);
  try {
    if (running_) throw std::runtime_error("the server is already listening on port " + std::to_string(port_));
    const CommandPortSettings settings = ReadCommandPortSettings();
    if (settings.port < 1 || settings.port > 65535) {
      throw std::runtime_error("port " + std::to_string(settings.port) + " is no TCP port");
    }
    for (const std::string& error : settings.errors) {
      module_.Reporting().LogError("Command port: " + error, "GeneralError_", 0);
    }
    AllowedClients allowed = AllowedClients::Parse(settings.allowedClients);
    if (!allowed.error.empty()) {
      module_.Reporting().LogError("Command port: \\Port AllowedClients \"" + settings.allowedClients +
                                       "\" is unusable: " + allowed.error +
                                       "; only this computer may send commands until it is corrected",
                                   "GeneralError_", 0);
    }

    auto running = std::make_unique<Running>(module_, dispatcher_, settings, std::move(allowed));
    running->listening = OpenListeningSocket(settings.bindAddress, settings.port, kListenBacklog);
    running->daemon =
        MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_AUTO | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ITC, 0,
                         &Running::AcceptPolicy, running.get(), &Running::Answer, running.get(),  //
                         MHD_OPTION_LISTEN_SOCKET, running->listening,                            //
                         MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(kMaxOpenConnections),
                         MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<unsigned>(settings.maxConnectionsPerClient),
                         MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory,  //
                         MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(settings.requestDeadlineSeconds),
                         MHD_OPTION_NOTIFY_CONNECTION, &Running::NotifyConnection, running.get(),  //
                         MHD_OPTION_NOTIFY_COMPLETED, &Running::Completed, running.get(),          //
                         MHD_OPTION_UNESCAPE_CALLBACK, &KeepEscapes, nullptr,                      //
                         MHD_OPTION_END);
    if (running->daemon == nullptr) {
      ::close(running->listening);
      throw std::runtime_error("the HTTP library cannot serve port " + std::to_string(settings.port));
    }
    port_ = settings.port;
    running_ = std::move(running);
    listening_ = true;
    module_.Reporting().EventLog().LogInfo("HTTPServer started on port " + std::to_string(settings.port), 1);
  } catch (const std::exception& error) {
    module_.Reporting().LogError(std::string("Error Can not start HTTPServer; ") + error.what(), "GeneralError_", 0);
  }
}

void CommandServer::StopHttpServer() {
  std::lock_guard lock(switching_);
  try {
    Close();
    module_.Reporting().EventLog().LogInfo("HTTPServer stopped!", 1);
  } catch (const std::exception& error) {
    module_.Reporting().LogError(std::string("Error Can not stop HTTPServer; ") + error.what(), "GeneralError_", 0);
  }
}

}  // namespace vardbro
