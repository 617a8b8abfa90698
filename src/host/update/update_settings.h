#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vardbro {

// Where and as whom the update check asks, from the settings (\Update below
// the product key) so that no host or credential is built into the program.
// Read at every check, so a change needs no restart.
struct UpdateSettings {
  // "name" or "name:port"; empty when not set.
  std::string defaultHost;  // DefaultHost: also the first current update host
  std::string secondHost;   // SecondHost
  std::string privateHost;  // PrivateHost: the address on the maker's private network
  std::string user;         // User: basic authentication
  std::string password;     // Password
  // AuthorityFile: PEM authorities trusted beside the system's (the maker's
  // own CA); empty: the system's alone.
  std::filesystem::path authorityFile;
  // SigningKeyFile: the maker's public key (PEM). When set, a new program is
  // installed only with a detached signature that this key verifies.
  std::filesystem::path signingKeyFile;
};

inline constexpr std::string_view kUpdateSubkey = "\\Update";

UpdateSettings ReadUpdateSettings();

}  // namespace vardbro
