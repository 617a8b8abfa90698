#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "command/command_key.h"

// The settings vardbro-cli takes from the installation's registry file when
// the command line does not give them. The file is opened on first use only.
namespace vardbro {

// A registry file or value that cannot be used; the message says which.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class RegistrySettings {
 public:
  // --registry FILE when given, else $VARDBRO_REGISTRY, else the default file.
  explicit RegistrySettings(std::optional<std::filesystem::path> registryOption);

  // \Port TcpIPPort (8080 when it is no whole number); SettingsError when it
  // is a number outside 1..65535 or the file cannot be read.
  int Port();
  // As the server loads it: \Security CommandKey, else the built-in key.
  // SettingsError when the value is not a key or the file cannot be read.
  CommandKey Key();

 private:
  void Open();

  std::optional<std::filesystem::path> registryOption_;
  bool opened_ = false;
};

}  // namespace vardbro
