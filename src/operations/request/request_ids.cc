/*
 * Makes a version-4 GUID string from system random bytes for each request, and the id a failure's
 * journal row is kept under, which falls back to a clock time stamp when there is no request-id.
 */
#include "operations/request/request_ids.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "util/text.h"

namespace vardbro {

namespace {

std::array<uint8_t, 16> RandomBytes() {
  std::array<uint8_t, 16> bytes{};
  size_t filled = 0;
  // getrandom can fill fewer bytes than asked or be interrupted (EINTR), so the loop resumes where
  // it stopped; any other failure throws.
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "NewRequestId: no random bytes from the system");
    }
    filled += static_cast<size_t>(got);
  }
  return bytes;
}

}  // namespace

std::string NewRequestId() {
  std::array<uint8_t, 16> bytes = RandomBytes();
  // These two lines give the third group its leading 4 and the fourth group a leading 8, 9, a or
  // b.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string id;
  id.reserve(36);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) id.push_back('-');
    id.push_back(kDigits[bytes[i] >> 4]);
    id.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return id;
}

std::string JournalRequestId(std::optional<std::string_view> requestId, const Clock& clock) {
  // An id of only whitespace counts as none, and a usable id is returned untrimmed.
  if (requestId && !Trim(*requestId).empty()) return std::string(*requestId);
  const LocalDateTime now = clock.LocalNow();
  char text[40];
  std::snprintf(text, sizeof(text), "ER%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                now.minute, now.second);
  return text;
}

}  // namespace vardbro
