/*
 * Members are initialized in declaration order, so cipher_ and handlers_ exist before dispatcher_
 * and server_ take references to them.
 */
#include "command/command_front_end.h"

namespace vardbro {

CommandFrontEnd::CommandFrontEnd(CommandHost& module)
    : cipher_(LoadCommandKey()), dispatcher_(module, cipher_, handlers_), server_(module, dispatcher_) {}

}  // namespace vardbro
