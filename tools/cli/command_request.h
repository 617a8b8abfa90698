#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "command/command_cipher.h"

// What vardbro-cli puts on the wire and how it reads the answer.
namespace vardbro {

// Percent-encodes every byte that may not stand in the path of a request
// target as it is: all but letters, digits and - . _ ~ / : @ ! $ & ' ( ) * , ; =
// ("+" too, which some servers read as a blank).
std::string PercentEncodePath(std::string_view bytes);

// "/" + the command as UTF-8, percent-encoded.
std::string PlainRequestTarget(std::string_view command);
// The encrypted form of "/" + the command (Windows-1252 inside), percent-encoded.
std::string EncryptedRequestTarget(const CommandCipher& cipher, std::string_view command);

bool IsEncryptedReply(std::string_view body);
// The plain text of an encrypted reply body as UTF-8; nullopt when it cannot
// be decrypted (another key, a damaged text).
std::optional<std::string> DecryptReply(const CommandCipher& cipher, std::string_view body);

enum CliExitCode { ExitOkReply = 0, ExitOtherReply = 1, ExitUsage = 2, ExitUnreachable = 3 };

CliExitCode ExitCodeForReply(std::string_view reply);

}  // namespace vardbro
