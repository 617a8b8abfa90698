#include <iostream>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "command/command_front_end.h"
#include "db/check_db.h"
#include "host/service/command_line.h"
#include "host/service/program_entry.h"

namespace {

// "vardbro [--registry FILE] check-db [--org N]": the operator's database
// check; everything else is the service program.
int RunCheckDbCommand(int argc, const char* const* argv, int commandIndex) {
  std::vector<const char*> ownOptions{argv[0]};
  std::vector<std::string> checkArguments;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (i == commandIndex) continue;
    if (argument == "--org" || argument.starts_with("--org=") || argument == "--help") {
      checkArguments.emplace_back(argument);
      if (argument == "--org" && i + 1 < argc) checkArguments.emplace_back(argv[++i]);
    } else {
      ownOptions.push_back(argv[i]);
    }
  }
  try {
    const vardbro::CommandLine commandLine = vardbro::ParseCommandLine(static_cast<int>(ownOptions.size()), ownOptions.data());
    if (!commandLine.arguments.empty()) throw std::invalid_argument("unknown argument " + commandLine.arguments.front());
    const vardbro::CheckDbOptions options =
        vardbro::ParseCheckDbArguments(checkArguments, vardbro::ResolveRegistryFile(commandLine));
    return vardbro::RunCheckDb(options, std::cout, std::cerr);
  } catch (const std::exception& error) {
    std::cerr << "vardbro check-db: " << error.what() << "\nTry 'vardbro check-db --help'." << std::endl;
    return 2;
  }
}

vardbro::EngineParts MakeEngineParts(vardbro::Tnorvidafk& module) {
  auto commands = std::make_unique<vardbro::CommandFrontEnd>(module);
  module.SetServerListeningProbe([server = &commands->server()] { return server->IsListening(); });
  vardbro::EngineParts parts;
  parts.push_back(std::move(commands));
  return parts;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "check-db") return RunCheckDbCommand(argc, argv, i);
  }
  return vardbro::RunVardbro(argc, argv, MakeEngineParts);
}
