#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <string_view>

// Owning handles of the OpenSSL objects the certificate code passes around.
namespace vardbro {

template <typename T, void (*Free)(T*)>
struct OpenSslDeleter {
  void operator()(T* object) const { Free(object); }
};

using X509Ptr = std::unique_ptr<X509, OpenSslDeleter<X509, X509_free>>;
using EvpKeyPtr = std::unique_ptr<EVP_PKEY, OpenSslDeleter<EVP_PKEY, EVP_PKEY_free>>;
using BioPtr = std::unique_ptr<BIO, OpenSslDeleter<BIO, BIO_free_all>>;
using X509StorePtr = std::unique_ptr<X509_STORE, OpenSslDeleter<X509_STORE, X509_STORE_free>>;

// A new reference to the same object.
X509Ptr ShareCertificate(X509* certificate);
EvpKeyPtr ShareKey(EVP_PKEY* key);
X509StorePtr ShareStore(X509_STORE* store);

// A read-only memory BIO over `bytes`, which must outlive it.
BioPtr MemoryReader(std::string_view bytes);

// The texts of OpenSSL's error queue of this thread, "; "-separated, and the
// queue emptied; "unknown reason" when it was empty.
std::string TakeOpenSslErrors();

}  // namespace vardbro
