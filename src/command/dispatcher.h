#pragma once

#include <string>
#include <string_view>

#include "command/command_handlers.h"
#include "command/command_host.h"
#include "command/encrypted_command.h"

namespace vardbro {

// Turns one request document into its reply line: decrypts an encrypted
// form, fills the command's context, shows the command in the tray window,
// picks the action by the first command name of the table found in the
// document, and encrypts the reply again when the request was encrypted.
// Each command answered is counted by that row's name ("unknown" when none
// took it), by whether its reply is "OK:", with its duration.
// Safe to call from many threads at once.
class CommandDispatcher {
 public:
  CommandDispatcher(CommandHost& module, const CommandCipher& cipher, const CommandHandlers& handlers);

  // `document`: the request path up to "?", percent-decoded, as UTF-8.
  std::string HTTPServerNorvidaFKCommandGet(std::string_view document) const;

 private:
  // `command` becomes the name of the table's row that takes the document;
  // it is left as it is when none does.
  Reply Dispatch(const std::string& document, CommandContext& context, std::string_view& command) const;
  Reply CheckPatientSequence(const std::string& document, CommandContext& context) const;
  Reply FetchAllMessages(const std::string& document, CommandContext& context) const;
  Reply SendAttachment(const std::string& document, CommandContext& context) const;
  Reply SetFKRelease(std::string_view newVersion) const;
  Reply Run(Operation operation, std::string_view commandName, const std::string& document,
            CommandContext& context) const;

  CommandHost& module_;
  const CommandCipher& cipher_;
  const CommandHandlers& handlers_;
};

}  // namespace vardbro
