/*
 * Wraps one libcurl handle that posts SOAP requests to the agency with the clinic's certificate
 * and key. The constructor sets the fixed options once. Each Post adds the headers and body,
 * clears answer_ and runs the exchange. It throws std::runtime_error on a transport error or on
 * any status other than 200.
 */
#include "claims_bench/agency_post.h"

#include <memory>
#include <stdexcept>

namespace vardbro::claims_bench {

namespace {

// This is the write callback. It appends each chunk to answer_ and reports every byte as taken,
// because a smaller count makes libcurl abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* answer) {
  static_cast<std::string*>(answer)->append(data, size * count);
  return size * count;
}

}  // namespace

AgencyPost::AgencyPost(const AgencyAccess& access) : curl_(curl_easy_init()) {
  if (curl_ == nullptr) throw std::runtime_error("libcurl cannot make a handle");
  Set(CURLOPT_URL, access.endpoint.c_str());
  Set(CURLOPT_CAINFO, access.authorityFile.c_str());
  Set(CURLOPT_SSLCERT, access.certificateFile.c_str());
  Set(CURLOPT_SSLKEY, access.keyFile.c_str());
  // Closes each connection after its exchange instead of keeping it for the next Post.
  Set(CURLOPT_FORBID_REUSE, 1L);
  Set(CURLOPT_NOSIGNAL, 1L);
  Set(CURLOPT_TIMEOUT, 120L);
  Set(CURLOPT_WRITEFUNCTION, Collect);
  Set(CURLOPT_WRITEDATA, &answer_);
}

AgencyPost::~AgencyPost() { curl_easy_cleanup(curl_); }

void AgencyPost::Set(CURLoption option, auto value) {
  if (const CURLcode code = curl_easy_setopt(curl_, option, value); code != CURLE_OK) {
    throw std::runtime_error(std::string("libcurl option refused: ") + curl_easy_strerror(code));
  }
}

void AgencyPost::Post(const std::string& soapAction, const std::string& envelope) {
  const std::string contentType = "Content-Type: application/soap+xml; charset=utf-8;action=\"" + soapAction + "\"";
  // The empty Expect header stops libcurl from waiting for a 100-continue before it sends the
  // body.
  const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
      curl_slist_append(curl_slist_append(nullptr, contentType.c_str()), "Expect:"), curl_slist_free_all);
  Set(CURLOPT_HTTPHEADER, headers.get());
  Set(CURLOPT_POSTFIELDS, envelope.c_str());
  Set(CURLOPT_POSTFIELDSIZE, static_cast<long>(envelope.size()));
  answer_.clear();
  if (const CURLcode code = curl_easy_perform(curl_); code != CURLE_OK) {
    throw std::runtime_error(std::string("agency exchange failed: ") + curl_easy_strerror(code));
  }
  long status = 0;
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) throw std::runtime_error("agency answered " + std::to_string(status) + ": " + answer_);
}

}  // namespace vardbro::claims_bench
