/*
 * Reads client certificates from PEM text and PKCS#12 blobs into CertificateStore objects, from
 * one blob or from the certificate files of a directory. Both readers gather certificates and
 * private keys. WithChains then makes one ClientCertificate per certificate, pairing it with a
 * fitting key and giving it the rest as its chain. Failures surface as CertificateError, which
 * OpenDirectory turns into one report per file.
 */
#include "tanden/transport/certificate_store.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>

#include <algorithm>
#include <mutex>

#include "tanden/transport/transport_errors.h"
#include "util/file_contents.h"
#include "util/text.h"

namespace vardbro {

namespace {

void FreeCertificateStack(STACK_OF(X509) * stack) { sk_X509_pop_free(stack, X509_free); }
using Pkcs12Ptr = std::unique_ptr<PKCS12, OpenSslDeleter<PKCS12, PKCS12_free>>;
using CertificateStackPtr = std::unique_ptr<STACK_OF(X509), OpenSslDeleter<STACK_OF(X509), FreeCertificateStack>>;

// PKCS#12 files exported from Windows are often encrypted with algorithms
// that OpenSSL keeps in its legacy provider; without it they cannot be read.
// Loading it switches off the automatic default provider, so both are loaded.
void LoadPkcs12Providers() {
  static std::once_flag once;
  // call_once loads the providers once per process even when threads read PKCS#12 together;
  // clearing the queue keeps a failed load out of a later TakeOpenSslErrors.
  std::call_once(once, [] {
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");
    ERR_clear_error();
  });
}

// Every certificate with the others as its chain, and the key that belongs to
// it, if any of `keys` does.
CertificateStore::CertificateList WithChains(std::vector<X509Ptr> certificates, const std::vector<EvpKeyPtr>& keys) {
  CertificateStore::CertificateList result;
  for (size_t index = 0; index < certificates.size(); ++index) {
    X509* certificate = certificates[index].get();
    EvpKeyPtr key;
    for (const EvpKeyPtr& candidate : keys) {
      // A key that does not fit leaves an error on the OpenSSL queue, cleared after the search;
      // the first fitting key wins.
      if (X509_check_private_key(certificate, candidate.get()) == 1) {
        key = ShareKey(candidate.get());
        break;
      }
    }
    ERR_clear_error();
    std::vector<X509Ptr> chain;
    // The chain is every other certificate in input order, not a verified path: of three
    // certificates, each gets the other two.
    for (size_t other = 0; other < certificates.size(); ++other) {
      if (other != index) chain.push_back(ShareCertificate(certificates[other].get()));
    }
    result.push_back(
        std::make_shared<const ClientCertificate>(ShareCertificate(certificate), std::move(key), std::move(chain)));
  }
  return result;
}

CertificateStore::CertificateList ReadPem(std::string_view text) {
  std::vector<X509Ptr> certificates;
  BioPtr certificateReader = MemoryReader(text);
  while (X509* certificate = PEM_read_bio_X509(certificateReader.get(), nullptr, nullptr, nullptr)) {
    certificates.emplace_back(certificate);
  }
  std::vector<EvpKeyPtr> keys;
  // A second reader for keys, since each read loop consumes the text and skips PEM blocks of other
  // types.
  BioPtr keyReader = MemoryReader(text);
  while (EVP_PKEY* key = PEM_read_bio_PrivateKey(keyReader.get(), nullptr, nullptr, nullptr)) keys.emplace_back(key);
  // Reading stops at the end of the text with an error on the queue.
  ERR_clear_error();
  // A file with keys but no certificate is refused here, so it is reported instead of giving an
  // empty list.
  if (certificates.empty()) throw CertificateError("it holds no PEM certificate");
  return WithChains(std::move(certificates), keys);
}

CertificateStore::CertificateList ReadPkcs12(std::string_view blob, std::string_view password) {
  LoadPkcs12Providers();
  BioPtr reader = MemoryReader(blob);
  Pkcs12Ptr pkcs12(d2i_PKCS12_bio(reader.get(), nullptr));
  if (!pkcs12) throw CertificateError("it is no PKCS#12 file: " + TakeOpenSslErrors());
  const std::string passwordText(password);
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  STACK_OF(X509)* others = nullptr;
  // PKCS12_parse hands back the key, the certificate that fits it, and the remaining certificates,
  // all owned by the caller afterwards.
  if (PKCS12_parse(pkcs12.get(), passwordText.c_str(), &key, &certificate, &others) != 1) {
    throw CertificateError("the PKCS#12 file cannot be opened with its password: " + TakeOpenSslErrors());
  }
  EvpKeyPtr ownedKey(key);
  CertificateStackPtr ownedOthers(others);
  std::vector<X509Ptr> certificates;
  // The keyed certificate is adopted as is and put first, which is why FromPkcs12 lists it before
  // the others.
  if (certificate != nullptr) certificates.emplace_back(certificate);
  for (int index = 0; others != nullptr && index < sk_X509_num(others); ++index) {
    // The stack keeps its entries and frees them with itself, so each goes through
    // ShareCertificate instead of being adopted.
    certificates.push_back(ShareCertificate(sk_X509_value(others, index)));
  }
  if (certificates.empty()) throw CertificateError("the PKCS#12 file holds no certificate");
  std::vector<EvpKeyPtr> keys;
  if (ownedKey) keys.push_back(std::move(ownedKey));
  return WithChains(std::move(certificates), keys);
}

std::string ReadWholeFile(const std::filesystem::path& file) {
  std::optional<std::string> contents = ReadFileContents(file);
  if (!contents) throw CertificateError("it cannot be opened");
  return std::move(*contents);
}

std::string LowerExtension(const std::filesystem::path& file) { return ToLowerAscii(file.extension().string()); }

}  // namespace

std::shared_ptr<const CertificateStore> CertificateStore::OpenDirectory(
    const std::filesystem::path& directory, const std::function<void(const std::string&)>& reportUnreadable) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // With an error_code, a missing directory ends the loop at once instead of throwing, which gives
  // an empty store.
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    const std::string extension = LowerExtension(entry.path());
    // Extensions compare in lower case, so .PFX counts too; other files are ignored without a
    // report.
    if (extension == ".p12" || extension == ".pfx" || extension == ".pem") files.push_back(entry.path());
  }
  // Sorting fixes the store's order by file name, which decides what Find returns when two files
  // share a serial.
  std::sort(files.begin(), files.end());

  CertificateList certificates;
  for (const std::filesystem::path& file : files) {
    try {
      const std::string contents = ReadWholeFile(file);
      CertificateList read = LowerExtension(file) == ".pem" ? ReadPem(contents) : ReadPkcs12(contents, "");
      certificates.insert(certificates.end(), read.begin(), read.end());
    } catch (const CertificateError& unreadable) {
      reportUnreadable("Cannot read the certificate file " + file.string() + ": " + unreadable.what());
    }
  }
  return std::make_shared<const CertificateStore>(std::move(certificates));
}

std::shared_ptr<const CertificateStore> CertificateStore::FromPkcs12(std::string_view blob, std::string_view password) {
  return std::make_shared<const CertificateStore>(ReadPkcs12(blob, password));
}

std::shared_ptr<const ClientCertificate> CertificateStore::Find(std::string_view serialText) const {
  // Linear scan in store order; SerialMatches ignores letter case but needs the whole text, so a
  // prefix never matches.
  for (const auto& certificate : certificates_) {
    if (SerialMatches(certificate->SerialText(), serialText)) return certificate;
  }
  return nullptr;
}

}  // namespace vardbro
