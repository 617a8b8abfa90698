/*
 * Shows a folder in the desktop's file manager by looking up xdg-open on PATH and starting it
 * detached, with the folder as its argument and working directory.
 */
#include "program/service/desktop_folder_opener.h"

#include <stdexcept>

#include "program/service/child_process.h"

namespace vardbro {

void DesktopFolderOpener::Open(const std::filesystem::path& folder) {
  const auto opener = FindProgram("xdg-open");
  if (!opener) {
    throw std::runtime_error("cannot show " + folder.string() +
                             ": xdg-open is not installed (Debian package xdg-utils)");
  }
  StartDetached({opener->string(), folder.string()}, folder);
}

}  // namespace vardbro
