/*
 * Reads TMPDIR afresh at each call; the path returned is neither created nor checked to exist.
 */
#include "util/temp_directory.h"

#include <cstdlib>

namespace vardbro {

std::filesystem::path TemporaryDirectory() {
  const char* tmpdir = std::getenv("TMPDIR");
  return (tmpdir != nullptr && *tmpdir != '\0') ? std::filesystem::path(tmpdir) : std::filesystem::path("/tmp");
}

}  // namespace vardbro
