/*
 * Builds the request target that vardbro-cli sends and reads the reply body. The command gets its
 * "/" prefix, is turned into its encrypted form with the cipher when asked, and is percent-encoded
 * byte by byte. Replies are recognised by the encrypted-form marker, decrypted, and mapped to an
 * exit code.
 */
#include "cli/command_request.h"

#include "command/encrypted_command.h"

namespace vardbro {

namespace {

bool StandsAsItIs(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~/:@!$&'()*,;=").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string PercentEncodePath(std::string_view bytes) {
  static constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (StandsAsItIs(c)) {
      out.push_back(byte);
    } else {
      out.push_back('%');
      // Upper-case hex of the high four bits, then the low four. A blank (0x20) becomes "%20", "+"
      // becomes "%2B", and each byte of a multi-byte UTF-8 character is encoded on its own.
      out.push_back(kHexDigits[c >> 4]);
      out.push_back(kHexDigits[c & 0x0F]);
    }
  }
  return out;
}

std::string PlainRequestTarget(std::string_view command) { return PercentEncodePath("/" + std::string(command)); }

std::string EncryptedRequestTarget(const CommandCipher& cipher, std::string_view command) {
  return PercentEncodePath(EncryptedForm(cipher, "/" + std::string(command)));
}

bool IsEncryptedReply(std::string_view body) { return body.starts_with(kEncryptedFormMarker); }

std::optional<std::string> DecryptReply(const CommandCipher& cipher, std::string_view body) {
  DecodedDocument decoded = DecodeDocument(cipher, body);
  if (!decoded.encrypted) return std::nullopt;
  return decoded.document.substr(1);  // the "/" that decoding puts in front
}

CliExitCode ExitCodeForReply(std::string_view reply) { return reply.starts_with("OK:") ? ExitOkReply : ExitOtherReply; }

}  // namespace vardbro
