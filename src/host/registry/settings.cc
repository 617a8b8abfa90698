/*
 * Maps the settings calls onto one process-wide RegistryStore. Every call builds a full key name
 * by putting a root hive name in front of the key, then forwards to the store that ProcessRegistry
 * returns. Product helpers put kProductKey before a subkey, and organisation helpers also insert
 * "\Organisation\OrgNr<index>". The store lives in a function-local slot: OpenProcessRegistry
 * replaces it, and ProcessRegistry opens the default file on first use if nothing was opened.
 * String reads are cut to 1024 UTF-16 units, and a missing value becomes empty text.
 */
#include "host/registry/settings.h"

#include <memory>
#include <mutex>

#include "util/text.h"

namespace vardbro {

namespace {

// Reads give at most this many UTF-16 characters, as the buffer the settings
// have always been read into.
constexpr size_t kMaxReadCharacters = 1024;

// A function-local static is built on first use, so it does not depend on the order in which
// statics of other files are initialised; handing out a reference lets OpenProcessRegistry swap
// the store in place.
std::unique_ptr<RegistryStore>& ProcessRegistrySlot() {
  static std::unique_ptr<RegistryStore> store;
  return store;
}

// Any root other than LocalMachine maps to HKEY_CURRENT_USER. A backslash is added only when the
// key lacks one, so "SOFTWARE\X" and "\SOFTWARE\X" both give "HKEY_LOCAL_MACHINE\SOFTWARE\X".
std::string FullKey(RegistryRoot root, std::string_view key) {
  std::string full = root == RegistryRoot::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
  if (!key.starts_with('\\')) full += '\\';
  full += key;
  return full;
}

// Plain concatenation, so a subkey must start with a backslash or be empty: "Logging" would fuse
// into "...VardbroLogging".
std::string ProductKey(std::string_view subkey) { return std::string(kProductKey) + std::string(subkey); }

}  // namespace

std::string ProductKeyPath(std::string_view subkey) { return FullKey(RegistryRoot::LocalMachine, ProductKey(subkey)); }

RegistryStore& OpenProcessRegistry(const std::filesystem::path& file) {
  // Assigning the unique_ptr destroys the previous store, so references obtained from it earlier
  // must not be used afterwards.
  ProcessRegistrySlot() = std::make_unique<RegistryStore>(file);
  return *ProcessRegistrySlot();
}

RegistryStore& ProcessRegistry() {
  static std::once_flag defaultOpened;
  // The default file is opened at most once and only if no store exists yet; the slot is read
  // again on every call, so a later OpenProcessRegistry still takes effect.
  std::call_once(defaultOpened, [] {
    if (!ProcessRegistrySlot()) OpenProcessRegistry(std::string(kDefaultRegistryFile));
  });
  return *ProcessRegistrySlot();
}

std::string ReadSetting(std::string_view subkey, std::string_view valueName) {
  return RegReadString(RegistryRoot::LocalMachine, ProductKey(subkey), valueName);
}

void WriteSetting(std::string_view subkey, std::string_view valueName, std::string_view text) {
  RegWriteString(RegistryRoot::LocalMachine, ProductKey(subkey), valueName, text);
}

std::string ReadOrgSetting(int index, std::string_view subkey, std::string_view valueName) {
  // Index 3 with "\DataProvider" reads "\Organisation\OrgNr3\DataProvider" below the product key.
  return ReadSetting("\\Organisation\\OrgNr" + std::to_string(index) + std::string(subkey), valueName);
}

std::string RegReadString(RegistryRoot root, std::string_view key, std::string_view valueName) {
  std::optional<std::string> text = ProcessRegistry().ReadText(FullKey(root, key), valueName);
  // The cut counts UTF-16 units, not bytes: 1500 "ö" come back as 1024 "ö", which is 2048 bytes.
  return text ? CutToUtf16Units(std::move(*text), kMaxReadCharacters) : std::string();
}

std::string RegReadString(RegistryRoot root, std::string_view key, std::string_view valueName,
                          std::string_view defaultText) {
  // The check is on the result, so a stored empty text falls back to defaultText just as a missing
  // value does.
  std::string text = RegReadString(root, key, valueName);
  return text.empty() ? std::string(defaultText) : text;
}

bool RegWriteString(RegistryRoot root, std::string_view key, std::string_view valueName, std::string_view text) {
  return ProcessRegistry().WriteString(FullKey(root, key), valueName, text);
}

bool RegWriteDWord(RegistryRoot root, std::string_view key, std::string_view valueName, uint32_t value) {
  return ProcessRegistry().WriteDWord(FullKey(root, key), valueName, value);
}

std::vector<std::string> RegSubkeyNames(RegistryRoot root, std::string_view key) {
  return ProcessRegistry().SubkeyNames(FullKey(root, key));
}

bool RegKeyExists(RegistryRoot root, std::string_view key) { return ProcessRegistry().KeyExists(FullKey(root, key)); }

bool RegDeleteKey(RegistryRoot root, std::string_view key) { return ProcessRegistry().DeleteKey(FullKey(root, key)); }

}  // namespace vardbro
