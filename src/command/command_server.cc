/*
 * Serves commands over HTTP through libmicrohttpd, wrapped in GuardedDaemon, which applies the
 * port's access policy. The daemon calls Answer several times per request: first to create an
 * Exchange kept in the request's context, then once per body chunk, which is counted and dropped,
 * then with no data. On that last call the connection is suspended and the command is posted to a
 * worker. The worker decodes the path, runs the dispatcher and resumes the connection; the next
 * Answer queues the reply, and Completed frees the Exchange and counts the reply as sent.
 * StartHttpServer and StopHttpServer build and tear down one Running under the switching_ mutex.
 */
#include "command/command_server.h"

#include <microhttpd.h>

#include <condition_variable>
#include <stdexcept>

#include "command/command_workers.h"
#include "command/guarded_daemon.h"
#include "host/config/command_port.h"
#include "util/encoding.h"
#include "util/text.h"

namespace vardbro {

namespace {

using namespace std::chrono_literals;

// Replies are converted to Latin-1 before they are sent, so the header names that charset.
constexpr const char* kReplyContentType = "text/plain; charset=ISO-8859-1";
// Commands carry their parameters in the path; a body is read and dropped.
constexpr size_t kMaxBody = 64 * 1024;
// How long a stop waits for replies already computed to go out.
constexpr auto kReplyDrain = 5s;

const HttpHeaders& ReplyHeaders() {
  static const HttpHeaders kHeaders = {{MHD_HTTP_HEADER_CONTENT_TYPE, kReplyContentType},
                                       {"X-Content-Type-Options", "nosniff"}};
  return kHeaders;
}

// Every reply, error or not, carries the same two headers.
MHD_Result Queue(MHD_Connection* connection, unsigned status, const std::string& body) {
  return GuardedDaemon::Queue(connection, status, body, ReplyHeaders());
}

// One request on a connection, from its headers to its reply.
struct Exchange {
  std::string path;  // as received, percent-encoded
  // Counted only to enforce kMaxBody; the bytes themselves are not kept.
  size_t bodyBytes = 0;
  // Tells apart the first call with no upload data, which hands the command over, and the later
  // call made after the worker resumed the connection.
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
    // The check needs two more characters inside the text: "a%2Fb" gives "a/b", while a trailing
    // "%4" or a "%G1" is copied unchanged.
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

// The policy that GuardedDaemon applies to this port: the accepted methods, browser refusal, the
// open-connection limit, and the headers sent with a refusal.
HttpPortPolicy CommandPortPolicy() {
  return {.name = "Command port",
          .bindSetting = "\\Port BindAddress",
          .clientsMay = "send commands",
          .methods = {"GET", "HEAD", "POST"},
          .refuseBrowsers = true,
          .maxOpenConnections = CommandServer::kMaxOpenConnections,
          .refusalHeaders = ReplyHeaders()};
}

}  // namespace

struct CommandServer::Running final : GuardedDaemon::Handler {
  Running(CommandHost& serviceModule, const CommandDispatcher& commandDispatcher, const CommandPortSettings& settings)
      : dispatcher(commandDispatcher), guard(serviceModule.Reporting(), CommandPortPolicy(), settings) {}

  MHD_Result Answer(MHD_Connection* connection, const char* url, const char* method, const char* uploadData,
                    size_t* uploadSize, void** context) override;
  void Completed(MHD_Connection* connection, void** context) override;

  MHD_Result Begin(MHD_Connection* connection, const char* url, void** context);
  void HandOver(MHD_Connection* connection, Exchange* exchange);
  // Stops accepting, lets the commands already in finish and their replies go
  // out, then closes every connection.
  void Close();

  const CommandDispatcher& dispatcher;
  CommandWorkers workers{kMaxConnections};
  std::mutex replyMutex;
  std::condition_variable repliesSent;
  // Counts handed-over exchanges that the daemon has not yet completed. Guarded by replyMutex and
  // waited on by Close.
  size_t unsentReplies = 0;
  // Last: stopped before the workers and the reply count go.
  GuardedDaemon guard;
};

MHD_Result CommandServer::Running::Answer(MHD_Connection* connection, const char* url, const char*, const char*,
                                          size_t* uploadSize, void** context) {
  // A null context means this is the first call for the request.
  if (*context == nullptr) return Begin(connection, url, context);
  auto* exchange = static_cast<Exchange*>(*context);
  if (*uploadSize != 0) {
    exchange->bodyBytes += *uploadSize;
    *uploadSize = 0;
    // The total over all chunks is checked, so a body without a usable Content-Length is still
    // capped at 64 KiB.
    if (exchange->bodyBytes > kMaxBody)
      return Queue(connection, MHD_HTTP_CONTENT_TOO_LARGE, "Request body too large\n");
    return MHD_YES;
  }
  if (!exchange->handedOver) {
    HandOver(connection, exchange);
    return MHD_YES;
  }
  // Reached only after the resume, with status and reply already set by the worker or by HandOver.
  return Queue(connection, exchange->status, exchange->reply);  // resumed with the reply
}

MHD_Result CommandServer::Running::Begin(MHD_Connection* connection, const char* url, void** context) {
  const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
  // An unparsable Content-Length counts as 0 here and is left to the per-chunk count. A length of
  // 70000 exceeds 65536 and is refused before any Exchange exists, so Completed then finds a null
  // context.
  if (length != nullptr && ParseInteger(length).value_or(0) > static_cast<int32_t>(kMaxBody)) {
    return Queue(connection, MHD_HTTP_CONTENT_TOO_LARGE, "Request body too large\n");
  }
  // Held in the daemon's request context from here until Completed deletes it.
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
  guard.HandedOver(connection);
  {
    std::lock_guard lock(replyMutex);
    // Counted before the suspend, so Close cannot see zero while this reply is still due.
    ++unsentReplies;
  }
  // Suspended before posting, so a fast worker cannot resume a connection that is not yet
  // suspended.
  MHD_suspend_connection(connection);
  const bool posted = workers.Post([this, connection, exchange] {
    try {
      // The percent-decoded path is the command document; its bytes are converted to UTF-8 for the
      // dispatcher.
      const std::string document = ExternalTextToUtf8(PercentDecode(exchange->path));
      exchange->reply = Utf8ToLatin1(dispatcher.HTTPServerNorvidaFKCommandGet(document));
    } catch (const std::exception& error) {
      exchange->status = MHD_HTTP_INTERNAL_SERVER_ERROR;
      exchange->reply = Utf8ToLatin1(std::string("ERROR: Unknown error: ") + error.what());
    }
    // Last step: after this the daemon may complete and free the exchange.
    MHD_resume_connection(connection);
  });
  // When the task cannot be posted, the connection is resumed at once with a 503, so it is not
  // left suspended.
  if (!posted) {
    exchange->status = MHD_HTTP_SERVICE_UNAVAILABLE;
    exchange->reply = "The command server is stopping\n";
    MHD_resume_connection(connection);
  }
}

void CommandServer::Running::Completed(MHD_Connection*, void** context) {
  auto* exchange = static_cast<Exchange*>(*context);
  *context = nullptr;
  // Null when Begin refused the request before creating an exchange.
  if (exchange == nullptr) return;
  // Only handed-over exchanges were counted, so only they are uncounted here. The notify lets
  // Close's wait re-check the count.
  if (exchange->handedOver) {
    std::lock_guard lock(replyMutex);
    --unsentReplies;
    repliesSent.notify_all();
  }
  delete exchange;
}

void CommandServer::Running::Close() {
  // The order matters: no new connections, then the workers finish the queued commands, then the
  // replies get up to five seconds to go out, then the daemon stops and closes whatever is left.
  guard.Quiesce();
  workers.Shutdown();
  {
    std::unique_lock lock(replyMutex);
    // Gives up after kReplyDrain even if replies remain; Stop then closes those connections.
    repliesSent.wait_for(lock, kReplyDrain, [this] { return unsentReplies == 0; });
  }
  guard.Stop();
}

CommandServer::CommandServer(CommandHost& module, const CommandDispatcher& dispatcher)
    : module_(module), dispatcher_(dispatcher) {}

CommandServer::~CommandServer() {
  // Takes the same lock as StartHttpServer and StopHttpServer, so destruction cannot overlap a
  // switch.
  std::lock_guard lock(switching_);
  Close();
}

// Called only with switching_ held, and does nothing when no server is running. Resetting running_
// destroys the Running after its daemon has stopped.
void CommandServer::Close() {
  if (!running_) return;
  running_->Close();
  running_.reset();
  listening_ = false;
}

void CommandServer::StartHttpServer() {
  std::lock_guard lock(switching_);
  try {
    // Thrown errors are caught below and logged, so a second start only reports and leaves the
    // running server as it is.
    if (running_) throw std::runtime_error("the server is already listening on port " + std::to_string(port_));
    const CommandPortSettings settings = ReadCommandPortSettings();
    if (settings.port < 1 || settings.port > 65535) {
      throw std::runtime_error("port " + std::to_string(settings.port) + " is no TCP port");
    }
    // Setting problems are logged one by one, and the start goes on.
    for (const std::string& error : settings.errors) {
      module_.Reporting().LogError("Command port: " + error, "GeneralError_", 0);
    }
    // If guard.Start throws, this unique_ptr frees the Running and running_ stays empty.
    auto running = std::make_unique<Running>(module_, dispatcher_, settings);
    // Suspend and resume are enabled because HandOver relies on them.
    running->guard.Start(settings.bindAddress, settings.port,
                         MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_AUTO | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ITC,
                         *running);
    // The port and the state change only after the daemon started.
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
    // Logs the stop even when no server was running, since Close then returns at once.
    Close();
    module_.Reporting().EventLog().LogInfo("HTTPServer stopped!", 1);
  } catch (const std::exception& error) {
    module_.Reporting().LogError(std::string("Error Can not stop HTTPServer; ") + error.what(), "GeneralError_", 0);
  }
}

}  // namespace vardbro
