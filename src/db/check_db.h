#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// The operator command "vardbro check-db [--org N]": connects the database of
// one organisation slot, or of every slot that names one, runs the schema
// upgrade (always, where a connect runs it once per database and process),
// and prints what it found and changed. It is how an administrator checks a
// new installation.
namespace vardbro {

struct CheckDbOptions {
  std::filesystem::path registryFile;
  std::optional<int> organisationSlot;  // --org N; all slots when absent
  bool help = false;
};

// Takes "--org N" / "--org=N" and "--help" from the arguments that follow
// "check-db"; throws std::invalid_argument for anything else.
CheckDbOptions ParseCheckDbArguments(const std::vector<std::string>& arguments,
                                     const std::filesystem::path& registryFile);

std::string CheckDbUsage();

// 0 when every checked database connected and its upgrade ran to the end,
// 1 otherwise (also when no slot names a database). `programVersion` is the
// running program's, as the data modules of a command carry it.
int RunCheckDb(const CheckDbOptions& options, const std::string& programVersion, std::ostream& out, std::ostream& err);

// A connection string fit for printing: passwords replaced by "***".
std::string WithoutPassword(const std::string& connectionString);

}  // namespace vardbro
