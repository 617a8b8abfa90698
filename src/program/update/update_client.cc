/*
 * Performs HTTPS GETs, each on its own libcurl easy handle with fixed TLS, proxy, redirect and
 * timeout options. The body goes to a caller's BodySink through TakeBody, and a Transfer struct
 * carries the sink in and any refusal text back out. Set turns any rejected option into an
 * UpdateError, so a request never runs with an option silently missing. Failures are thrown with
 * the URL appended. GetText builds on Get, collecting a short body under a size cap within
 * ShortAnswerDeadline.
 */
#include "program/update/update_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "program/update/client_tag.h"

namespace vardbro {

namespace {

// This bounds only the connection phase; CURLOPT_TIMEOUT bounds the whole transfer.
constexpr long kConnectSeconds = 30;
// A transfer slower than this over a whole minute is given up: a link that
// slow could not bring the program within any sane deadline either.
constexpr long kMinimumBytesPerSecond = 1024;
constexpr long kSlowSeconds = 60;
// 1,048,576 bytes, the cap GetText applies.
constexpr size_t kTextLimit = 1 << 20;

// Passed to libcurl as WRITEDATA. The sink fills refusal, and Get reads it after perform fails to
// report the sink's reason instead of libcurl's.
struct Transfer {
  const UpdateClient::BodySink* sink;
  std::string refusal;
};

// libcurl treats any return value other than size * count as a failed write.
size_t TakeBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  // A refusal makes libcurl end the transfer with a write error.
  return (*transfer->sink)(std::string_view(data, size * count), transfer->refusal) ? size * count : 0;
}

template <typename Value>
void Set(CURL* curl, CURLoption option, Value value) {
  if (const CURLcode code = curl_easy_setopt(curl, option, value); code != CURLE_OK) {
    throw UpdateError(std::string("the update client cannot be set up: ") + curl_easy_strerror(code));
  }
}

// The system's authorities stay in use through their directory when the
// settings name a file of further ones (the file option alone would replace
// the system's bundle).
void TrustAuthorities(CURL* curl, const UpdateSettings& settings) {
  // With no extra file, libcurl's built-in CA settings stay untouched.
  if (settings.authorityFile.empty()) return;
  const char* systemDirectory = nullptr;
  // The default directory must be read before CAINFO and CAPATH are set. It can be null when
  // libcurl has no built-in path, and then the common system directory is used instead.
  curl_easy_getinfo(curl, CURLINFO_CAPATH, &systemDirectory);
  Set(curl, CURLOPT_CAINFO, settings.authorityFile.c_str());
  Set(curl, CURLOPT_CAPATH, systemDirectory != nullptr ? systemDirectory : "/etc/ssl/certs");
}

}  // namespace

// For example, a transferDeadline of 30 s gives 30 s, and 600 s gives 60 s.
std::chrono::seconds UpdateClient::ShortAnswerDeadline() const {
  return std::min(settings_.transferDeadline, UpdateSettings::kShortAnswerDeadline);
}

long UpdateClient::Get(const std::string& host, std::string_view path, const BodySink& sink,
                       std::chrono::seconds deadline) const {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
  if (!handle) throw UpdateError("libcurl cannot start a transfer");
  CURL* curl = handle.get();
  const std::string url = "https://" + host + WirePath(path);
  // libcurl writes a NUL-terminated message here. The buffer must stay alive until perform
  // returns, which it does because it is local to this call.
  std::string errorText(CURL_ERROR_SIZE, '\0');
  Transfer transfer{&sink, {}};

  Set(curl, CURLOPT_URL, url.c_str());
  // Any other scheme is refused outright.
  Set(curl, CURLOPT_PROTOCOLS_STR, "https");
  Set(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  Set(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 makes libcurl check that the certificate matches the host name.
  Set(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  TrustAuthorities(curl, settings_);
  if (!settings_.user.empty()) {
    Set(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    Set(curl, CURLOPT_USERNAME, settings_.user.c_str());
    Set(curl, CURLOPT_PASSWORD, settings_.password.c_str());
  }
  // An empty string switches off every proxy, including those from environment variables.
  Set(curl, CURLOPT_PROXY, "");
  // A 3xx answer is returned as its status rather than followed.
  Set(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // Without this, libcurl may use signals for its timeouts.
  Set(curl, CURLOPT_NOSIGNAL, 1L);
  Set(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  // The settings keep this between 1 and 86,400 seconds, so it is never libcurl's 0, which would
  // mean no timeout.
  Set(curl, CURLOPT_TIMEOUT, static_cast<long>(deadline.count()));
  Set(curl, CURLOPT_LOW_SPEED_LIMIT, kMinimumBytesPerSecond);
  Set(curl, CURLOPT_LOW_SPEED_TIME, kSlowSeconds);
  Set(curl, CURLOPT_ERRORBUFFER, errorText.data());
  Set(curl, CURLOPT_WRITEFUNCTION, TakeBody);
  Set(curl, CURLOPT_WRITEDATA, &transfer);

  // The refusal is checked first because a sink refusal surfaces as a generic write error.
  if (const CURLcode code = curl_easy_perform(curl); code != CURLE_OK) {
    if (!transfer.refusal.empty()) throw UpdateError(transfer.refusal + " (" + url + ")");
    // The error buffer can stay empty, in which case the generic text for the code is used.
    const std::string reason = errorText.c_str()[0] != '\0' ? errorText.c_str() : curl_easy_strerror(code);
    throw UpdateError(reason + " (" + url + ")");
  }
  long status = 0;
  // Any HTTP status is returned as is, 404 and 500 included; the caller decides what to do with
  // it.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

std::string UpdateClient::GetText(const std::string& host, std::string_view path) const {
  std::string text;
  Get(
      host, path,
      [&text](std::string_view piece, std::string& refusal) {
        // The check comes before appending, so text never exceeds the limit. For example,
        // 1,048,000 + 1,000 = 1,049,000 exceeds 1,048,576, so the piece is refused and text keeps
        // its 1,048,000 bytes.
        if (text.size() + piece.size() > kTextLimit) {
          refusal = "the answer is longer than " + std::to_string(kTextLimit) + " bytes";
          return false;
        }
        text += piece;
        return true;
      },
      ShortAnswerDeadline());
  return text;
}

}  // namespace vardbro
