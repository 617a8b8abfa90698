#pragma once

#include <filesystem>
#include <string>

#include "host/logging/event_reporting.h"

namespace vardbro {

// The file names of an update in the program's directory, for the program
// file B: "New_" + B (the download), "Old_" + B (the previous program) and
// "Old" + n + "_" + B (its fallback), and the downloaded version file (B
// without an ".exe" ending, + "_version.txt").
struct UpdateFileNames {
  explicit UpdateFileNames(std::string programFile);
  std::string program;
  std::string newProgram;
  std::string oldProgram;
  std::string versionFile;
  std::string signatureFile;  // the download's detached signature: "New_" + B + ".sig"
  std::string OldProgramFallback(int n) const;
};

// Puts the verified download "New_" + B in place of B, keeping the previous
// program as "Old_" + B (or a fallback name when that one cannot be cleared),
// and reports each step that fails. The new file gets the old one's mode and
// owner first. B is replaced in one rename, so the directory never lacks
// the program, and a failure at any step leaves the old program in place.
// True when the new program is in place.
bool SwapInNewProgram(const std::filesystem::path& appDir, const UpdateFileNames& names, int offeredNumber,
                      EventReporting& reporting);

}  // namespace vardbro
