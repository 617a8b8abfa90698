/*
 * Converts text between UTF-8 and Windows-1252, ISO-8859-1 and UTF-16LE. Reading UTF-8 goes
 * through DecodeUtf8, which accepts one strictly valid sequence, and writing it goes through
 * AppendUtf8. The single-byte conversions share two templates that differ only in the mapping
 * passed in. Invalid UTF-8 or UTF-16 input does not stop a conversion: it becomes a replacement
 * byte or U+FFFD, depending on the direction.
 */
#include "util/encoding.h"

#include <array>
#include <cstdint>
#include <optional>

namespace vardbro {

namespace {

// Code points of the bytes 0x80..0x9F in Windows-1252; the rest of the code
// page equals ISO-8859-1.
constexpr std::array<char32_t, 32> kCp1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// U+FFFD is written for unpaired surrogates and undecodable UTF-8 in the UTF-16 conversions.
constexpr char32_t kReplacementCharacter = 0xFFFD;

// Writes 1 to 4 bytes, chosen by range. For example, 0xE9 is below 0x800, so it becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes one UTF-8 sequence at bytes[pos]; returns its length, 0 when the
// bytes there are not valid UTF-8 (overlong forms and surrogates included).
size_t DecodeUtf8(std::string_view bytes, size_t pos, char32_t& cp) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[pos + i]); };
  const unsigned char lead = byte(0);
  size_t length;
  char32_t min;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, min = 0x80, cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, min = 0x800, cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, min = 0x10000, cp = lead & 0x07;
  } else {
    // A continuation byte, or any byte from 0xF8 up, cannot start a sequence.
    return 0;
  }
  // This is checked before any continuation byte is read, so a truncated sequence at the end fails
  // instead of reading past the view.
  if (pos + length > bytes.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  // min rejects overlong forms: C1 81 decodes to 0x41, which is below 0x80, so it is refused.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  char32_t cp;
  for (size_t pos = 0; pos < bytes.size();) {
    const size_t length = DecodeUtf8(bytes, pos, cp);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

namespace {

// A single-byte code page to UTF-8; `codePoint` maps each byte.
template <typename ByteMap>
std::string SingleByteToUtf8(std::string_view bytes, ByteMap codePoint) {
  std::string out;
  // Leaves room for one extra byte per eight, since bytes from 0x80 up take two bytes in UTF-8.
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const char c : bytes) AppendUtf8(out, codePoint(static_cast<unsigned char>(c)));
  return out;
}

// UTF-8 to a single-byte code page; `byteFor` gives the byte of a code point
// or nullopt when the code page lacks it. Invalid UTF-8 becomes `replacement`.
template <typename CodePointMap>
std::string Utf8ToSingleByte(std::string_view text, char replacement, CodePointMap byteFor) {
  std::string out;
  out.reserve(text.size());
  char32_t cp;
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = DecodeUtf8(text, pos, cp);
    // An invalid sequence consumes one byte and emits one replacement, so decoding resumes at the
    // very next byte.
    pos += length == 0 ? 1 : length;
    out.push_back(length == 0 ? replacement : byteFor(cp).value_or(replacement));
  }
  return out;
}

}  // namespace

// Only 0x80..0x9F need the table; every other byte is its own code point.
std::string Cp1252ToUtf8(std::string_view bytes) {
  return SingleByteToUtf8(
      bytes, [](unsigned char b) { return (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : char32_t{b}; });
}

std::string Utf8ToCp1252(std::string_view text, char replacement) {
  return Utf8ToSingleByte(text, replacement, [](char32_t cp) -> std::optional<char> {
    // Code points 0x80..0x9F are not taken directly; they map to a byte only if the table lists
    // them.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    // A linear search of the 32 entries for the byte whose code point matches.
    for (size_t i = 0; i < kCp1252High.size(); ++i) {
      if (kCp1252High[i] == cp) return static_cast<char>(0x80 + i);
    }
    return std::nullopt;
  });
}

std::string Latin1ToUtf8(std::string_view bytes) {
  return SingleByteToUtf8(bytes, [](unsigned char b) { return char32_t{b}; });
}

std::string Utf8ToLatin1(std::string_view text, char replacement) {
  return Utf8ToSingleByte(text, replacement, [](char32_t cp) -> std::optional<char> {
    if (cp <= 0xFF) return static_cast<char>(cp);
    return std::nullopt;
  });
}

std::string ExternalTextToUtf8(std::string_view bytes) {
  // The choice is made for the whole text: one invalid sequence makes every byte be read as
  // Windows-1252.
  return IsValidUtf8(bytes) ? std::string(bytes) : Cp1252ToUtf8(bytes);
}

std::string Utf16LeToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() / 2);
  const auto unit = [&](size_t i) -> char32_t {
    return static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
  };
  // The condition i + 1 < size drops an odd trailing byte.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char32_t u = unit(i);
    // A high surrogate pairs only when a whole low unit follows. For example, D800 DC01 gives
    // 0x10000 + (0 << 10) + 1 = 0x10001.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacementCharacter : u);
  }
  return out;
}

std::string Utf8ToUtf16Le(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  const auto put = [&](char32_t u) {
    out.push_back(static_cast<char>(u & 0xFF));
    // Only values below 0x10000 reach put, so the high byte is simply u >> 8.
    out.push_back(static_cast<char>(u >> 8));
  };
  char32_t cp;
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = DecodeUtf8(text, pos, cp);
    if (length == 0) {
      put(kReplacementCharacter);
      ++pos;
      continue;
    }
    pos += length;
    // Above 0xFFFF the code point is split into a pair; for example, 0x10001 gives D800 and DC01.
    if (cp >= 0x10000) {
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

}  // namespace vardbro
