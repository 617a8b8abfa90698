/*
 * Undoes the three layers that the clinics' tools put on a certificate password: Base64, then the
 * command cipher, then Windows-1252. A failure at either of the first two steps gives nullopt.
 */
#include "command/certificate_password.h"

#include "util/base64.h"
#include "util/encoding.h"
#include "util/text.h"

namespace vardbro {

std::optional<std::string> DecodeCertificatePassword(const CommandCipher& cipher, std::string_view passwd) {
  const std::optional<std::string> cipherText = Base64Decode(Trim(passwd));
  if (!cipherText) return std::nullopt;
  const std::optional<std::string> plain = cipher.Decrypt(*cipherText);
  if (!plain) return std::nullopt;
  return Cp1252ToUtf8(*plain);
}

}  // namespace vardbro
