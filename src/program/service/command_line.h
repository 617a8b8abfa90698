#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// What the program was asked to do at start: our own Linux options, the run
// mode switches and the hand-over from an old instance.
namespace vardbro {

// A command line that cannot be obeyed; the message says what is wrong.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CommandLine {
  // Everything that is not one of our own options, in the given order.
  std::vector<std::string> arguments;
  // --registry FILE or --registry=FILE, wherever it stands.
  std::optional<std::filesystem::path> registryFile;
  // --help
  bool help = false;
};

// argv[0] is the program itself. Throws UsageError for an unknown "--" option,
// a --registry without a file name and a --registry given twice.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// True when one argument is the switch `name`: "-", "/" or "\" followed by
// exactly that name in any letter case ("/SERVICE", "-service", "\Service").
bool HasSwitch(const std::vector<std::string>& arguments, std::string_view name);

enum class RunMode { Install, Uninstall, Service, Application };

// INSTALL before UNINSTALL before SERVICE; none of them is application mode.
RunMode ModeOf(const std::vector<std::string>& arguments);

// The hand-over from an old instance: the first argument is exactly
// "CLOSEOLD" and the second the old instance's process id.
bool IsCloseOld(const std::vector<std::string>& arguments);
// The second argument as a whole positive decimal number; 0 when it is
// missing, not a number or out of range.
pid_t CloseOldProcessId(const std::vector<std::string>& arguments);

// The settings file: the --registry option, else $VARDBRO_REGISTRY when it
// is not empty, else the default under /etc/vardbro.
std::filesystem::path ResolveRegistryFile(const CommandLine& commandLine);

// The text of "vardbro --help".
std::string UsageText();

}  // namespace vardbro
