#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "command/command_cipher.h"

namespace vardbro {

// The password of a clinic's PKCS#12 certificate from the PASSWD column of
// KLINIKCERTIFIKAT, which the clinics' tools write like an encrypted command:
// Base64 of the ciphertext of the Windows-1252 text. Gives the password as
// UTF-8; nullopt when the column holds no such text.
std::optional<std::string> DecodeCertificatePassword(const CommandCipher& cipher, std::string_view passwd);

}  // namespace vardbro
