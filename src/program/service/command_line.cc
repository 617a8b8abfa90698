/*
 * Parses the start-up command line in two stages. ParseCommandLine takes out the Linux options
 * --registry and --help and keeps every other word in order. The helpers below read run-mode
 * switches and the CLOSEOLD hand-over from those leftover arguments. ResolveRegistryFile chooses
 * the settings file, and UsageText builds the help from the same constants.
 */
#include "program/service/command_line.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "host/registry/settings.h"
#include "program/service/systemd_unit.h"
#include "util/text.h"

namespace vardbro {

namespace {

constexpr std::string_view kRegistryOption = "--registry";
constexpr std::string_view kHelpOption = "--help";

// Both spellings of the option pass through here, so "--registry a --registry=b" is caught as a
// repeat and "--registry=" as a missing name.
void SetRegistryFile(CommandLine& commandLine, std::string_view file) {
  if (file.empty()) throw UsageError("--registry needs a file name");
  if (commandLine.registryFile) throw UsageError("--registry is given more than once");
  commandLine.registryFile = std::filesystem::path(file);
}

// The rest of the word must equal the name. "--install" therefore leaves "-install" after its
// first character and matches no switch.
bool IsSwitchCharacter(char c) { return c == '-' || c == '/' || c == '\\'; }

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine commandLine;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == kHelpOption) {
      commandLine.help = true;
    } else if (argument == kRegistryOption) {
      // A following option is far more likely a forgotten file name than a
      // file whose name starts with "-"; such a file can still be given as
      // --registry=FILE.
      if (i + 1 == argc || std::string_view(argv[i + 1]).starts_with('-')) {
        // Testing i + 1 == argc first covers the option standing last, and it also keeps argv[i +
        // 1] from being read beyond argc.
        throw UsageError("--registry needs a file name");
      }
      SetRegistryFile(commandLine, argv[++i]);
    } else if (argument.starts_with(kRegistryOption) && argument[kRegistryOption.size()] == '=') {
      SetRegistryFile(commandLine, argument.substr(kRegistryOption.size() + 1));
    } else if (argument.starts_with("--")) {
      throw UsageError("unknown option " + std::string(argument) +
                       " (switches are written /SERVICE, -SERVICE or \\SERVICE; see --help)");
    } else {
      // Single-dash and slash words such as "/SERVICE" or "-service" are kept here for ModeOf,
      // HasSwitch and IsCloseOld.
      commandLine.arguments.emplace_back(argument);
    }
  }
  return commandLine;
}

bool HasSwitch(const std::vector<std::string>& arguments, std::string_view name) {
  return std::ranges::any_of(arguments, [name](std::string_view argument) {
    return argument.size() > 1 && IsSwitchCharacter(argument.front()) && IEquals(argument.substr(1), name);
  });
}

RunMode ModeOf(const std::vector<std::string>& arguments) {
  if (HasSwitch(arguments, "INSTALL")) return RunMode::Install;
  if (HasSwitch(arguments, "UNINSTALL")) return RunMode::Uninstall;
  if (HasSwitch(arguments, "SERVICE")) return RunMode::Service;
  return RunMode::Application;
}

bool IsCloseOld(const std::vector<std::string>& arguments) {
  return !arguments.empty() && arguments.front() == "CLOSEOLD";
}

pid_t CloseOldProcessId(const std::vector<std::string>& arguments) {
  if (arguments.size() < 2) return 0;
  const std::string& text = arguments[1];
  pid_t pid = 0;
  const char* end = text.data() + text.size();
  // from_chars accepts no leading space and reports overflow as an error, so " 12" and
  // "99999999999999999999" give 0. The stop != end test rejects trailing text, as in "12abc".
  const auto [stop, error] = std::from_chars(text.data(), end, pid);
  // "-5" parses as a negative number, which the sign check turns into 0.
  if (error != std::errc() || stop != end || pid < 0) return 0;
  return pid;
}

std::filesystem::path ResolveRegistryFile(const CommandLine& commandLine) {
  if (commandLine.registryFile) return *commandLine.registryFile;
  const std::string variable(kRegistryFileVariable);
  // An empty variable counts as unset, so VARDBRO_REGISTRY= falls through to the default.
  if (const char* file = std::getenv(variable.c_str()); file != nullptr && *file != '\0') {
    return file;
  }
  return std::filesystem::path(kDefaultRegistryFile);
}

// The environment names and defaults are inserted from the named constants, not spelled out.
std::string UsageText() {
  std::string text;
  text +=
      "Norvida Vardbro: connects the clinic's practice database with the TANDEN service of "
      "Försäkringskassan.\n\n";
  text += "Usage: vardbro [--registry FILE] [/SERVICE | /INSTALL | /UNINSTALL | CLOSEOLD PID]\n\n";
  text += "  (no switch)       run as an ordinary program in the foreground (application mode)\n";
  text += "  /SERVICE          run as the systemd service norvidafk (its unit starts it this way)\n";
  text += "  /INSTALL          write and enable the systemd unit norvidafk.service, then end\n";
  text += "  /UNINSTALL        disable and remove the systemd unit, then end\n";
  text += "  CLOSEOLD PID      application mode, after waiting up to 10 s for the old instance\n";
  text += "                    with process id PID to end\n";
  text += "  Switches may start with \"/\", \"-\" or \"\\\" and are not case-sensitive.\n\n";
  text += "  --registry FILE   the settings file (registry export format); also --registry=FILE\n";
  text += "  --help            show this text and end\n\n";
  text += "Environment:\n";
  text += "  " + std::string(kRegistryFileVariable) + "     the settings file when --registry is not given (default " +
          std::string(kDefaultRegistryFile) + ")\n";
  text += "  TMPDIR               the temporary directory (default /tmp); in application mode the\n";
  text += "                       log files are written to $TMPDIR/NV_Vardbro_LoggDir/\n";
  text += "  LOGS_DIRECTORY       the service's log folder (default /var/log/vardbro)\n";
  text += "  STATE_DIRECTORY      the service's state folder, with the answers set aside while a\n";
  text += "                       database is away (default /var/lib/vardbro)\n";
  text += "  " + std::string(kSystemdDirectoryVariable) + "  where /INSTALL and /UNINSTALL put the unit (default " +
          std::string(kSystemUnitDirectory) + ")\n";
  return text;
}

}  // namespace vardbro
