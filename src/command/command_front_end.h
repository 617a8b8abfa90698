#pragma once

#include <memory>

#include "command/command_cipher.h"
#include "command/command_handlers.h"
#include "command/command_key.h"
#include "command/command_server.h"
#include "command/dispatcher.h"

namespace vardbro {

// Everything the clinic applications talk to: the command cipher with the
// installation's key, the handlers of the agency operations, the dispatcher
// and the HTTP server, made for one service module. "Vardbro aktiv" opens
// and closes its server.
class CommandFrontEnd final : public ServingSwitch {
 public:
  // Throws when the configured command key is unusable.
  explicit CommandFrontEnd(CommandHost& module);

  void StartServing() override { server_.StartHttpServer(); }
  void StopServing() override { server_.StopHttpServer(); }

  // The installation's keyed cipher, also for the encrypted texts of the
  // database (certificate passwords).
  const CommandCipher& Cipher() const { return cipher_; }
  CommandHandlers& Handlers() { return handlers_; }
  CommandServer& Server() { return server_; }

 private:
  CommandCipher cipher_;
  CommandHandlers handlers_;
  CommandDispatcher dispatcher_;
  CommandServer server_;
};

}  // namespace vardbro
