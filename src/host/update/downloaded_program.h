#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vardbro {

// What a downloaded program must be before it may replace the running one.
struct ProgramExpectations {
  // The running program: a download must be an executable of its kind (ELF
  // class, byte order and machine).
  std::filesystem::path runningProgram;
  // A download must carry a version stamp with a greater number, so that a
  // wrong file is never installed and a server error cannot make the
  // program restart into the same version every hour.
  int currentNumber = 0;
  // The version file's digest (lower-case hexadecimal); empty: not offered.
  std::string sha256;
  // The maker's public key (PEM) and the detached signature over the whole
  // file; an empty key file: no signature is asked for.
  std::filesystem::path signingKeyFile;
  std::string signature;
};

// The SHA-256 digest of `bytes` in lower-case hexadecimal, as the version
// file gives it.
std::string Sha256Hex(std::string_view bytes);

// Why `download` must not replace the program, or nullopt when it may.
std::optional<std::string> RefusalOf(const std::filesystem::path& download, const ProgramExpectations& expected);

}  // namespace vardbro
