#pragma once

#include <string>
#include <string_view>

#include "command/command_cipher.h"

// The encrypted command form, "/@LB3@" + Base64 of the ciphertext, for
// commands and replies alike. Texts are UTF-8 in the program and
// Windows-1252 inside the ciphertext.
namespace vardbro {

inline constexpr std::string_view kEncryptedFormMarker = "/@LB3@";

// The encrypted form of a document: a leading "/" is dropped and the rest is
// encrypted. The empty text, too, gets its one fill block, so that a client
// always receives something it can decrypt.
std::string EncryptedForm(const CommandCipher& cipher, std::string_view document);

struct DecodedDocument {
  std::string document;
  bool encrypted = false;
};

// A document that contains the marker loses it (first occurrence) and the rest
// is decrypted: "/" + the plain text, counted as encrypted. A document
// without the marker, or whose rest is no valid ciphertext (bad Base64, not
// whole blocks, a final count above 7), stays as it is and counts as plain.
DecodedDocument DecodeDocument(const CommandCipher& cipher, std::string_view document);

// DecodeDocument's text alone, as the handlers read their parameters.
std::string DecodeData(const CommandCipher& cipher, std::string_view document);

// The reply as it goes back: unchanged for a plain request, the encrypted form
// for an encrypted one (an empty reply then becomes the encrypted empty text).
std::string EncodeReply(const CommandCipher& cipher, std::string_view reply, bool requestWasEncrypted);

}  // namespace vardbro
