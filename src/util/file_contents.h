#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vardbro {

// The whole file as bytes; nullopt when it cannot be opened or read.
std::optional<std::string> ReadFileContents(const std::filesystem::path& file);

}  // namespace vardbro
