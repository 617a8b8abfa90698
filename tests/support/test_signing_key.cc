/*
 * Generates an Ed25519 key with OpenSSL when constructed and serves its public half as PEM and
 * detached signatures over raw bytes; every OpenSSL failure becomes a runtime_error through Check.
 */
#include "support/test_signing_key.h"

#include <openssl/pem.h>

#include <stdexcept>

namespace vardbro::testing {

namespace {

void Check(bool ok, const char* step) {
  if (!ok) throw std::runtime_error(std::string("test signing key: ") + step + " failed");
}

}  // namespace

TestSigningKey::TestSigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {
  Check(key_ != nullptr, "EVP_PKEY_Q_keygen");
}

std::string TestSigningKey::PublicKeyPem() const {
  std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
  Check(out && PEM_write_bio_PUBKEY(out.get(), key_.get()) == 1, "PEM_write_bio_PUBKEY");
  char* pem = nullptr;
  // The pointer refers into the BIO's own buffer, so the data is copied into the string before the
  // BIO is freed.
  const long length = BIO_get_mem_data(out.get(), &pem);
  return std::string(pem, static_cast<size_t>(length));
}

// Ed25519 signs the message in one pass without a separate digest, so the init gets no md, and
// EVP_DigestSign is called twice: first with a null buffer to learn the length, then to fill it.
std::string TestSigningKey::Sign(std::string_view bytes) const {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t length = 0;
  Check(context && EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) == 1 &&
            EVP_DigestSign(context.get(), nullptr, &length, data, bytes.size()) == 1,
        "EVP_DigestSign");
  std::string signature(length, '\0');
  Check(EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, data,
                       bytes.size()) == 1,
        "EVP_DigestSign");
  signature.resize(length);
  return signature;
}

}  // namespace vardbro::testing
