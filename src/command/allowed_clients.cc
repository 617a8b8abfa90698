/*
 * Decides which peers may connect. Addresses and CIDR blocks from a setting are parsed into
 * IpNetwork values with their host bits cleared, and each connecting socket address becomes a
 * one-address network that is checked against that list. FromV6 folds IPv4-mapped IPv6 addresses
 * to IPv4, so parsed entries, interface networks and peers are compared in the same form. An empty
 * setting allows loopback plus the networks of the machine's own interfaces, read with getifaddrs;
 * a setting with any bad entry falls back to loopback only and records the reason in error.
 */
#include "command/allowed_clients.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "util/text.h"

namespace vardbro {

namespace {

// The first 12 bytes of an IPv4-mapped IPv6 address, ::ffff:a.b.c.d.
constexpr std::array<uint8_t, 12> kV4MappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

IpNetwork FromV4(const in_addr& address, int prefix) {
  IpNetwork network;
  std::memcpy(network.bytes.data(), &address, 4);
  network.prefix = prefix;
  return network;
}

IpNetwork FromV6(const in6_addr& address, int prefix) {
  IpNetwork network;
  std::memcpy(network.bytes.data(), &address, 16);
  if (std::equal(kV4MappedPrefix.begin(), kV4MappedPrefix.end(), network.bytes.begin()) && prefix >= 96) {
    std::array<uint8_t, 16> v4{};
    std::copy_n(network.bytes.begin() + 12, 4, v4.begin());
    network.bytes = v4;
    network.prefix = prefix - 96;
    return network;
  }
  network.v6 = true;
  network.prefix = prefix;
  return network;
}

int Width(const IpNetwork& network) { return network.v6 ? 128 : 32; }

void ClearHostBits(IpNetwork& network) {
  for (int bit = network.prefix; bit < Width(network); ++bit) {
    network.bytes[bit / 8] &= static_cast<uint8_t>(~(0x80u >> (bit % 8)));
  }
}

int PrefixOfMask(const sockaddr* mask, int width) {
  if (mask == nullptr) return width;
  const uint8_t* bytes =
      mask->sa_family == AF_INET
          ? reinterpret_cast<const uint8_t*>(&reinterpret_cast<const sockaddr_in*>(mask)->sin_addr)
          : reinterpret_cast<const uint8_t*>(&reinterpret_cast<const sockaddr_in6*>(mask)->sin6_addr);
  int prefix = 0;
  for (int i = 0; i < width / 8; ++i) prefix += std::popcount(bytes[i]);
  return prefix;
}

}  // namespace

bool IpNetwork::Contains(const IpNetwork& address) const {
  // An IPv4 network never contains an IPv6 address, nor the other way round; mapped addresses were
  // already folded, so like is compared with like.
  if (v6 != address.v6) return false;
  // Compares only the first prefix bits, starting from the most significant; a prefix of 0 matches
  // every address of the same family.
  for (int bit = 0; bit < prefix; ++bit) {
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (bit % 8));
    if ((bytes[bit / 8] & mask) != (address.bytes[bit / 8] & mask)) return false;
  }
  return true;
}

std::string IpNetwork::ToString() const {
  char text[INET6_ADDRSTRLEN] = {};
  ::inet_ntop(v6 ? AF_INET6 : AF_INET, bytes.data(), text, sizeof text);
  return std::string(text) + (prefix == Width(*this) ? "" : "/" + std::to_string(prefix));
}

std::optional<IpNetwork> ParseIpNetwork(std::string_view text) {
  const size_t slash = text.find('/');
  const std::string address(text.substr(0, slash));
  std::optional<int> prefix;
  if (slash != std::string_view::npos) {
    const std::string_view digits = text.substr(slash + 1);
    if (digits.empty() || digits.size() > 3 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    prefix = std::stoi(std::string(digits));
  }
  IpNetwork network;
  in_addr v4{};
  in6_addr v6{};
  // IPv4 is tried first. A prefix above the family's width, such as /33 for IPv4, is rejected;
  // without a slash the full width is used.
  if (::inet_pton(AF_INET, address.c_str(), &v4) == 1) {
    if (prefix.value_or(32) > 32) return std::nullopt;
    network = FromV4(v4, prefix.value_or(32));
  } else if (::inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
    if (prefix.value_or(128) > 128) return std::nullopt;
    network = FromV6(v6, prefix.value_or(128));
  } else {
    return std::nullopt;
  }
  ClearHostBits(network);
  return network;
}

std::optional<IpNetwork> AddressOf(const sockaddr* address) {
  if (address == nullptr) return std::nullopt;
  if (address->sa_family == AF_INET) return FromV4(reinterpret_cast<const sockaddr_in*>(address)->sin_addr, 32);
  if (address->sa_family == AF_INET6) return FromV6(reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, 128);
  return std::nullopt;
}

// Both literals parse, so the optionals are dereferenced directly.
std::vector<IpNetwork> LoopbackNetworks() { return {*ParseIpNetwork("127.0.0.0/8"), *ParseIpNetwork("::1")}; }

std::vector<IpNetwork> InterfaceNetworks() {
  std::vector<IpNetwork> networks;
  ifaddrs* interfaces = nullptr;
  // When getifaddrs fails the list stays empty, and an empty setting then allows loopback only.
  if (::getifaddrs(&interfaces) != 0) return networks;
  for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
    const sockaddr* address = entry->ifa_addr;
    // Entries without an address, or of other families such as link-layer ones, are skipped.
    if (address == nullptr || (address->sa_family != AF_INET && address->sa_family != AF_INET6)) continue;
    std::optional<IpNetwork> network = AddressOf(address);
    if (!network) continue;
    network->prefix = PrefixOfMask(entry->ifa_netmask, Width(*network));
    ClearHostBits(*network);
    networks.push_back(*network);
  }
  ::freeifaddrs(interfaces);
  return networks;
}

AllowedClients AllowedClients::Parse(std::string_view setting) {
  AllowedClients allowed;
  if (Trim(setting).empty()) {
    allowed.networks = LoopbackNetworks();
    for (const IpNetwork& network : InterfaceNetworks()) allowed.networks.push_back(network);
    return allowed;
  }
  std::vector<IpNetwork> networks;
  // The loop runs until start reaches the end, so the text after the last comma is read too; a
  // trailing comma or ",," leaves an empty item that is skipped.
  for (size_t start = 0; start <= setting.size();) {
    const size_t comma = std::min(setting.find(',', start), setting.size());
    const std::string_view text = Trim(setting.substr(start, comma - start));
    start = comma + 1;
    if (text.empty()) continue;  // a stray comma names nobody
    const std::optional<IpNetwork> network = ParseIpNetwork(text);
    if (!network) {
      allowed.error = "\"" + std::string(text) + "\" is no IP address or CIDR block";
      // The first bad entry stops parsing, and the entries already parsed are discarded below.
      break;
    }
    networks.push_back(*network);
  }
  // A setting of only commas and blanks parses to nothing; that is an error too, not an empty
  // allow-list.
  if (allowed.error.empty() && networks.empty()) allowed.error = "it names no address";
  // Any error falls back to loopback only, never to an empty list or to the interface networks.
  allowed.networks = allowed.error.empty() ? networks : LoopbackNetworks();
  return allowed;
}

bool AllowedClients::Allows(const sockaddr* address) const {
  const std::optional<IpNetwork> client = AddressOf(address);
  // A null address or one of another family gives no client and is refused; otherwise any network
  // that contains the client allows it.
  return client && std::any_of(networks.begin(), networks.end(),
                               [&](const IpNetwork& network) { return network.Contains(*client); });
}

std::string AllowedClients::Describe() const {
  std::string text;
  // Puts ", " between entries and nothing before the first.
  for (const IpNetwork& network : networks) text += (text.empty() ? "" : ", ") + network.ToString();
  return text;
}

}  // namespace vardbro
