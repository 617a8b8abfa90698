/*
 * Keeps the keys of a registry file in file order, with a hash index from a folded path to the
 * key's position, so lookups ignore letter case and surrounding blanks while each key keeps the
 * spelling it was first given. CreateKey and SetValue add, while DeleteKey and DeleteValue remove;
 * DeleteKey rebuilds the index because erasing shifts positions. The free functions convert
 * strings to UTF-16 LE with a terminating zero and back, and DWORDs to four little-endian bytes
 * and back.
 */
#include "host/registry/registry_data.h"

#include "util/encoding.h"
#include "util/text.h"

namespace vardbro {

namespace {

// The path without blanks around it and without trailing backslashes, however
// they alternate, so that it reads back the same from its own section line.
std::string_view TrimKeyPath(std::string_view path) {
  std::string_view trimmed = Trim(path);
  while (!trimmed.empty() && trimmed.back() == '\\') trimmed = Trim(trimmed.substr(0, trimmed.size() - 1));
  return trimmed;
}

std::string FoldKeyPath(std::string_view path) { return ToUpperAscii(TrimKeyPath(path)); }

bool IsBelow(std::string_view folded, std::string_view foldedParent) {
  // The check for a backslash right after the parent keeps a longer sibling, such as A\BC next to
  // A\B, from counting as below it.
  return folded.size() > foldedParent.size() && folded.starts_with(foldedParent) && folded[foldedParent.size()] == '\\';
}

}  // namespace

const RegistryValue* RegistryKey::FindValue(std::string_view name) const {
  for (const RegistryValue& value : values) {
    if (IEquals(value.name, name)) return &value;
  }
  return nullptr;
}

const RegistryKey* RegistryData::FindKey(std::string_view path) const {
  const auto found = index_.find(FoldKeyPath(path));
  // The pointer points into keys_ and becomes invalid once keys_ grows or loses an element.
  return found == index_.end() ? nullptr : &keys_[found->second];
}

RegistryKey& RegistryData::CreateKey(std::string_view path) {
  const std::string_view trimmed = TrimKeyPath(path);
  // Parents first, so that the file lists them before their subkeys as an
  // export from the registry does; the root alone is not a key of its own.
  for (size_t slash = trimmed.find('\\'); slash != std::string_view::npos; slash = trimmed.find('\\', slash + 1)) {
    const std::string_view parent = trimmed.substr(0, slash);
    // A prefix without a backslash is the root and is skipped; for HKEY_X\A\B this creates
    // HKEY_X\A before HKEY_X\A\B.
    if (parent.find('\\') != std::string_view::npos && !FindKey(parent)) CreateKey(parent);
  }
  const std::string folded = FoldKeyPath(trimmed);
  // An existing key is returned unchanged, so a later path in different letter case does not
  // rename it.
  if (const auto found = index_.find(folded); found != index_.end()) return keys_[found->second];
  index_.emplace(folded, keys_.size());
  keys_.push_back(RegistryKey{std::string(trimmed), {}});
  return keys_.back();
}

void RegistryData::DeleteKey(std::string_view path) {
  const std::string folded = FoldKeyPath(path);
  std::erase_if(keys_, [&](const RegistryKey& key) {
    const std::string keyFolded = FoldKeyPath(key.path);
    return keyFolded == folded || IsBelow(keyFolded, folded);
  });
  RebuildIndex();
}

// An existing value of the same name, ignoring case, keeps its spelling and position and takes the
// new type and data.
void RegistryData::SetValue(std::string_view path, RegistryValue value) {
  RegistryKey& key = CreateKey(path);
  for (RegistryValue& existing : key.values) {
    if (IEquals(existing.name, value.name)) {
      existing.type = value.type;
      existing.data = std::move(value.data);
      return;
    }
  }
  key.values.push_back(std::move(value));
}

// Unlike SetValue this never creates the key; a missing key or value is no error.
void RegistryData::DeleteValue(std::string_view path, std::string_view name) {
  const auto found = index_.find(FoldKeyPath(path));
  if (found == index_.end()) return;
  std::erase_if(keys_[found->second].values, [&](const RegistryValue& value) { return IEquals(value.name, name); });
}

void RegistryData::RebuildIndex() {
  index_.clear();
  for (size_t i = 0; i < keys_.size(); ++i) index_.emplace(FoldKeyPath(keys_[i].path), i);
}

std::string EncodeRegistryString(std::string_view text) {
  std::string data = Utf8ToUtf16Le(text);
  data.append(2, '\0');
  return data;
}

std::string DecodeRegistryString(std::string_view data) {
  // Looks only at whole two-byte units, so a zero low byte followed by a nonzero high byte is no
  // terminator; data without a terminator is converted whole.
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    if (data[i] == '\0' && data[i + 1] == '\0') return Utf16LeToUtf8(data.substr(0, i));
  }
  return Utf16LeToUtf8(data);
}

std::string DWordData(uint32_t value) {
  std::string data(4, '\0');
  // Byte i holds bits 8i to 8i+7, so 0x12345678 becomes the bytes 78 56 34 12.
  for (size_t i = 0; i < 4; ++i) data[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return data;
}

uint32_t DWordOf(std::string_view data) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= uint32_t{static_cast<unsigned char>(data[i])} << (8 * i);
  return value;
}

}  // namespace vardbro
