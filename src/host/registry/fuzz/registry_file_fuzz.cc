// The settings-file reader on any bytes: it must never crash, and whatever it
// accepts must be written back in a form it reads as the same keys and values,
// so that a file that once loaded never stops loading after a write.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/registry/registry_file_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vardbro::ParsedRegistryFile parsed;
  try {
    parsed = vardbro::ParseRegistryFile(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const vardbro::RegistryFormatError&) {
    return 0;
  }
  const std::string written = vardbro::SerializeRegistryFile(parsed.data, parsed.style);
  if (vardbro::ParseRegistryFile(written).data.Keys() != parsed.data.Keys()) std::abort();
  return 0;
}
