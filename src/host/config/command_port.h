#pragma once

namespace vardbro {

// The command server's TCP port, \Port TcpIPPort, read each time the server
// opens: a text that is no whole number counts as 8080.
int ReadTcpIPPort();

}  // namespace vardbro
