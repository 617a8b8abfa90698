#pragma once

#include <string>
#include <vector>

namespace vardbro {

// The command server's TCP port, \Port TcpIPPort, read each time the server
// opens: a text that is no whole number counts as 8080.
int ReadTcpIPPort();

// The rest of \Port, read each time the server opens.
struct CommandPortSettings {
  static constexpr int kDefaultMaxConnectionsPerClient = 32;
  static constexpr int kDefaultRequestDeadlineSeconds = 10;

  int port = 8080;
  std::string bindAddress;     // BindAddress: empty for every interface
  std::string allowedClients;  // AllowedClients: empty for this computer and its networks
  int maxConnectionsPerClient = kDefaultMaxConnectionsPerClient;  // MaxConnectionsPerClient
  int requestDeadlineSeconds = kDefaultRequestDeadlineSeconds;    // RequestDeadlineSeconds
  // One line for each value that was unusable and replaced by its default.
  std::vector<std::string> errors;
};
CommandPortSettings ReadCommandPortSettings();

}  // namespace vardbro
