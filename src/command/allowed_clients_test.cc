/*
 * Checks how AllowedClients::Parse turns a comma-separated setting of addresses and CIDR blocks
 * into the networks that a peer is matched against. Each peer is built as a real socket address
 * from text, so every case goes through the same Allows call that a server makes on an accepted
 * connection. One table covers matching, including IPv4 clients seen as mapped IPv6 addresses. A
 * second shows that any bad entry makes the whole setting fall back to loopback with an error. A
 * third shows that an empty setting admits loopback and every network of the machine's interfaces.
 */
#include "command/allowed_clients.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

namespace vardbro {
namespace {

sockaddr_storage Peer(const std::string& text) {
  // Zero-filled, so the port and the remaining fields stay zero; only the family and the address
  // are set.
  sockaddr_storage storage{};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  if (::inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
  } else {
    EXPECT_EQ(::inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr), 1) << text;
    v6->sin6_family = AF_INET6;
  }
  return storage;
}

// Casts back to sockaddr the way an accepted connection hands over its peer; the family field
// tells Allows which view to read.
bool Allows(const AllowedClients& allowed, const std::string& peer) {
  const sockaddr_storage address = Peer(peer);
  return allowed.Allows(reinterpret_cast<const sockaddr*>(&address));
}

TEST(AllowedClientsTest, AddressesAndBlocksAdmitExactlyTheirClients) {
  struct Case {
    const char* setting;
    const char* peer;
    bool allowed;
  };
  const Case cases[] = {
      {"192.168.1.20", "192.168.1.20", true},
      {"192.168.1.20", "192.168.1.21", false},
      {"192.168.1.0/24", "192.168.1.255", true},
      {"192.168.1.0/24", "192.168.2.1", false},
      {"192.168.1.77/24", "192.168.1.3", true},  // host bits of a block are ignored
      {"10.0.0.0/8, 172.16.0.0/12", "172.31.255.1", true},
      {"10.0.0.0/8, 172.16.0.0/12", "172.32.0.1", false},
      {" 10.1.2.3 ,, ", "10.1.2.3", true},  // blanks and stray commas
      {"0.0.0.0/0", "203.0.113.9", true},
      {"0.0.0.0/0", "2001:db8::1", false},  // an IPv4 block says nothing of IPv6
      {"2001:db8::/32", "2001:db8:ffff::1", true},
      {"2001:db8::/32", "2001:db9::1", false},
      {"fe80::1", "fe80::1", true},
      // A dual-stack socket shows IPv4 clients as mapped IPv6 addresses.
      {"10.0.0.0/8", "::ffff:10.9.8.7", true},
      {"::ffff:10.0.0.0/104", "10.200.0.1", true},
      {"::ffff:10.0.0.0/104", "11.0.0.1", false},
      {"10.0.0.0/31", "10.0.0.1", true},
      {"10.0.0.0/32", "10.0.0.1", false},
  };
  for (const Case& c : cases) {
    const AllowedClients allowed = AllowedClients::Parse(c.setting);
    // Every setting in this table is valid, so any error text means an entry was refused.
    EXPECT_EQ(allowed.error, "") << c.setting;
    EXPECT_EQ(Allows(allowed, c.peer), c.allowed) << c.setting << " / " << c.peer;
  }
}

// A setting that does not parse never opens the port to everybody: only
// this computer stays in, and the reason is given.
TEST(AllowedClientsTest, AnUnusableSettingLeavesOnlyLoopbackAndSaysWhy) {
  struct Case {
    const char* setting;
    const char* error;
  };
  // Refused in turn: a prefix above 32 for IPv4 or above 128 for IPv6, an empty or negative
  // length, a second slash, an octet above 255, only three octets, a wildcard, and two addresses
  // without a comma. A setting made only of commas has no entry at all and gets its own message.
  const Case cases[] = {
      {"192.168.1.0/24, clinic-server", "\"clinic-server\" is no IP address or CIDR block"},
      {"192.168.1.0/33", "\"192.168.1.0/33\" is no IP address or CIDR block"},
      {"2001:db8::/129", "\"2001:db8::/129\" is no IP address or CIDR block"},
      {"10.0.0.0/", "\"10.0.0.0/\" is no IP address or CIDR block"},
      {"10.0.0.0/-1", "\"10.0.0.0/-1\" is no IP address or CIDR block"},
      {"10.0.0.0/8/8", "\"10.0.0.0/8/8\" is no IP address or CIDR block"},
      {"10.0.0.256", "\"10.0.0.256\" is no IP address or CIDR block"},
      {"10.0.0", "\"10.0.0\" is no IP address or CIDR block"},
      {"*", "\"*\" is no IP address or CIDR block"},
      {"10.0.0.1 10.0.0.2", "\"10.0.0.1 10.0.0.2\" is no IP address or CIDR block"},
      {",", "it names no address"},
  };
  for (const Case& c : cases) {
    const AllowedClients allowed = AllowedClients::Parse(c.setting);
    EXPECT_EQ(allowed.error, c.error) << c.setting;
    EXPECT_EQ(allowed.Describe(), "127.0.0.0/8, ::1") << c.setting;
    EXPECT_TRUE(Allows(allowed, "127.0.0.1"));
    EXPECT_TRUE(Allows(allowed, "::1"));
    EXPECT_FALSE(Allows(allowed, "192.168.1.5")) << c.setting;
    EXPECT_FALSE(Allows(allowed, "10.0.0.1")) << c.setting;
  }
}

// Empty: this computer and the networks of its own interfaces.
TEST(AllowedClientsTest, TheDefaultIsLoopbackAndTheMachinesOwnNetworks) {
  // Blanks alone count as an empty setting, not as an error.
  for (const char* setting : {"", "  "}) {
    const AllowedClients allowed = AllowedClients::Parse(setting);
    EXPECT_EQ(allowed.error, "");
    EXPECT_TRUE(Allows(allowed, "127.0.0.1"));
    EXPECT_TRUE(Allows(allowed, "127.1.2.3"));
    EXPECT_TRUE(Allows(allowed, "::1"));
    // Checks containment rather than equality, so an admitted network wider than an interface's
    // network still passes.
    for (const IpNetwork& network : InterfaceNetworks()) {
      EXPECT_TRUE(std::any_of(allowed.networks.begin(), allowed.networks.end(), [&](const IpNetwork& admitted) {
        return admitted.Contains(network);
      })) << network.ToString();
    }
    EXPECT_FALSE(Allows(allowed, "203.0.113.9")) << "a documentation address is on no interface here";
  }
}

}  // namespace
}  // namespace vardbro
