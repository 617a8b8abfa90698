#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "command/command_key.h"

// The command line of vardbro-cli.
namespace vardbro {

struct CliOptions {
  std::string host = "127.0.0.1";
  std::optional<int> port;  // else \Port TcpIPPort of the registry file
  bool encrypt = false;
  std::optional<CommandKey> key;  // else \Security CommandKey, else the default
  std::optional<std::filesystem::path> registryFile;
  int timeoutSeconds = 60;
  // The document without its leading "/" ("Get_Version", "Check_Patient,orgnr=...").
  std::string command;
  bool help = false;
};

// Options take their value as the next argument or after "="; "--" ends the
// options. Throws UsageError (program/service/command_line.h) for an unknown
// option, a missing or bad value, and anything but exactly one COMMAND.
CliOptions ParseCliOptions(int argc, const char* const* argv);

std::string CliUsageText();

}  // namespace vardbro
