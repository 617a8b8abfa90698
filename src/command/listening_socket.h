#pragma once

#include <string>
#include <string_view>

namespace vardbro {

// A listening TCP socket, non-blocking and closed on exec, made here rather
// than by the HTTP library: address reuse for a quick restart without port
// sharing (a second instance must fail, not listen beside the first), both
// IPv4 and IPv6 when `bindAddress` is empty ("every interface"), and a listen
// queue of `backlog`. Throws std::runtime_error saying why the port cannot be
// opened, or that `bindAddress` (the setting `bindSetting`) is no IP address.
int OpenListeningSocket(const std::string& bindAddress, int port, int backlog, std::string_view bindSetting);

}  // namespace vardbro
