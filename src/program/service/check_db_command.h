#pragma once

// "vardbro [--registry FILE] check-db [--org N]" on the program's command
// line: the operator's database check, run in place of the service program.
namespace vardbro {

// Whether the command line asks for the check.
bool IsCheckDbCommand(int argc, const char* const* argv);

// The check run from the command line, with the running program's version;
// usage errors give 2 with a message on stderr.
int RunCheckDbCommand(int argc, const char* const* argv);

}  // namespace vardbro
