#include <memory>

#include "command/command_front_end.h"
#include "db/check_db.h"
#include "host/service/program_entry.h"

namespace {

vardbro::EngineParts MakeEngineParts(vardbro::Tnorvidafk& module) {
  auto commands = std::make_unique<vardbro::CommandFrontEnd>(module);
  module.SetServerListeningProbe([server = &commands->server()] { return server->IsListening(); });
  vardbro::EngineParts parts;
  parts.push_back(std::move(commands));
  return parts;
}

}  // namespace

int main(int argc, char** argv) {
  if (vardbro::IsCheckDbCommand(argc, argv)) return vardbro::RunCheckDbCommand(argc, argv);
  return vardbro::RunVardbro(argc, argv, MakeEngineParts);
}
