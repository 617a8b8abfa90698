/*
 * Reads the whole file in binary mode; failure to open, or a stream gone bad during the read,
 * gives nullopt.
 */
#include "util/file_contents.h"

#include <fstream>
#include <iterator>

namespace vardbro {

std::optional<std::string> ReadFileContents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string contents(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) return std::nullopt;
  return contents;
}

}  // namespace vardbro
