#pragma once

namespace vardbro {

// The whole program: reads the command line, writes the registry defaults,
// repairs the service registration, then installs, uninstalls or runs the
// engine in service or application mode until SIGTERM or SIGINT. Returns the
// process's exit code.
int RunVardbro(int argc, const char* const* argv);

}  // namespace vardbro
