#include "command/command_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>

#include <stdexcept>

#include <httplib.h>

#include "command/bounded_task_queue.h"
#include "host/config/command_port.h"
#include "util/encoding.h"

namespace vardbro {

namespace {

constexpr const char* kReplyContentType = "text/html; charset=ISO-8859-1";
// Commands carry their parameters in the path; a body is never read.
constexpr size_t kMaxBody = 64 * 1024;

}  // namespace

CommandServer::CommandServer(Tnorvidafk& module, const CommandDispatcher& dispatcher)
    : module_(module), dispatcher_(dispatcher) {}

CommandServer::~CommandServer() {
  std::lock_guard lock(switching_);
  if (server_) server_->stop();
  if (listener_.joinable()) listener_.join();
}

void CommandServer::StartHttpServer() {
  std::lock_guard lock(switching_);
  try {
    if (server_) throw std::runtime_error("the server is already listening on port " + std::to_string(port_));
    const int port = ReadTcpIPPort();
    if (port < 1 || port > 65535) throw std::runtime_error("port " + std::to_string(port) + " is no TCP port");

    auto server = std::make_unique<httplib::Server>();
    server->new_task_queue = [] { return new BoundedTaskQueue(kMaxConnections, kMaxWaiting); };
    server->set_payload_max_length(kMaxBody);
    // Address reuse lets a restart bind at once; port sharing (the library's
    // default) would let a second instance listen beside the first unnoticed.
    // Replies are one small write each: sent at once, not held back for more.
    socket_t listening = INVALID_SOCKET;
    server->set_socket_options([&listening](socket_t socket) {
      const int yes = 1;
      ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      listening = socket;
    });
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
      const std::string reply = dispatcher_.HTTPServerNorvidaFKCommandGet(ExternalTextToUtf8(request.path));
      response.status = 200;
      response.set_content(Utf8ToLatin1(reply), kReplyContentType);
    };
    server->Get(".*", handler);  // HEAD is answered by the same route, without the body
    server->Post(".*", handler);
    if (!server->bind_to_port("0.0.0.0", port)) {
      throw std::runtime_error("port " + std::to_string(port) + " cannot be opened (in use or not permitted)");
    }
    // The library listens with a queue of 5 connections, so a burst of
    // clients (a clinic's desks at opening time) would be refused and retried
    // a second later; the kernel takes a longer queue when asked again.
    if (listening != INVALID_SOCKET) ::listen(listening, kListenBacklog);
    port_ = port;
    server_ = std::move(server);
    listener_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
    listening_ = true;
    module_.Reporting().EventLog().LogInfo("HTTPServer started on port " + std::to_string(port), 1);
  } catch (const std::exception& error) {
    module_.Log_Error(std::string("Error Can not start HTTPServer; ") + error.what(), "GeneralError_", 0);
  }
}

void CommandServer::StopHttpServer() {
  std::lock_guard lock(switching_);
  try {
    if (server_) {
      server_->stop();
      if (listener_.joinable()) listener_.join();
      server_.reset();
    }
    listening_ = false;
    module_.Reporting().EventLog().LogInfo("HTTPServer stopped!", 1);
  } catch (const std::exception& error) {
    module_.Log_Error(std::string("Error Can not stop HTTPServer; ") + error.what(), "GeneralError_", 0);
  }
}

}  // namespace vardbro
