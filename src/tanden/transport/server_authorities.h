#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>

#include "tanden/transport/openssl_handles.h"

namespace vardbro {

// The authorities FK's server certificate is checked against: the system's
// (libcurl's built-in CA file and CA directory) and those of an extra PEM
// file, with the checks libcurl itself asks for (trusted certificates first,
// an intermediate in the store may end a chain). Read once and shared by
// every connection of every thread instead of once per connection; read
// again when a day old, so that renewed authorities reach a long-running
// service. All members may be used from any thread.
class ServerAuthorities {
 public:
  // `extraFile` empty: the system's alone.
  explicit ServerAuthorities(std::filesystem::path extraFile);

  // The store to check against, a reference of the caller's own. Throws
  // SoapTransportError naming a file that cannot be read; the next call
  // tries again.
  X509StorePtr Current();

 private:
  const std::filesystem::path extraFile_;
  std::mutex mutex_;
  X509StorePtr store_;
  std::chrono::steady_clock::time_point readAt_;
};

}  // namespace vardbro
