#pragma once

#include "program/tray/folder_opener.h"

namespace vardbro {

// The desktop's own choice of file manager, through xdg-open, started in the
// folder and detached, so that it outlives us and never waits for us.
class DesktopFolderOpener final : public FolderOpener {
 public:
  void Open(const std::filesystem::path& folder) override;
};

}  // namespace vardbro
