// The data-link (.udl) reader on any bytes: it must never crash, and what it
// finds is a connection string as the program uses one: "Provider=" and at
// most 255 characters of valid UTF-8 on one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/config/data_link_file.h"
#include "util/encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto found = vardbro::DataLinkConnectionStringOf(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!found) return 0;
  const std::string_view text = *found;
  if (!text.starts_with("Provider=") || !vardbro::IsValidUtf8(text)) std::abort();
  if (text.find('\n') != std::string_view::npos) std::abort();
  size_t characters = 0;
  for (const char c : text.substr(9)) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (characters > 255) std::abort();
  return 0;
}
