/*
 * Keeps one handler per operation, and registering an operation again replaces its handler. Run
 * answers an unregistered operation with an error that names the command as received.
 */
#include "command/command_handlers.h"

namespace vardbro {

void CommandHandlers::Register(Operation operation, CommandHandler handler) {
  handlers_[operation] = std::move(handler);
}

Reply CommandHandlers::Run(Operation operation, std::string_view commandName, CommandRequest& request) const {
  const auto found = handlers_.find(operation);
  if (found == handlers_.end()) {
    return Reply::Error("\"" + std::string(commandName) + "\" - Funktionen finns inte i denna version av Vardbro.");
  }
  // Exceptions from the handler are not caught here and pass through to the caller.
  return found->second(request);
}

}  // namespace vardbro
