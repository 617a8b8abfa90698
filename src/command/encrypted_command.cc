/*
 * Converts command documents between the plain UTF-8 form and the marker-plus-Base64 form,
 * encrypting Windows-1252 bytes. Decoding falls back to the unchanged input on any failure.
 */
#include "command/encrypted_command.h"

#include "util/base64.h"
#include "util/encoding.h"

namespace vardbro {

std::string EncryptedForm(const CommandCipher& cipher, std::string_view document) {
  // The slash is dropped here because DecodeDocument prepends "/" again, so a round trip gives
  // back the same document.
  if (document.starts_with('/')) document.remove_prefix(1);
  return std::string(kEncryptedFormMarker) + Base64Encode(cipher.Encrypt(Utf8ToCp1252(document)));
}

DecodedDocument DecodeDocument(const CommandCipher& cipher, std::string_view document) {
  const size_t marker = document.find(kEncryptedFormMarker);
  if (marker == std::string_view::npos) return {std::string(document), false};
  // The text before the first marker and the text after it are joined, so anything in front of the
  // marker becomes part of the Base64.
  std::string rest(document.substr(0, marker));
  rest += document.substr(marker + kEncryptedFormMarker.size());
  const auto cipherText = Base64Decode(rest);
  // A Base64 or decryption failure returns the input unchanged, marked as plain.
  if (!cipherText) return {std::string(document), false};
  const auto plain = cipher.Decrypt(*cipherText);
  if (!plain) return {std::string(document), false};
  return {"/" + Cp1252ToUtf8(*plain), true};
}

std::string DecodeData(const CommandCipher& cipher, std::string_view document) {
  return DecodeDocument(cipher, document).document;
}

std::string EncodeReply(const CommandCipher& cipher, std::string_view reply, bool requestWasEncrypted) {
  return requestWasEncrypted ? EncryptedForm(cipher, reply) : std::string(reply);
}

}  // namespace vardbro
