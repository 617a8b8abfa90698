#pragma once

#include <filesystem>

namespace vardbro {

// The account's temporary directory: $TMPDIR when set and not empty, else /tmp.
// In application mode the program's folders live below it (ApplicationFolders).
std::filesystem::path TemporaryDirectory();

}  // namespace vardbro
