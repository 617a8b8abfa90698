#pragma once

#include <functional>

#include "command/command_cipher.h"
#include "db/data_module.h"
#include "tanden/transport/tanden_transport.h"

namespace vardbro {

// What the agency operations take from the process: how to make a data
// module, the connection to FK that every exchange shares, the command
// cipher (to read encrypted commands) and the FK release in use. Made once by
// the engine; every member may be used from any thread.
struct AgencyServices {
  DataModuleOwner owner;
  TandenTransport& transport;
  const CommandCipher& cipher;
  // The release in use now; a handler reads it once, at its start.
  std::function<int()> fkRelease;
};

}  // namespace vardbro
