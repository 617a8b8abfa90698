/*
 * Recognises the check-db subcommand and runs the database check. The arguments are split into the
 * check's own options and the rest. The rest is parsed as the program's command line to find the
 * settings file, and both parts go to RunCheckDb. Parse and option errors become exit status 2,
 * with a hint on stderr.
 */
#include "program/service/check_db_command.h"

#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "db/check_db.h"
#include "program/service/command_line.h"
#include "program/service/program_version.h"

namespace vardbro {

bool IsCheckDbCommand(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "check-db") return true;
  }
  return false;
}

// The check's own options ("--org", "--help") are taken out; the rest is read
// as the program's command line, so that "--registry" means the same here.
int RunCheckDbCommand(int argc, const char* const* argv) {
  // commandIndex is the first "check-db", and only that one is dropped. A second "check-db"
  // therefore reaches ParseCommandLine as a plain argument and is rejected at the empty-arguments
  // check. When there is none, commandIndex ends at argc and nothing is skipped.
  int commandIndex = 0;
  while (commandIndex < argc && std::string_view(argv[commandIndex]) != "check-db") ++commandIndex;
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
    const CommandLine commandLine = ParseCommandLine(static_cast<int>(ownOptions.size()), ownOptions.data());
    if (!commandLine.arguments.empty())
      throw std::invalid_argument("unknown argument " + commandLine.arguments.front());
    const CheckDbOptions options = ParseCheckDbArguments(checkArguments, ResolveRegistryFile(commandLine));
    return RunCheckDb(options, ReadVersionInfo(), std::cout, std::cerr);
  } catch (const std::exception& error) {
    std::cerr << "vardbro check-db: " << error.what() << "\nTry 'vardbro check-db --help'." << std::endl;
    return 2;
  }
}

}  // namespace vardbro
