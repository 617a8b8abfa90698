#pragma once

#include <chrono>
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
  // SigningKeyFile: the maker's public key (PEM). A new program is installed
  // only with a detached signature that this key verifies; without a key
  // nothing is installed.
  std::filesystem::path signingKeyFile;
  // TransferDeadlineSeconds: the longest a download of the program may take
  // from its start to its last byte (a server that trickles bytes would
  // otherwise hold the check for ever); the short answers get at most
  // kShortAnswerDeadline of it.
  std::chrono::seconds transferDeadline = kDefaultTransferDeadline;

  static constexpr std::chrono::seconds kDefaultTransferDeadline{600};
  static constexpr std::chrono::seconds kLongestTransferDeadline{24 * 3600};
  static constexpr std::chrono::seconds kShortAnswerDeadline{60};
};

inline constexpr std::string_view kUpdateSubkey = "\\Update";

// Throws std::runtime_error naming the setting when a value is unusable.
UpdateSettings ReadUpdateSettings();

}  // namespace vardbro
