#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "program/update/signing_key.h"

namespace vardbro {

// What a downloaded program must be before it may replace the running one.
struct ProgramExpectations {
  // The running program: a download must be an executable of its kind (ELF
  // class, byte order and machine).
  std::filesystem::path runningProgram;
  // The stamp of the program the download would replace. The download's
  // stamp must be newer part by part: an older program the maker once signed
  // is never put back, and a server error cannot make the program restart
  // into the same version every hour.
  std::string installedVersion;
  // The version file's digest (lower-case hexadecimal); empty: not offered.
  std::string sha256;
  // The maker's key and its detached signature over the whole file. The
  // stamp lies inside the signed bytes, so the signature vouches for the
  // version as well.
  const SigningKey* key = nullptr;
  std::string signature;
};

struct Refusal {
  std::string reason;
  // The download is the maker's program, but cannot be shown newer than the
  // installed one: fetching the same offer again cannot change that.
  bool notNewer = false;
};

// The SHA-256 digest of `bytes` in lower-case hexadecimal, as the version
// file gives it.
std::string Sha256Hex(std::string_view bytes);

// Why `download` must not replace the program, or nullopt when it may.
std::optional<Refusal> RefusalOf(const std::filesystem::path& download, const ProgramExpectations& expected);

}  // namespace vardbro
