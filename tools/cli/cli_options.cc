/*
 * Turns vardbro-cli's arguments into CliOptions in one pass. An argument counts as an option when
 * it starts with "-", is not "-" alone and does not come after "--"; every other argument is
 * collected as a COMMAND candidate. Each option is split at its first "=" into a name and an
 * inline value, and an option that takes a value otherwise consumes the argument that follows it.
 * Numbers are checked by WholeNumberIn, and every refusal is a UsageError. CliUsageText is the
 * help text that main prints for --help.
 */
#include "cli/cli_options.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "host/registry/settings.h"
#include "program/service/command_line.h"

namespace vardbro {

namespace {

// Accepts the text only when from_chars consumes all of it as an int from lowest to highest. For
// --port, "70000" parses but is above 65535, "http" and "80x" are not consumed in full, and an
// empty inline value such as "--port=" is refused the same way.
int WholeNumberIn(std::string_view option, std::string_view text, int lowest, int highest) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < lowest || value > highest) {
    throw UsageError(std::string(option) + " needs a whole number from " + std::to_string(lowest) + " to " +
                     std::to_string(highest) + ", not \"" + std::string(text) + "\"");
  }
  return value;
}

}  // namespace

CliOptions ParseCliOptions(int argc, const char* const* argv) {
  CliOptions options;
  std::vector<std::string> commands;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // After "--", every argument is a command even when it starts with "-". A lone "-" is also
    // taken as a command.
    if (optionsEnded || !argument.starts_with("-") || argument == "-") {
      commands.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // With no "=", find gives npos, so the name is the whole argument and inlineValue stays empty.
    // "--port=8080" gives the name "--port" and the value "8080".
    const size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    std::optional<std::string_view> inlineValue;
    if (equals != std::string_view::npos) inlineValue = argument.substr(equals + 1);
    // Consumes the next argument by advancing i, so the loop skips it. "Get_Version --port" throws
    // here because nothing follows.
    const auto value = [&]() -> std::string_view {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= argc) throw UsageError(std::string(name) + " needs a value");
      return argv[++i];
    };
    // Flags refuse an inline value, so "--encrypt=yes" is a usage error rather than being read as
    // true.
    const auto noValue = [&] {
      if (inlineValue) throw UsageError(std::string(name) + " takes no value");
    };

    if (name == "--help" || name == "-h") {
      noValue();
      options.help = true;
    } else if (name == "--encrypt") {
      noValue();
      options.encrypt = true;
    } else if (name == "--host") {
      options.host = value();
      if (options.host.empty()) throw UsageError("--host needs a host name or address");
    } else if (name == "--port") {
      options.port = WholeNumberIn(name, value(), 1, 65535);
    } else if (name == "--timeout") {
      options.timeoutSeconds = WholeNumberIn(name, value(), 1, 86400);
    } else if (name == "--key") {
      options.key = ParseCommandKey(value());
      if (!options.key) throw UsageError("--key needs exactly 32 hexadecimal digits");
    } else if (name == "--registry") {
      const std::string_view file = value();
      if (file.empty()) throw UsageError("--registry needs a file name");
      options.registryFile = std::filesystem::path(file);
    } else {
      throw UsageError("unknown option " + std::string(name));
    }
  }
  // With --help the COMMAND count is not checked, so "--help" alone is accepted; unknown options
  // and bad values have already thrown by this point.
  if (options.help) return options;
  if (commands.size() != 1) {
    throw UsageError(commands.empty() ? "no COMMAND given" : "more than one COMMAND given");
  }
  // The leading "/" of the document is the client's to add; accept it typed anyway.
  std::string_view command = commands.front();
  // Only one leading "/" is removed. "/" alone becomes empty and is refused, while "//x" keeps
  // "/x".
  if (command.starts_with('/')) command.remove_prefix(1);
  if (command.empty()) throw UsageError("COMMAND is empty");
  options.command = command;
  return options;
}

std::string CliUsageText() {
  return "Sends one command to a running vardbro and prints its reply.\n\n"
         "Usage: vardbro-cli [OPTIONS] COMMAND\n\n"
         "  COMMAND           the command without its leading \"/\", e.g. Get_Version or\n"
         "                    \"Check_Patient,orgnr=5566778899,connectionstring=Provider=...\"\n"
         "  --host H          the machine vardbro runs on (default 127.0.0.1)\n"
         "  --port P          its command port (default \\Port TcpIPPort of the registry file,\n"
         "                    else 8080)\n"
         "  --encrypt         send the command in the encrypted form\n"
         "  --key HEX32       the command key as 32 hexadecimal digits (default \\Security\n"
         "                    CommandKey of the registry file, else the built-in key)\n"
         "  --registry FILE   the settings file (default $" +
         std::string(kRegistryFileVariable) + ", else " + std::string(kDefaultRegistryFile) +
         ")\n"
         "  --timeout S       give up after S seconds without an answer (default 60)\n"
         "  --help            show this text\n\n"
         "The reply is printed as UTF-8; an encrypted reply is decrypted first.\n"
         "Exit code: 0 for an \"OK:\" reply, 1 for \"ERROR:\" or any other reply, 2 for a usage\n"
         "or settings error, 3 when the server cannot be reached or does not answer.\n";
}

}  // namespace vardbro
