#pragma once

#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardbro {

// An IPv4 or IPv6 network: an address and how many of its leading bits
// count. IPv4 is kept as such; an IPv4-mapped IPv6 address (how a dual-stack
// socket shows an IPv4 client) is turned into its IPv4 form first, so that
// "10.0.0.0/8" matches such a client.
struct IpNetwork {
  bool v6 = false;
  std::array<uint8_t, 16> bytes{};  // IPv4 in the first 4
  int prefix = 0;

  bool Contains(const IpNetwork& address) const;
  std::string ToString() const;
};

// One address, "a.b.c.d" or IPv6 text, or a CIDR block "addr/prefix"; host
// bits beyond the prefix are ignored (192.168.1.10/24 is 192.168.1.0/24).
// nullopt when the text is neither.
std::optional<IpNetwork> ParseIpNetwork(std::string_view text);
// The address of a connected peer as a network of one address.
std::optional<IpNetwork> AddressOf(const sockaddr* address);

// Who may send commands: \Port AllowedClients, comma-separated addresses and
// CIDR blocks. An empty value means this computer and the networks of its
// own interfaces (the clinic's LAN). A value that does not parse lets only
// this computer in, never everybody; `error` then says why.
struct AllowedClients {
  std::vector<IpNetwork> networks;
  std::string error;

  static AllowedClients Parse(std::string_view setting);
  bool Allows(const sockaddr* address) const;
  std::string Describe() const;  // "127.0.0.0/8, ::1/128, …" for the log
};

// 127.0.0.0/8 and ::1.
std::vector<IpNetwork> LoopbackNetworks();
// Each address of this machine's interfaces with its netmask.
std::vector<IpNetwork> InterfaceNetworks();

}  // namespace vardbro
