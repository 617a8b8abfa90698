#pragma once

#include <curl/curl.h>

#include <filesystem>
#include <string>

namespace vardbro::claims_bench {

// Where the agency is and who the clinic is to it.
struct AgencyAccess {
  std::string endpoint;  // https://localhost:<port>/ws
  std::filesystem::path authorityFile;
  std::filesystem::path certificateFile;  // PEM
  std::filesystem::path keyFile;          // PEM
};

// A bare libcurl client of the agency: every POST on a connection of its
// own, with the clinic's certificate, resuming the TLS session of the one
// before (as vardbro's transport does between commands). One per thread.
class AgencyPost {
 public:
  explicit AgencyPost(const AgencyAccess& access);
  ~AgencyPost();
  AgencyPost(const AgencyPost&) = delete;
  AgencyPost& operator=(const AgencyPost&) = delete;

  // Sends the SOAP request under the action; throws std::runtime_error
  // unless the answer has status 200.
  void Post(const std::string& soapAction, const std::string& envelope);

 private:
  void Set(CURLoption option, auto value);

  CURL* curl_;
  std::string answer_;
};

}  // namespace vardbro::claims_bench
