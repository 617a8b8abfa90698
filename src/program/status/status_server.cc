/*
 * Serves the status page and the metrics text over HTTP on a port of its own, using GuardedDaemon
 * for the listener, client checks and method refusals. Open reads the status-port settings, builds
 * a Running that holds the daemon, and starts it with one thread per connection. Each request then
 * reaches Running::Answer, which gathers a fresh snapshot and renders it. Close stops the daemon
 * before freeing it. A mutex serialises Open and Close, while IsListening and Port read atomics
 * without taking it.
 */
#include "program/status/status_server.h"

#include <stdexcept>

#include "command/guarded_daemon.h"
#include "host/config/command_port.h"
#include "host/config/status_port.h"
#include "program/status/status_metrics.h"
#include "program/status/status_page.h"

namespace vardbro {

namespace {

constexpr const char* kPortName = "Status page";

// Every reply: nothing kept by a cache, nothing sniffed, no referrer sent on.
HttpHeaders CommonHeaders(const char* contentType) {
  return {{MHD_HTTP_HEADER_CONTENT_TYPE, contentType},
          {"X-Content-Type-Options", "nosniff"},
          {"Referrer-Policy", "no-referrer"},
          {MHD_HTTP_HEADER_CACHE_CONTROL, "no-store"}};
}

const HttpHeaders& TextHeaders() {
  // Built once on first use; the static local's initialisation is thread-safe, so connection
  // threads may call this at the same time.
  static const HttpHeaders kHeaders = [] {
    HttpHeaders text = CommonHeaders("text/plain; charset=utf-8");
    // Plain-text replies need no style, so their policy allows nothing to load.
    text.emplace_back("Content-Security-Policy", "default-src 'none'; frame-ancestors 'none'");
    return text;
  }();
  return kHeaders;
}

const HttpHeaders& PageHeaders() {
  static const HttpHeaders kHeaders = [] {
    HttpHeaders page = CommonHeaders("text/html; charset=utf-8");
    // The HTML page's policy admits exactly its own inline style by hash, so these headers must go
    // with RenderStatusPage's output.
    page.emplace_back("Content-Security-Policy", StatusPageSecurityPolicy());
    return page;
  }();
  return kHeaders;
}

const HttpHeaders& MetricsHeaders() {
  static const HttpHeaders kHeaders = CommonHeaders("text/plain; version=0.0.4; charset=utf-8");
  return kHeaders;
}

// Only GET and HEAD are admitted; refusals such as 405 carry the plain-text headers. Unlike the
// command port's policy, browsers are not refused.
HttpPortPolicy StatusPortPolicy() {
  return {.name = kPortName,
          .bindSetting = "\\Status BindAddress",
          .clientsMay = "read the status page",
          .methods = {"GET", "HEAD"},
          .refuseBrowsers = false,
          .maxOpenConnections = StatusServer::kMaxOpenConnections,
          .refusalHeaders = TextHeaders()};
}

}  // namespace

struct StatusServer::Running final : GuardedDaemon::Handler {
  Running(EventReporting& serverReporting, const Gather& gatherSnapshot, const CommandPortSettings& settings)
      : reporting(serverReporting), gather(gatherSnapshot), guard(serverReporting, StatusPortPolicy(), settings) {}

  // Each connection has a thread of its own, so a page that waits for a
  // database holds up nobody else.
  MHD_Result Answer(MHD_Connection* connection, const char* url, const char*, const char*, size_t* uploadSize,
                    void**) override {
    // Any body bytes are marked as consumed and ignored; a reply is queued only on a call with no
    // body pending.
    if (*uploadSize != 0) {
      *uploadSize = 0;  // GET and HEAD carry no body worth reading
      return MHD_YES;
    }
    const std::string_view path(url);
    // The path must match exactly, so "/metrics/" or a path with a query-like suffix gets 404
    // without gathering a snapshot.
    if (path != "/" && path != "/metrics") {
      return GuardedDaemon::Queue(connection, MHD_HTTP_NOT_FOUND, "Not found\n", TextHeaders());
    }
    try {
      // The gather happens per request, after the path check, so refused and unknown requests
      // never call it.
      const StatusSnapshot snapshot = gather();
      if (path == "/") return GuardedDaemon::Queue(connection, MHD_HTTP_OK, RenderStatusPage(snapshot), PageHeaders());
      return GuardedDaemon::Queue(connection, MHD_HTTP_OK, RenderStatusMetrics(snapshot, reporting.Metrics()),
                                  MetricsHeaders());
    } catch (const std::exception& error) {
      reporting.LogError(std::string(kPortName) + ": the status could not be read: " + error.what(), "GeneralError_",
                         0);
      return GuardedDaemon::Queue(connection, MHD_HTTP_INTERNAL_SERVER_ERROR,
                                  std::string("The status could not be read: ") + error.what() + "\n", TextHeaders());
    }
  }

  EventReporting& reporting;
  // A reference to the server's gather_; this is valid because Running lives only inside that
  // server's running_.
  const Gather& gather;
  GuardedDaemon guard;
};

StatusServer::StatusServer(EventReporting& reporting, Gather gather)
    : reporting_(reporting), gather_(std::move(gather)) {}

// Close stops the daemon before the members it calls into are destroyed.
StatusServer::~StatusServer() { Close(); }

void StatusServer::Open() {
  std::lock_guard lock(switching_);
  try {
    // Opening twice throws, and the catch below logs that instead of starting a second listener.
    if (running_) throw std::runtime_error("the status page is already served on port " + std::to_string(port_));
    const StatusPortSettings settings = ReadStatusPortSettings();
    // Setting errors are logged even when a fallback lets the page open, so a bad value is
    // reported at each Open.
    for (const std::string& error : settings.errors) {
      reporting_.LogError(std::string(kPortName) + ": " + error, "GeneralError_", 0);
    }
    // A disabled port, such as port 0, returns with listening_ still false and nothing logged as
    // an error.
    if (!settings.Enabled()) return;
    auto running = std::make_unique<Running>(reporting_, gather_, ReadCommandPortSettings());
    running->guard.Start(settings.bindAddress, settings.port,
                         MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION | MHD_USE_AUTO | MHD_USE_ITC,
                         *running);
    // Port and state are set only after Start has returned; if it throws, the new Running is
    // discarded and the server stays closed.
    port_ = settings.port;
    running_ = std::move(running);
    listening_ = true;
    reporting_.EventLog().LogInfo("Status page served on port " + std::to_string(settings.port), 1);
  } catch (const std::exception& error) {
    reporting_.LogError(std::string("Error Can not start the status page; ") + error.what(), "GeneralError_", 0);
  }
}

void StatusServer::Close() {
  std::lock_guard lock(switching_);
  if (!running_) return;
  // The daemon is stopped before Running is freed, because its threads call Answer on that object.
  running_->guard.Stop();
  running_.reset();
  listening_ = false;
}

}  // namespace vardbro
