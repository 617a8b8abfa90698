/*
 * Resolves the registry file as the server does and reads the command port and key from it for
 * vardbro-cli, opening the file on the first Port or Key call. Every problem surfaces as
 * SettingsError, which main turns into exit code 2.
 */
#include "cli/registry_settings.h"

#include <string>

#include "host/config/command_port.h"
#include "host/registry/settings.h"
#include "program/service/command_line.h"

namespace vardbro {

RegistrySettings::RegistrySettings(std::optional<std::filesystem::path> registryOption)
    : registryOption_(std::move(registryOption)) {}

void RegistrySettings::Open() {
  // opened_ is set only after a successful load, so the second of Port and Key skips reopening the
  // file.
  if (opened_) return;
  CommandLine commandLine;
  commandLine.registryFile = registryOption_;
  const RegistryStore& store = OpenProcessRegistry(ResolveRegistryFile(commandLine));
  // The store has already said on stderr what is wrong with the file.
  if (store.LoadProblem()) {
    throw SettingsError("the settings in " + store.File().string() + " cannot be used");
  }
  opened_ = true;
}

int RegistrySettings::Port() {
  Open();
  const int port = ReadTcpIPPort();
  if (port < 1 || port > 65535) {
    throw SettingsError("\\Port TcpIPPort is " + std::to_string(port) + ", which is no port number");
  }
  return port;
}

CommandKey RegistrySettings::Key() {
  Open();
  try {
    return LoadCommandKey();
  } catch (const CommandKeyError& error) {
    throw SettingsError(error.what());
  }
}

}  // namespace vardbro
