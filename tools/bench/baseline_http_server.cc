// A minimal HTTP server on the same library and worker count as vardbro's
// command server, answering every GET with "OK:". Usage: baseline_http_server PORT
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <cstdlib>
#include <iostream>

#include <httplib.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: baseline_http_server PORT\n";
    return 2;
  }
  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(20); };
  // The same socket options as the command server.
  server.set_socket_options([](socket_t socket) {
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  });
  server.Get(".*", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("OK:", "text/html; charset=ISO-8859-1");
  });
  if (!server.listen("127.0.0.1", std::atoi(argv[1]))) {
    std::cerr << "baseline_http_server: cannot listen on port " << argv[1] << '\n';
    return 1;
  }
}
