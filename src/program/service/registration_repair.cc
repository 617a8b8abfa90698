/*
 * Reads and writes the ImagePath value of the service key in the process registry, which holds the
 * service's command line. The repair check runs at every start. Recording happens on install and
 * forgetting on uninstall, and both throw with the registry's last error.
 */
#include "program/service/registration_repair.h"

#include <stdexcept>

#include "host/registry/settings.h"
#include "program/service/systemd_unit.h"
#include "util/text.h"

namespace vardbro {

std::string RepairedImagePath(std::string_view imagePath) {
  // For example, "\"/opt/v\" --x" becomes "\"/opt/v\" --x /SERVICE", while "/opt/v" becomes
  // "\"/opt/v\" /SERVICE".
  if (imagePath.starts_with('"')) return std::string(imagePath) + " /SERVICE";
  return "\"" + std::string(imagePath) + "\" /SERVICE";
}

bool RepairServiceRegistration() {
  const std::string imagePath = RegReadString(RegistryRoot::LocalMachine, kServiceKey, "ImagePath");
  // A blank value counts as no service registered. The match is case-sensitive, so "/service" is
  // still repaired.
  if (Trim(imagePath).empty() || Contains(imagePath, "/SERVICE")) return false;
  RegWriteString(RegistryRoot::LocalMachine, kServiceKey, "ImagePath", RepairedImagePath(imagePath));
  return true;
}

void RecordServiceRegistration(std::string_view serviceCommandLine) {
  // Because || short-circuits, a failed ImagePath write skips the Description write.
  if (!RegWriteString(RegistryRoot::LocalMachine, kServiceKey, "ImagePath", serviceCommandLine) ||
      !RegWriteString(RegistryRoot::LocalMachine, kServiceKey, "Description", kServiceDescription)) {
    throw std::runtime_error("cannot record the service in the registry: " + ProcessRegistry().LastError());
  }
}

void ForgetServiceRegistration() {
  if (!RegDeleteKey(RegistryRoot::LocalMachine, kServiceKey)) {
    throw std::runtime_error("cannot remove the service from the registry: " + ProcessRegistry().LastError());
  }
}

}  // namespace vardbro
