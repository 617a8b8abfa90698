/*
 * Reads and writes registry files. ParseRegistryFile decodes the bytes, joins continued hex lines,
 * checks the header, then replays [key], [-key], value and deletion lines into RegistryData in
 * file order, failing with a RegistryFormatError that names the line. The style it records, UTF-16
 * and CRLF, lets SerializeRegistryFile write back in the same form, always under the version 5
 * header, choosing for each value the text, dword or hex form that reads back as the same bytes.
 * Refusing names with line breaks on reading keeps every accepted file writable.
 */
#include "host/registry/registry_file_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <vector>

#include "util/encoding.h"
#include "util/text.h"

namespace vardbro {

namespace {

constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeader4 = "REGEDIT4";
constexpr std::array<std::string_view, 5> kRoots = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT",
                                                    "HKEY_USERS", "HKEY_CURRENT_CONFIG"};

struct DecodedText {
  std::string text;
  RegistryFileStyle style;
};

// CRLF is recorded if any \r\n appears at all, so a file with mixed line endings is written back
// with CRLF throughout.
DecodedText DecodeFile(std::string_view bytes) {
  DecodedText decoded;
  if (bytes.starts_with("\xFF\xFE")) {
    decoded.style.utf16 = true;
    decoded.text = Utf16LeToUtf8(bytes.substr(2));
  } else if (bytes.starts_with("\xEF\xBB\xBF")) {
    decoded.text = ExternalTextToUtf8(bytes.substr(3));
  } else {
    decoded.text = ExternalTextToUtf8(bytes);
  }
  decoded.style.crlf = decoded.text.find("\r\n") != std::string::npos;
  return decoded;
}

// One logical line of the file: hex data continued with a trailing "\" is
// joined with the lines after it.
struct Line {
  // The physical line on which the logical line starts, used in error messages.
  size_t number;
  std::string text;
};

// Whether the line is a value line ("name"=… or @=…) whose value is hex data;
// only such a line goes on over the next one, never a text that happens to
// hold "=hex" and end in a backslash.
bool IsHexValueLine(std::string_view line) {
  // Steps over the quoted name while honoring backslash escapes, so "a\"b"=hex: is read as one
  // name; an unclosed quote means no value line.
  size_t pos = line.find_first_not_of(" \t");
  if (pos == std::string_view::npos) return false;
  if (line[pos] == '"') {
    for (++pos; pos < line.size() && line[pos] != '"'; ++pos) {
      if (line[pos] == '\\' && pos + 1 < line.size()) ++pos;
    }
    if (pos >= line.size()) return false;
    ++pos;
  } else if (line[pos] == '@') {
    ++pos;
  } else {
    return false;
  }
  pos = line.find_first_not_of(" \t", pos);
  if (pos == std::string_view::npos || line[pos] != '=') return false;
  pos = line.find_first_not_of(" \t", pos + 1);
  return pos != std::string_view::npos && line.substr(pos).starts_with("hex");
}

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  size_t number = 0;
  bool continuing = false;
  // The bound start <= size lets a last empty piece after a final \n be seen; the break at the end
  // of the body stops after the last piece.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    ++number;
    start = end + 1;

    const std::string_view trimmed = Trim(line);
    if (continuing) {
      // A continuation is trimmed before it is appended, so indentation inside hex data
      // disappears.
      lines.back().text.append(trimmed);
    } else {
      lines.push_back({number, std::string(line)});
    }
    // Checked again on the joined text, so "hex:01,\", "  02,\" and "03" become the single line
    // "hex:01,02,03".
    continuing = lines.back().text.ends_with('\\') && IsHexValueLine(lines.back().text);
    if (continuing) lines.back().text.pop_back();
    if (end == text.size()) break;
  }
  return lines;
}

// Names have no hex form: one that would break its line cannot be written.
bool BreaksLine(std::string_view name) { return name.find_first_of("\r\n") != std::string_view::npos; }

[[noreturn]] void Fail(const Line& line, std::string_view reason) {
  throw RegistryFormatError("line " + std::to_string(line.number) + ": " + std::string(reason));
}

// A quoted text with the escapes \\ and \" starting at text[pos] == '"';
// moves pos past the closing quote.
std::string ParseQuoted(const Line& line, std::string_view text, size_t& pos) {
  std::string result;
  for (++pos; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '"') {
      ++pos;
      return result;
    }
    if (c == '\\' && pos + 1 < text.size() && (text[pos + 1] == '\\' || text[pos + 1] == '"')) {
      ++pos;
    }
    result.push_back(text[pos]);
  }
  // Reached only when the text ends before a closing quote.
  Fail(line, "closing quote missing");
}

std::string ParseHexBytes(const Line& line, std::string_view text) {
  std::string bytes;
  text = Trim(text);
  if (text.empty()) return bytes;
  // Items are split at commas and each must be one or two hex digits: "01,ff" gives two bytes,
  // while "01," leaves an empty item and fails.
  for (size_t start = 0; start <= text.size();) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view item = Trim(text.substr(start, comma - start));
    unsigned value = 0;
    const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value, 16);
    if (item.empty() || item.size() > 2 || error != std::errc() || end != item.data() + item.size()) {
      Fail(line, "bad hexadecimal byte \"" + std::string(item) + "\"");
    }
    bytes.push_back(static_cast<char>(value));
    start = comma + 1;
  }
  return bytes;
}

uint32_t ParseHexNumber(const Line& line, std::string_view text, size_t maxDigits) {
  text = Trim(text);
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // Eight digits at most fit a uint32_t, so dword:ffffffff is accepted and dword:100000000 fails
  // on its length.
  if (text.empty() || text.size() > maxDigits || error != std::errc() || end != text.data() + text.size()) {
    Fail(line, "bad hexadecimal number \"" + std::string(text) + "\"");
  }
  return value;
}

// REGEDIT4 files hold expandable and multi strings as ANSI bytes.
std::string WidenAnsiStringData(const std::string& bytes) { return Utf8ToUtf16Le(Cp1252ToUtf8(bytes)); }

void ParseValueLine(const Line& line, bool ansiFile, const std::string& key, RegistryData& data) {
  const std::string_view text = line.text;
  size_t pos = text.find_first_not_of(" \t");
  RegistryValue value;
  if (text[pos] == '@') {
    ++pos;
  } else {
    value.name = ParseQuoted(line, text, pos);
    // A name is written on one line; one that could not be written back
    // would keep every later write from this file.
    if (BreaksLine(value.name)) Fail(line, "a carriage return inside the value name");
  }
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  if (pos >= text.size() || text[pos] != '=') Fail(line, "\"=\" missing after the value name");
  ++pos;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  const std::string_view rest = text.substr(pos);

  // A value of - deletes the named value, and does nothing if the key or value is missing.
  if (Trim(rest) == "-") {
    data.DeleteValue(key, value.name);
    return;
  }
  if (rest.starts_with('"')) {
    size_t end = 0;
    value.type = RegSz;
    value.data = EncodeRegistryString(ParseQuoted(line, rest, end));
    if (!Trim(rest.substr(end)).empty()) Fail(line, "text after the closing quote");
  } else if (rest.starts_with("dword:")) {
    const uint32_t number = ParseHexNumber(line, rest.substr(6), 8);
    value.type = RegDword;
    value.data = DWordData(number);
  } else if (rest.starts_with("hex:")) {
    value.type = RegBinary;
    value.data = ParseHexBytes(line, rest.substr(4));
  } else if (rest.starts_with("hex(")) {
    const size_t close = rest.find("):");
    if (close == std::string_view::npos) Fail(line, "\"hex(\" without \"):\"");
    // Any type number up to eight hex digits is kept, so unknown types go back out as hex(n) with
    // their raw bytes.
    value.type = ParseHexNumber(line, rest.substr(4, close - 4), 8);
    value.data = ParseHexBytes(line, rest.substr(close + 2));
    // Only REGEDIT4 files hold these as code page 1252 bytes; widening them to UTF-16 LE keeps
    // their meaning when they are written back under the version 5 header.
    if (ansiFile && (value.type == RegExpandSz || value.type == RegMultiSz)) {
      value.data = WidenAnsiStringData(value.data);
    }
  } else {
    Fail(line, "unknown value form \"" + std::string(Trim(rest)) + "\"");
  }
  data.SetValue(key, std::move(value));
}

std::string ParseSection(const Line& line) {
  const std::string_view text = Trim(line.text);
  if (!text.ends_with(']')) Fail(line, "\"]\" missing at the end of the key");
  std::string_view path = Trim(text.substr(1, text.size() - 2));
  // The dash of [-key] is dropped here; the caller checks the line itself to tell a deletion, and
  // the root is the part before the first backslash.
  if (path.starts_with('-')) path.remove_prefix(1);
  const std::string_view root = path.substr(0, path.find('\\'));
  bool known = false;
  for (const std::string_view candidate : kRoots) known = known || IEquals(root, candidate);
  if (!known) Fail(line, "unknown root key \"" + std::string(root) + "\"");
  if (BreaksLine(path)) Fail(line, "a carriage return inside the key");
  return std::string(path);
}

std::string Quote(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '\\' || c == '"') quoted.push_back('\\');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

// Lowercase pairs joined by commas on one line, the form ParseHexBytes reads back; empty data
// gives an empty string.
std::string HexBytes(std::string_view bytes) {
  std::string hex;
  char buffer[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, i == 0 ? "%02x" : ",%02x",
                  static_cast<unsigned>(static_cast<unsigned char>(bytes[i])));
    hex.append(buffer);
  }
  return hex;
}

bool HasControlCharacter(std::string_view text) {
  // Bytes of multibyte UTF-8 are 0x80 or above as unsigned, so non-ASCII text counts as no control
  // character.
  return std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) < ' ' || c == '\x7F'; });
}

// A string value is written as text only when the quoted line says all of
// it: one terminating zero, no zero inside, and no control character (a line
// break would end the line, and the reader trims blanks and controls).
bool IsPlainString(const RegistryValue& value) {
  if (value.type != RegSz) return false;
  const std::string text = DecodeRegistryString(value.data);
  // Encoding again must give exactly the stored bytes, which rules out data with no terminator, an
  // inner zero or bytes after the terminator.
  return !HasControlCharacter(text) && EncodeRegistryString(text) == value.data;
}

void CheckWritableKey(const RegistryKey& key) {
  // The reader trims blanks around a key path, so a path with them would not read back the same.
  if (BreaksLine(key.path) || Trim(key.path) != key.path) {
    throw RegistryFormatError("the key \"" + key.path + "\" cannot be written in a registry file");
  }
  for (const RegistryValue& value : key.values) {
    if (BreaksLine(value.name)) {
      throw RegistryFormatError("the value name \"" + value.name + "\" of " + key.path +
                                " holds a line break and cannot be written in a registry file");
    }
  }
}

std::string ValueLine(const RegistryValue& value) {
  std::string line = value.name.empty() ? "@=" : Quote(value.name) + "=";
  char buffer[16];
  // Plain strings come first; a DWORD whose data is not four bytes falls through to hex(4) so its
  // bytes survive, and a RegSz that is not plain becomes hex(1).
  if (IsPlainString(value)) {
    line += Quote(DecodeRegistryString(value.data));
  } else if (value.type == RegDword && value.data.size() == 4) {
    std::snprintf(buffer, sizeof buffer, "dword:%08x", DWordOf(value.data));
    line += buffer;
  } else if (value.type == RegBinary) {
    line += "hex:" + HexBytes(value.data);
  } else {
    // The type is printed in hex without leading zeros, so RegQword gives hex(b):.
    std::snprintf(buffer, sizeof buffer, "hex(%x):", value.type);
    line += buffer + HexBytes(value.data);
  }
  return line;
}

}  // namespace

ParsedRegistryFile ParseRegistryFile(std::string_view bytes) {
  DecodedText decoded = DecodeFile(bytes);
  ParsedRegistryFile parsed;
  parsed.style = decoded.style;

  const std::vector<Line> lines = SplitLines(decoded.text);
  bool headerSeen = false;
  bool ansiFile = false;
  // Set while inside a [-key] section, so its value lines are skipped.
  bool deletedSection = false;
  std::string key;
  for (const Line& line : lines) {
    const std::string_view text = Trim(line.text);
    if (text.empty() || text.starts_with(';')) continue;
    if (!headerSeen) {
      if (text != kHeader5 && text != kHeader4) {
        Fail(line, "not a registry file (expected \"" + std::string(kHeader5) + "\")");
      }
      headerSeen = true;
      ansiFile = text == kHeader4;
      continue;
    }
    if (text.starts_with('[')) {
      key = ParseSection(line);
      // Tested on the line itself because ParseSection has already removed the dash.
      deletedSection = text.starts_with("[-");
      if (deletedSection) {
        parsed.data.DeleteKey(key);
      } else {
        parsed.data.CreateKey(key);
      }
      continue;
    }
    if (text.starts_with('"') || text.starts_with('@')) {
      // key is empty only before the first section, since ParseSection never returns an empty path
      // once its root is known.
      if (key.empty()) Fail(line, "value before the first [key]");
      if (!deletedSection) ParseValueLine(line, ansiFile, key, parsed.data);
      continue;
    }
    Fail(line, "neither a [key], a value nor a comment");
  }
  // Every other line either sets headerSeen or fails, so this throws when only comment lines were
  // found; an empty or blank file gives empty data.
  if (!headerSeen && !Trim(decoded.text).empty()) {
    throw RegistryFormatError("line 1: not a registry file");
  }
  return parsed;
}

std::string SerializeRegistryFile(const RegistryData& data, const RegistryFileStyle& style) {
  const std::string_view newline = style.crlf ? "\r\n" : "\n";
  // The version 5 header is written even for a REGEDIT4 input.
  std::string text(kHeader5);
  text += newline;
  for (const RegistryKey& key : data.Keys()) {
    // Checks each key before writing it, so a key that would read back differently throws instead
    // of being written.
    CheckWritableKey(key);
    text.append(newline).append("[").append(key.path).append("]").append(newline);
    for (const RegistryValue& value : key.values) text.append(ValueLine(value)).append(newline);
  }
  if (!style.utf16) return text;
  // A byte order mark comes first so that DecodeFile recognizes the file as UTF-16 again.
  return "\xFF\xFE" + Utf8ToUtf16Le(text);
}

}  // namespace vardbro
