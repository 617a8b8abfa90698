#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vardbro {

// Value types with the registry's own numbers, so that hex(n): lines keep
// their meaning.
enum RegistryValueType : uint32_t {
  RegNone = 0,
  RegSz = 1,
  RegExpandSz = 2,
  RegBinary = 3,
  RegDword = 4,
  RegMultiSz = 7,
  RegQword = 11,
};

// A value as the registry keeps it: a type and the raw bytes (strings as
// UTF-16 LE with their terminating zero).
struct RegistryValue {
  std::string name;  // empty for the key's default value ("@")
  uint32_t type = RegSz;
  std::string data;

  bool operator==(const RegistryValue&) const = default;
};

struct RegistryKey {
  std::string path;  // full path with the root, as first written
  std::vector<RegistryValue> values;

  const RegistryValue* FindValue(std::string_view name) const;

  bool operator==(const RegistryKey&) const = default;
};

// The keys of a registry file in file order; keys and value names compare
// without regard to letter case.
class RegistryData {
 public:
  const RegistryKey* FindKey(std::string_view path) const;
  // Creates the key and every missing parent below the root.
  RegistryKey& CreateKey(std::string_view path);
  // Removes the key and all keys below it.
  void DeleteKey(std::string_view path);
  void SetValue(std::string_view path, RegistryValue value);
  void DeleteValue(std::string_view path, std::string_view name);

  const std::vector<RegistryKey>& Keys() const { return keys_; }

 private:
  void RebuildIndex();

  std::vector<RegistryKey> keys_;
  std::unordered_map<std::string, size_t> index_;  // folded path -> position in keys_
};

// Registry strings: UTF-8 inside the program, UTF-16 LE with a terminating
// zero in the stored value. Decoding stops at the first zero character.
std::string EncodeRegistryString(std::string_view text);
std::string DecodeRegistryString(std::string_view data);

// DWORDs are stored as four bytes, least significant first.
std::string DWordData(uint32_t value);
uint32_t DWordOf(std::string_view data);  // data must hold 4 bytes

}  // namespace vardbro
