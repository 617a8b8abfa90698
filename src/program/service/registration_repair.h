#pragma once

#include <string>
#include <string_view>

// The service's registration as the settings registry records it (the value
// ImagePath of the service key), and its repair: the service must be started
// with /SERVICE, or it would come up in application mode.
namespace vardbro {

// Below HKEY_LOCAL_MACHINE.
inline constexpr std::string_view kServiceKey = "SYSTEM\\CurrentControlSet\\Services\\norvidafk";

// ImagePath with /SERVICE added: an unquoted command is quoted first, one
// that starts with a quote is already quoted and only gets the switch.
std::string RepairedImagePath(std::string_view imagePath);

// When the service is registered (ImagePath not empty) and its command lacks
// "/SERVICE", writes the repaired ImagePath and returns true; the caller then
// restarts the service. With no service registered there is nothing to repair.
bool RepairServiceRegistration();

// What /INSTALL records beside the unit file, and /UNINSTALL removes.
void RecordServiceRegistration(std::string_view serviceCommandLine);
void ForgetServiceRegistration();

}  // namespace vardbro
