/*
 * Reads a PEM public key from a file and checks signatures with it through OpenSSL. ReadKeyFile
 * refuses anything that is not a regular file of at most kKeyFileLimit bytes. Load parses the text
 * through a memory BIO, and the private constructor takes ownership of the resulting EVP_PKEY.
 * Every refusal goes through Unusable, so each message names the file and the setting. Both Load
 * and Verifies empty OpenSSL's error queue before returning, so their failures leave nothing
 * behind for later OpenSSL calls to report.
 */
#include "program/update/signing_key.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vardbro {

namespace {

// A PEM public key is a few kilobytes at most; more is not a key file, and a
// device such as /dev/zero must not be read without end.
constexpr size_t kKeyFileLimit = 64 * 1024;

// These deleters let unique_ptr free the context and the BIO on every path out, including a throw
// from Unusable.
struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};

// Because it is [[noreturn]], callers can write a bare if with no else and no return afterwards.
[[noreturn]] void Unusable(const std::filesystem::path& file, const std::string& reason) {
  throw std::runtime_error("the signing key " + file.string() + " (\\Update SigningKeyFile) " + reason);
}

// It asks for one byte more than the limit so that an overlong file is detected without reading
// the rest. A 65,537-byte file fills the buffer and is refused; a 65,536-byte file is accepted.
std::string ReadKeyFile(const std::filesystem::path& file) {
  std::error_code error;
  const auto status = std::filesystem::status(file, error);
  if (error) Unusable(file, "cannot be read: " + error.message());
  if (!std::filesystem::is_regular_file(status)) Unusable(file, "is not a file");
  std::ifstream in(file, std::ios::binary);
  if (!in) Unusable(file, std::string("cannot be read: ") + std::strerror(errno));
  std::string text(kKeyFileLimit + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) Unusable(file, "cannot be read");
  // A short file sets eof and fail but not bad, so gcount alone gives the real length.
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kKeyFileLimit) Unusable(file, "is longer than any public key");
  return text;
}

}  // namespace

SigningKey SigningKey::Load(const std::filesystem::path& file) {
  const std::string pem = ReadKeyFile(file);
  // The BIO reads pem's buffer in place, and pem outlives it. The int cast cannot overflow because
  // pem holds at most 65,536 bytes.
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  EVP_PKEY* key = bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr;
  ERR_clear_error();
  if (key == nullptr) Unusable(file, "holds no PEM public key (\"-----BEGIN PUBLIC KEY-----\")");
  return SigningKey(file, key);
}

// Ed25519 and Ed448 keys need a null digest and a one-shot verify; every other key type uses
// SHA-256. Anything other than 1, whether a mismatch (0) or an error (negative), counts as false,
// so an empty signature never verifies.
bool SigningKey::Verifies(std::string_view bytes, std::string_view signature) const {
  const int type = EVP_PKEY_get_base_id(key_.get());
  const EVP_MD* digest = type == EVP_PKEY_ED25519 || type == EVP_PKEY_ED448 ? nullptr : EVP_sha256();
  std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
  const bool verified =
      context && EVP_DigestVerifyInit(context.get(), nullptr, digest, nullptr, key_.get()) == 1 &&
      EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
  ERR_clear_error();
  return verified;
}

}  // namespace vardbro
