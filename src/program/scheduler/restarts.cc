/*
 * Forwards ProcessRestarts' two restarts to the service helpers. The hand-over gets the main form,
 * the program executable's path under AppDir, and the registry file.
 */
#include "program/scheduler/restarts.h"

#include "program/service/hand_over.h"
#include "program/service/maintenance_scripts.h"

namespace vardbro {

void ProcessRestarts::RestartViaBatch(const std::filesystem::path& directory) { vardbro::RestartViaBatch(directory); }

void ProcessRestarts::RestartByHandOver() {
  vardbro::RestartByHandOver(module_.MainForm(), std::filesystem::path(module_.AppDir()) / module_.ApplicationExeName(),
                             module_.RegistryFile());
}

}  // namespace vardbro
