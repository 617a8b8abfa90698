#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "host/registry/registry_data.h"

namespace vardbro {

// How a registry file was written, so that a rewrite keeps its form: an
// export made by Windows is UTF-16 LE with CR LF line ends, one made here is
// UTF-8 with LF.
struct RegistryFileStyle {
  bool utf16 = false;
  bool crlf = false;
};

struct ParsedRegistryFile {
  RegistryData data;
  RegistryFileStyle style;
};

class RegistryFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the registry-export format: the header "Windows Registry Editor
// Version 5.00" (or "REGEDIT4"), [key] and [-key] sections, "name"="text",
// @=..., dword:, hex: and hex(n): values (continued over lines with "\"),
// "name"=- deletions and ";" comments. Accepts UTF-16 LE with BOM, UTF-8
// (BOM optional) and Windows-1252. Throws RegistryFormatError naming the line.
ParsedRegistryFile ParseRegistryFile(std::string_view bytes);

// Every string value reads back as it was: a text with a control character in
// it is written in the hex(1): form, which a registry export uses for what a
// quoted line cannot hold. Throws RegistryFormatError for a key or value name
// that no line can hold (a line break in it, blanks around a key).
std::string SerializeRegistryFile(const RegistryData& data, const RegistryFileStyle& style);

}  // namespace vardbro
