#pragma once

#include <filesystem>

namespace vardbro {

// Shows a folder to the operator in the desktop's file manager. Returns once
// the file manager has been started; throws, saying why, when it cannot be.
class FolderOpener {
 public:
  virtual ~FolderOpener() = default;
  virtual void Open(const std::filesystem::path& folder) = 0;
};

}  // namespace vardbro
