#pragma once

namespace vardbro::testing {

// A TCP port that nothing listens on now, on every local address as the
// command server binds it.
int FreeTcpPort();

}  // namespace vardbro::testing
