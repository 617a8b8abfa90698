#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/registry/registry_store.h"

// Access to the settings registry. All reads and writes of the program go
// through these operations on the one process-wide store; none of them fails
// for a missing key or value.
namespace vardbro {

enum class RegistryRoot { LocalMachine, CurrentUser };

// Below HKEY_LOCAL_MACHINE; every topic subkey hangs under it.
inline constexpr std::string_view kProductKey = "SOFTWARE\\Norvida\\Vardbro";

// The default place of the registry file and the environment variable that
// overrides it (a --registry option overrides both).
inline constexpr std::string_view kDefaultRegistryFile = "/etc/vardbro/vardbro.reg";
inline constexpr std::string_view kRegistryFileVariable = "VARDBRO_REGISTRY";

// Opens (replaces) the process-wide store. Called once at start-up, before
// any other thread exists; tests call it to point at a file of their own.
RegistryStore& OpenProcessRegistry(const std::filesystem::path& file);
RegistryStore& ProcessRegistry();

// The full path of product key + subkey, as the store names keys
// ("HKEY_LOCAL_MACHINE\SOFTWARE\Norvida\Vardbro\Organisation").
std::string ProductKeyPath(std::string_view subkey);

// Product key + subkey ("\Logging", or empty for the product key itself).
std::string ReadSetting(std::string_view subkey, std::string_view valueName);
void WriteSetting(std::string_view subkey, std::string_view valueName, std::string_view text);
// ReadSetting on "\Organisation\OrgNr<index>" + subkey.
std::string ReadOrgSetting(int index, std::string_view subkey, std::string_view valueName);

// Any key below a root. Reads give at most the first 1024 characters, empty
// text when the key or value is missing.
std::string RegReadString(RegistryRoot root, std::string_view key, std::string_view valueName);
std::string RegReadString(RegistryRoot root, std::string_view key, std::string_view valueName,
                          std::string_view defaultText);
bool RegWriteString(RegistryRoot root, std::string_view key, std::string_view valueName, std::string_view text);
bool RegWriteDWord(RegistryRoot root, std::string_view key, std::string_view valueName, uint32_t value);
bool RegKeyExists(RegistryRoot root, std::string_view key);
// The names of the keys directly below a key; empty when it has none.
std::vector<std::string> RegSubkeyNames(RegistryRoot root, std::string_view key);
bool RegDeleteKey(RegistryRoot root, std::string_view key);

}  // namespace vardbro
