/*
 * Listens on a kernel-chosen loopback port and keeps every accepted socket open without reading or
 * writing. An acceptor thread polls the listener and the read end of a pipe. Close writes one byte
 * to the pipe, which makes the thread stop and close every client; the destructor then closes the
 * listener and both pipe ends.
 */
#include "support/silent_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace vardbro::testing {

SilentServer::SilentServer() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // Port zero lets the kernel pick a free port, which getsockname reads back into address.
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener_, 64) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      pipe2(wake_, O_CLOEXEC) != 0) {
    throw std::runtime_error("the silent server cannot listen");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] {
    std::vector<int> clients;
    for (;;) {
      pollfd waiting[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (poll(waiting, 2, -1) < 0) continue;
      // The wake pipe is checked before accepting, so a stop wins over connections still pending.
      if (waiting[1].revents != 0) break;
      if (const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC); client >= 0) {
        clients.push_back(client);
        ++accepted_;
      }
    }
    for (const int client : clients) close(client);
  });
}

SilentServer::~SilentServer() {
  Close();
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
}

std::string SilentServer::FreeTdsConnectionString(const std::string& extra) const {
  return "Driver={FreeTDS};Server=127.0.0.1;Port=" + std::to_string(port_) + ";Database=Tand;UID=sa;PWD=x;" + extra;
}

void SilentServer::Close() {
  // After the join the thread is no longer joinable, so a second Close, such as the destructor's,
  // returns at once.
  if (!acceptor_.joinable()) return;
  const char stop = 1;
  if (write(wake_[1], &stop, 1) != 1) return;
  acceptor_.join();
}

}  // namespace vardbro::testing
