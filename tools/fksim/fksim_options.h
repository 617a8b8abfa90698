#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fksim/fksim_server.h"
#include "tanden/port/tanden_hosts.h"

namespace vardbro::fksim {

struct FksimOptions {
  ServerSettings server;
  tanden::TandenHosts hosts;
  std::optional<std::filesystem::path> testPkiDirectory;
  std::string pkiPassword = "vardbro";
  bool help = false;
};

// The command line without the program name. Throws std::invalid_argument
// naming the option that is wrong or missing.
FksimOptions ParseFksimOptions(const std::vector<std::string>& arguments);

// The text of --help: the options, the control interface and the answer
// rules.
std::string FksimHelp();

}  // namespace vardbro::fksim
