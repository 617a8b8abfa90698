#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/registry/registry_data.h"

namespace vardbro {

// The settings registry, kept in a text file in the registry-export format
// ("Windows Registry Editor Version 5.00", [HKEY_...\key] sections, "Name"="text",
// dword: and hex(n): values), so that an export from a Windows installation
// can be used as it is.
//
// Keys are full paths that start with the root, for example
// "HKEY_LOCAL_MACHINE\SOFTWARE\Norvida\Vardbro\Logging"; keys and value names compare without regard to
// letter case, as in the registry. Every write goes to disk at once, atomically
// (temporary file + rename) and serialised by an advisory lock, so several
// threads and processes may read and write together. Reads notice when the file
// was changed by someone else and load it again. The file may hold passwords
// (connection strings): it is always written for its owner alone (0600).
//
// A write never leaves a file that does not load: a text that cannot be kept
// as it is (a zero character, bytes that are no UTF-8) is refused, and the
// new file is read back and compared with what was meant before it replaces
// the old one.
//
// A file that exists but cannot be parsed is never lost: a copy is kept beside
// it before anything is written, and LoadProblem() tells what happened.
class RegistryStore {
 public:
  // Never throws: a missing file is an empty registry, an unreadable one is
  // reported through LoadProblem().
  explicit RegistryStore(std::filesystem::path file);
  ~RegistryStore();
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  const std::filesystem::path& File() const { return file_; }

  // The value as a string read of it gives: the text of a string value, the
  // first string of a multi-string, or the value's bytes read as UTF-16 up to
  // the first zero for other types. nullopt when the key or value is missing.
  std::optional<std::string> ReadText(std::string_view key, std::string_view name) const;
  std::optional<uint32_t> ReadDWord(std::string_view key, std::string_view name) const;
  bool KeyExists(std::string_view key) const;
  // The names of the keys directly below `key`, each once, in file order.
  std::vector<std::string> SubkeyNames(std::string_view key) const;

  // Create the key (and its parents) when needed. False when the value could
  // not be stored; LastError() then says why.
  bool WriteString(std::string_view key, std::string_view name, std::string_view text);
  bool WriteDWord(std::string_view key, std::string_view name, uint32_t value);
  // Removes the key with all its values and subkeys; true also when it did not exist.
  bool DeleteKey(std::string_view key);
  // Reads and changes the keys in one step that no other writer, of this
  // process or another, comes between (a check and the write it decides).
  // `change` returns false to leave the file as it is. False when the change
  // could not be stored or `change` threw; LastError() then says why.
  bool Update(const std::function<bool(RegistryData&)>& change);

  std::string LastError() const;
  // Set when the file existed but could not be parsed: what was wrong and where
  // the copy of it was kept. The store then starts empty.
  std::optional<std::string> LoadProblem() const;

 private:
  class Model;
  struct FileStamp;

  // Loads the file again when it is no longer the one the model was read from.
  void RefreshIfChanged() const;
  void LoadLocked() const;
  bool Modify(const std::function<bool(Model&)>& change);

  std::filesystem::path file_;
  mutable std::shared_mutex mutex_;
  mutable std::unique_ptr<Model> model_;
  mutable std::unique_ptr<FileStamp> stamp_;
  mutable std::string lastError_;
  mutable std::optional<std::string> loadProblem_;
  // Set when an unreadable file could not be copied aside: writing would lose it.
  mutable bool writesRefused_ = false;
};

}  // namespace vardbro
