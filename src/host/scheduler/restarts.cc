/*
 * Forwards ProcessRestarts' two ways of restarting to the service layer's free functions; the
 * hand-over gets the module's main form, executable path and registry file.
 */
#include "host/scheduler/restarts.h"

#include "host/service/hand_over.h"
#include "host/service/maintenance_scripts.h"

namespace vardbro {

void ProcessRestarts::RestartViaBatch(const std::filesystem::path& directory) {
  // The namespace qualification calls the free function rather than this member again.
  vardbro::RestartViaBatch(directory);
}

void ProcessRestarts::RestartByHandOver() {
  vardbro::RestartByHandOver(module_.MainForm(), std::filesystem::path(module_.AppDir()) / module_.ApplicationExeName(),
                             module_.RegistryFile());
}

}  // namespace vardbro
