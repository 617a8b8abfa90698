/*
 * Returns the host name from gethostname, or an empty string when that call fails.
 */
#include "util/computer_name.h"

#include <unistd.h>

#include <climits>

namespace vardbro {

std::string ComputerName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace vardbro
