/*
 * Owning handles for OpenSSL objects, a memory reader over the caller's bytes, and a drain of this
 * thread's error queue into one readable text.
 */
#include "tanden/transport/openssl_handles.h"

#include <openssl/err.h>

#include <array>

#include "tanden/transport/transport_errors.h"

namespace vardbro {

X509Ptr ShareCertificate(X509* certificate) {
  // The extra reference is the one the returned handle frees, so the caller's own pointer stays
  // valid.
  X509_up_ref(certificate);
  return X509Ptr(certificate);
}

EvpKeyPtr ShareKey(EVP_PKEY* key) {
  EVP_PKEY_up_ref(key);
  return EvpKeyPtr(key);
}

X509StorePtr ShareStore(X509_STORE* store) {
  X509_STORE_up_ref(store);
  return X509StorePtr(store);
}

BioPtr MemoryReader(std::string_view bytes) {
  // An empty view may have no data pointer, which OpenSSL refuses.
  BioPtr bio(BIO_new_mem_buf(bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size())));
  if (!bio) throw CertificateError("out of memory for a certificate buffer");
  return bio;
}

std::string TakeOpenSslErrors() {
  std::string text;
  // Each ERR_get_error call removes the code it returns, and 0 ends the loop.
  while (const unsigned long code = ERR_get_error()) {
    std::array<char, 256> buffer{};
    ERR_error_string_n(code, buffer.data(), buffer.size());
    if (!text.empty()) text += "; ";
    text += buffer.data();
  }
  return text.empty() ? "unknown reason" : text;
}

}  // namespace vardbro
