// A minimal HTTP server on the same library and serving model as vardbro's
// command server, answering every request with "OK:": the library's polling
// thread reads the request, the connection rests while one of 20 workers
// makes the reply, and the polling thread sends it. With --inline the
// polling thread answers at once (no workers), for a sense of what the hand
// over to the workers costs. Usage: baseline_http_server [--inline] PORT
#include <microhttpd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>

#include "command/command_workers.h"

namespace {

constexpr char kReply[] = "OK:";

struct Server {
  bool inlineReplies = false;
  vardbro::CommandWorkers workers{20};
};

MHD_Result Reply(MHD_Connection* connection) {
  MHD_Response* response =
      MHD_create_response_from_buffer(sizeof kReply - 1, const_cast<char*>(kReply), MHD_RESPMEM_PERSISTENT);
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain; charset=ISO-8859-1");
  const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
  MHD_destroy_response(response);
  return queued;
}

MHD_Result Answer(void* self, MHD_Connection* connection, const char*, const char*, const char*, const char*,
                  size_t* uploadSize, void** context) {
  auto* server = static_cast<Server*>(self);
  static int begun;
  static int handedOver;
  if (*context == nullptr) {
    *context = &begun;
    return MHD_YES;
  }
  if (*uploadSize != 0) {
    *uploadSize = 0;
    return MHD_YES;
  }
  if (server->inlineReplies || *context == &handedOver) return Reply(connection);
  *context = &handedOver;
  MHD_suspend_connection(connection);
  server->workers.Post([connection] { MHD_resume_connection(connection); });
  return MHD_YES;
}

}  // namespace

int main(int argc, char** argv) {
  // Blocked before any thread starts, so that only sigwait below takes them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  Server server;
  int argument = 1;
  if (argc == 3 && std::string_view(argv[1]) == "--inline") {
    server.inlineReplies = true;
    argument = 2;
  } else if (argc != 2) {
    std::cerr << "usage: baseline_http_server [--inline] PORT\n";
    return 2;
  }
  MHD_Daemon* daemon = MHD_start_daemon(
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_AUTO | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ITC,
      static_cast<uint16_t>(std::atoi(argv[argument])), nullptr, nullptr, &Answer, &server, MHD_OPTION_END);
  if (daemon == nullptr) {
    std::cerr << "baseline_http_server: cannot listen on port " << argv[argument] << '\n';
    return 1;
  }
  int received = 0;
  sigwait(&stop, &received);
  server.workers.Shutdown();
  MHD_stop_daemon(daemon);
}
