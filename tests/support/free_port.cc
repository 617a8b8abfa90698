#include "support/free_port.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <random>
#include <stdexcept>

namespace vardbro::testing {
namespace {

// The kernel hands out ports from this range to every outgoing connection
// and to every bind to port 0. A port taken from it, closed, and bound again
// later by the program under test can meanwhile become the source port of
// some other test's connection; ports below it are only ever chosen.
int LowestEphemeralPort() {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  int low = 0;
  if (range >> low && low > 2048) return low;
  return 32768;
}

// Whether the port is free for the family; a family this machine does not
// have counts as free, so a machine without IPv6 still serves the tests.
bool Binds(int family, int port) {
  const int socket = ::socket(family, SOCK_STREAM, 0);
  if (socket < 0) return errno == EAFNOSUPPORT;
  bool bound = false;
  if (family == AF_INET) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bound = ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  } else {
    const int v6only = 1;
    ::setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_any;
    address.sin6_port = htons(static_cast<uint16_t>(port));
    bound = ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ::close(socket);
  return bound;
}

}  // namespace

int FreeTcpPort() {
  const int high = LowestEphemeralPort() - 1;
  const int low = 10000;
  // Random, so that test processes running side by side seldom try the
  // same port at the same moment.
  static thread_local std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> pick(low, high);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const int port = pick(random);
    if (Binds(AF_INET, port) && Binds(AF_INET6, port)) return port;
  }
  throw std::runtime_error("no free TCP port below the ephemeral range");
}

}  // namespace vardbro::testing
