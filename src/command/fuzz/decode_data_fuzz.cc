// DecodeData on any request document: it must never crash, leave every
// document it cannot decrypt exactly as it came, and whatever it decrypts must
// survive the reply's encryption unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "command/encrypted_command.h"
#include "util/encoding.h"

namespace {

const vardbro::CommandCipher& Cipher() {
  static const vardbro::CommandCipher kCipher(vardbro::DefaultCommandKey());
  return kCipher;
}

void CheckDecoding(const std::string& document) {
  const vardbro::DecodedDocument decoded = vardbro::DecodeDocument(Cipher(), document);
  if (vardbro::DecodeData(Cipher(), document) != decoded.document) std::abort();
  if (!decoded.encrypted) {
    if (decoded.document != document) std::abort();
    return;
  }
  const std::string reencrypted = vardbro::EncodeReply(Cipher(), decoded.document, true);
  const vardbro::DecodedDocument again = vardbro::DecodeDocument(Cipher(), reencrypted);
  if (!again.encrypted || again.document != decoded.document) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The server hands over the document as UTF-8, from Windows-1252 when the
  // bytes were not UTF-8.
  const std::string document = vardbro::ExternalTextToUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  CheckDecoding(document);
  // The same bytes behind the marker reach the decryption on every input.
  CheckDecoding(std::string(vardbro::kEncryptedFormMarker) + document);
  return 0;
}
