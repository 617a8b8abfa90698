/*
 * Builds one X509 store from an extra PEM file and libcurl's built-in CA file and directory.
 * ServerAuthorities keeps that store behind a mutex and rebuilds it when it is missing or at least
 * a day old. Every caller gets its own reference to the shared store, so replacing it never frees
 * a store still in use.
 */
#include "tanden/transport/server_authorities.h"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <memory>
#include <string>

#include "tanden/transport/transport_errors.h"

namespace vardbro {

namespace {

// As long as libcurl keeps a store it has read (its CA cache time-out).
constexpr std::chrono::hours kKeptFor{24};

struct SystemLocations {
  std::string file;       // empty: none
  std::string directory;  // empty: none
};

// Where libcurl, as built, looks for the system's authorities.
SystemLocations SystemAuthorityLocations() {
  // The handle only asks libcurl for its built-in paths; no transfer is made, and either path may
  // come back null.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw SoapTransportError("libcurl cannot start a transfer");
  const char* file = nullptr;
  const char* directory = nullptr;
  curl_easy_getinfo(curl.get(), CURLINFO_CAINFO, &file);
  curl_easy_getinfo(curl.get(), CURLINFO_CAPATH, &directory);
  return SystemLocations{file != nullptr ? file : "", directory != nullptr ? directory : ""};
}

[[noreturn]] void Unreadable(const std::string& what, const std::filesystem::path& file) {
  throw SoapTransportError("the " + what + " " + file.string() + " cannot be read: " + TakeOpenSslErrors());
}

X509StorePtr ReadAuthorities(const std::filesystem::path& extraFile) {
  X509StorePtr store(X509_STORE_new());
  if (!store) throw SoapTransportError("out of memory for the server's authorities");
  const SystemLocations system = SystemAuthorityLocations();
  // A load that fails throws at once, and the half-filled store is freed by its handle.
  if (!extraFile.empty() && X509_STORE_load_file(store.get(), extraFile.c_str()) != 1) Unreadable("CA file", extraFile);
  if (!system.file.empty() && X509_STORE_load_file(store.get(), system.file.c_str()) != 1) {
    Unreadable("system CA file", system.file);
  }
  if (!system.directory.empty() && X509_STORE_load_path(store.get(), system.directory.c_str()) != 1) {
    Unreadable("system CA directory", system.directory);
  }
  X509_STORE_set_flags(store.get(), X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
  return store;
}

}  // namespace

ServerAuthorities::ServerAuthorities(std::filesystem::path extraFile) : extraFile_(std::move(extraFile)) {}

X509StorePtr ServerAuthorities::Current() {
  std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  // A failed read throws before store_ and readAt_ change. A first failure therefore leaves store_
  // null, a failed refresh keeps the old store, and in both cases the next call reads again.
  if (!store_ || now - readAt_ >= kKeptFor) {
    store_ = ReadAuthorities(extraFile_);
    readAt_ = now;
  }
  return ShareStore(store_.get());
}

}  // namespace vardbro
