#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>

namespace vardbro::testing {

// A maker's signing key made on the spot (Ed25519), for tests of what the
// update check installs.
class TestSigningKey {
 public:
  TestSigningKey();

  // The public key as the installation's SigningKeyFile holds it.
  std::string PublicKeyPem() const;
  // The detached signature of `bytes`, as the update server offers it.
  std::string Sign(std::string_view bytes) const;

 private:
  struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  };
  std::unique_ptr<EVP_PKEY, KeyFree> key_;
};

}  // namespace vardbro::testing
