#pragma once

#include <filesystem>

namespace vardbro {

// The account's temporary directory: $TMPDIR when set and not empty, else /tmp.
// Logs, the restart script of the registration repair and other per-account
// files live below it.
std::filesystem::path TemporaryDirectory();

}  // namespace vardbro
