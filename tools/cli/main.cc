// vardbro-cli: sends one command to a running vardbro, prints the reply.
#include <httplib.h>

#include <iostream>
#include <optional>
#include <string>

#include "cli/cli_options.h"
#include "cli/command_request.h"
#include "cli/registry_settings.h"
#include "program/service/command_line.h"
#include "util/encoding.h"

namespace vardbro {
namespace {

// Sends the one command to host and port and prints the decoded reply. The registry file is
// consulted only when the options lack the port or a key is needed.
class CommandClient {
 public:
  explicit CommandClient(const CliOptions& options) : options_(options), settings_(options.registryFile) {}

  int Run() {
    int port = 0;
    std::string target;
    // Settings are resolved before connecting, so a bad registry file ends with exit code 2 and no
    // request is sent.
    try {
      port = options_.port ? *options_.port : settings_.Port();
      target =
          options_.encrypt ? EncryptedRequestTarget(Cipher(), options_.command) : PlainRequestTarget(options_.command);
    } catch (const SettingsError& error) {
      std::cerr << "vardbro-cli: " << error.what() << "\n";
      return ExitUsage;
    }

    httplib::Client client(options_.host, port);
    client.set_url_encode(false);  // the target is percent-encoded already
    client.set_connection_timeout(options_.timeoutSeconds);
    client.set_read_timeout(options_.timeoutSeconds);
    client.set_write_timeout(options_.timeoutSeconds);
    const httplib::Result result = client.Get(target);
    if (!result) {
      std::cerr << "vardbro-cli: no answer from " << options_.host << ":" << port << " ("
                << httplib::to_string(result.error()) << " error)\n";
      return ExitUnreachable;
    }
    // A non-200 status is reported, but the body is still printed, and the exit code is then 1
    // even for an "OK:" body.
    if (result->status != 200) std::cerr << "vardbro-cli: HTTP status " << result->status << "\n";

    const std::string reply = ReplyOf(result->body);
    std::cout << reply << "\n";
    return result->status == 200 ? ExitCodeForReply(reply) : ExitOtherReply;
  }

 private:
  // Keyed on first use: a plain command needs no key.
  const CommandCipher& Cipher() {
    // The key from --key comes first, else the registry's. The same cipher then decrypts the reply
    // to the request it encrypted.
    if (!cipher_) cipher_.emplace(options_.key ? *options_.key : settings_.Key());
    return *cipher_;
  }

  // When an encrypted reply cannot be decrypted, or no key can be loaded, the warning is written
  // and the raw body is printed after it, converted from ISO-8859-1 like a plain reply.
  std::string ReplyOf(const std::string& body) {
    if (IsEncryptedReply(body)) {
      try {
        if (auto plain = DecryptReply(Cipher(), body)) return *plain;
        std::cerr << "vardbro-cli: the encrypted reply cannot be decrypted with this key\n";
      } catch (const SettingsError& error) {
        std::cerr << "vardbro-cli: the reply is encrypted and " << error.what() << "\n";
      }
    }
    return Latin1ToUtf8(body);
  }

  const CliOptions& options_;
  RegistrySettings settings_;
  std::optional<CommandCipher> cipher_;
};

}  // namespace
}  // namespace vardbro

// Parse errors end with 2 and --help ends with 0, both before any settings are read or any
// connection is made.
int main(int argc, char** argv) {
  using namespace vardbro;
  CliOptions options;
  try {
    options = ParseCliOptions(argc, argv);
  } catch (const UsageError& error) {
    std::cerr << "vardbro-cli: " << error.what() << " (vardbro-cli --help shows the usage)\n";
    return ExitUsage;
  }
  if (options.help) {
    std::cout << CliUsageText();
    return 0;
  }
  return CommandClient(options).Run();
}
