/*
 * Opens the listening socket an HTTP port serves on. An empty address binds every interface,
 * preferring one IPv6 socket that also takes IPv4 and falling back to IPv4 alone. A literal
 * address picks its own family. Every failure becomes a std::runtime_error naming the port or the
 * setting.
 */
#include "command/listening_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vardbro {

int OpenListeningSocket(const std::string& bindAddress, int port, int backlog, std::string_view bindSetting) {
  sockaddr_in v4{};
  sockaddr_in6 v6{};
  v4.sin_family = AF_INET;
  v4.sin_port = htons(static_cast<uint16_t>(port));
  v6.sin6_family = AF_INET6;
  v6.sin6_port = htons(static_cast<uint16_t>(port));
  // IPv6 is assumed unless the address parses as IPv4; with an empty address both structures get
  // the wildcard, so the fallback below has one ready.
  bool useV6 = true;
  if (bindAddress.empty()) {
    v6.sin6_addr = in6addr_any;
    v4.sin_addr.s_addr = htonl(INADDR_ANY);
  } else if (::inet_pton(AF_INET, bindAddress.c_str(), &v4.sin_addr) == 1) {
    useV6 = false;
  } else if (::inet_pton(AF_INET6, bindAddress.c_str(), &v6.sin6_addr) != 1) {
    throw std::runtime_error(std::string(bindSetting) + " \"" + bindAddress + "\" is no IP address");
  }
  int fd = useV6 ? ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0) : -1;
  // Only the empty address may fall back to IPv4. For "::" a failed IPv6 socket is not silently
  // turned into an IPv4 one.
  if (fd < 0 && bindAddress.empty()) useV6 = false;  // a machine without IPv6
  if (fd < 0) fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) throw std::runtime_error(std::string("no socket: ") + std::strerror(errno));
  const int yes = 1;
  const int no = 0;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  // Turning IPV6_V6ONLY off makes the one wildcard socket accept IPv4 clients as mapped addresses.
  if (useV6 && bindAddress.empty()) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
  const int bound = useV6 ? ::bind(fd, reinterpret_cast<const sockaddr*>(&v6), sizeof v6)
                          : ::bind(fd, reinterpret_cast<const sockaddr*>(&v4), sizeof v4);
  if (bound != 0 || ::listen(fd, backlog) != 0) {
    // errno is saved first because close may overwrite it.
    const int error = errno;
    ::close(fd);
    if (bindAddress.empty()) {
      throw std::runtime_error("port " + std::to_string(port) + " cannot be opened (in use or not permitted)");
    }
    throw std::runtime_error("port " + std::to_string(port) + " cannot be opened on " + bindAddress + " (" +
                             std::strerror(error) + ")");
  }
  return fd;
}

}  // namespace vardbro
