#include "host/config/command_port.h"

#include "host/registry/settings.h"
#include "util/text.h"

namespace vardbro {

int ReadTcpIPPort() { return ParseInteger(ReadSetting("\\Port", "TcpIPPort")).value_or(8080); }

}  // namespace vardbro
