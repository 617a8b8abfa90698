/*
 * Builds the shown version by inserting a carriage return before the first "beta", matched
 * case-sensitively; text without it is returned unchanged.
 */
#include "host/service/program_version.h"

#include "host/version.h"

namespace vardbro {

std::string ProgramVersionFromProductVersion(std::string_view productVersion) {
  std::string version(productVersion);
  if (const size_t beta = version.find("beta"); beta != std::string::npos) {
    version.insert(beta, "\r");
  }
  return version;
}

std::string ReadVersionInfo() { return ProgramVersionFromProductVersion(VARDBRO_PRODUCT_VERSION); }

}  // namespace vardbro
