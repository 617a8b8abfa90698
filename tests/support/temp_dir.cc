/*
 * Creates a unique directory through mkdtemp and removes it recursively on destruction; it also
 * holds whole-file read and write helpers.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vardbro::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vardbro-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place and creates the directory with mode 0700.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream contents;
  // A file that cannot be opened yields an empty string.
  contents << in.rdbuf();
  return contents.str();
}

void WriteFile(const std::filesystem::path& file, std::string_view contents) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace vardbro::testing
