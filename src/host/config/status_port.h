#pragma once

#include <string>
#include <vector>

namespace vardbro {

// The status page's listener, \Status, read when the program starts. Who
// may connect and the per-client and deadline limits are the command port's
// (\Port AllowedClients, MaxConnectionsPerClient, RequestDeadlineSeconds).
struct StatusPortSettings {
  static constexpr int kDefaultPort = 8081;
  static constexpr const char* kDefaultBindAddress = "127.0.0.1";

  int port = kDefaultPort;                        // Port: 0 turns the listener off
  std::string bindAddress = kDefaultBindAddress;  // BindAddress: empty for the loopback
  // One line for each value that was unusable and replaced by its default.
  std::vector<std::string> errors;

  bool Enabled() const { return port != 0; }
};
StatusPortSettings ReadStatusPortSettings();

// "8081", or "0 (status page off)", for the settings report.
std::string DescribeStatusPort(const StatusPortSettings& settings);

}  // namespace vardbro
