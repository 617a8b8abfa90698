#pragma once

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "program/update/update_settings.h"

namespace vardbro {

// A request to the update server that got no answer, or whose answer could
// not be kept; the text is libcurl's and OpenSSL's reason.
class UpdateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// GET over HTTPS, TLS 1.2 or newer, with the server's certificate and host
// name checked against the system's authorities and the AuthorityFile's; basic
// authentication with the settings' credentials; no proxy, whatever the
// environment says; redirects are not followed. One connection per request.
// Every request has a deadline for the whole transfer and is given up when
// it moves less than 1 KiB/s over a minute.
class UpdateClient {
 public:
  explicit UpdateClient(const UpdateSettings& settings) : settings_(settings) {}

  // Takes each piece of the body as it arrives; false ends the transfer with
  // `refusal` as its reason.
  using BodySink = std::function<bool(std::string_view piece, std::string& refusal)>;

  // `path` from `host` ("name" or "name:port") within `deadline`; returns
  // the answer's status, whatever it is. Throws UpdateError.
  long Get(const std::string& host, std::string_view path, const BodySink& sink, std::chrono::seconds deadline) const;
  // The whole body of a short answer (at most 1 MiB), whatever the status,
  // within ShortAnswerDeadline.
  std::string GetText(const std::string& host, std::string_view path) const;

  // The program's download gets the settings' transfer deadline; the short
  // answers at most a minute of it.
  std::chrono::seconds ProgramDeadline() const { return settings_.transferDeadline; }
  std::chrono::seconds ShortAnswerDeadline() const;

 private:
  const UpdateSettings settings_;
};

}  // namespace vardbro
