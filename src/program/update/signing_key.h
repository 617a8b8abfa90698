#pragma once

#include <openssl/evp.h>

#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>

namespace vardbro {

// The maker's public key, which alone decides whether a download is the
// maker's program. Ed25519 and Ed448 keys verify a signature of the bytes
// themselves ("openssl pkeyutl -sign -rawin"), every other kind a signature of
// their SHA-256 ("openssl dgst -sha256 -sign").
class SigningKey {
 public:
  // The key in the PEM file `file`. Throws std::runtime_error naming the file
  // and the reason when it cannot be read or holds no public key: a key that
  // was set but is unusable is a fault to mend, never the same as no key.
  static SigningKey Load(const std::filesystem::path& file);

  // True when `signature` is this key's signature of exactly `bytes`.
  bool Verifies(std::string_view bytes, std::string_view signature) const;

  const std::filesystem::path& File() const { return file_; }

 private:
  struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  };
  SigningKey(std::filesystem::path file, EVP_PKEY* key) : file_(std::move(file)), key_(key) {}

  std::filesystem::path file_;
  std::unique_ptr<EVP_PKEY, KeyFree> key_;
};

}  // namespace vardbro
