#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "command/block_cipher.h"
#include "command/command_key.h"

namespace vardbro {

// The keyed command cipher over byte strings, in electronic-codebook mode:
// every full 8-byte block is enciphered as it is; the 0 to 7 bytes left over
// go into one final block filled with zero bytes whose 8th byte holds their
// count. A ciphertext is therefore (n div 8 + 1) * 8 bytes long.
//
// Keyed once; it keeps no state between calls, so one instance serves every
// thread.
class CommandCipher {
 public:
  explicit CommandCipher(const CommandKey& key);

  std::string Encrypt(std::string_view plain) const;

  // nullopt for a text that cannot be a ciphertext of this form: empty, not a
  // whole number of blocks, or a final count above 7 (which no encryption
  // produces, so the text is forged or damaged). Fill bytes are not checked.
  std::optional<std::string> Decrypt(std::string_view cipherText) const;

 private:
  CipherTables tables_;
};

}  // namespace vardbro
