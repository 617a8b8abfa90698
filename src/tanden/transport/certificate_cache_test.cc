/*
 * Tests CertificateCache as a map from a serial text to a certificate and its store. Lookups match
 * the key exactly, and a second SetCert under an existing key keeps the first entry. SetCert and
 * GetCert calls from several threads at once keep every entry findable.
 */
#include "tanden/transport/certificate_cache.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/test_certificates.h"

namespace vardbro {
namespace {

class CertificateCacheTest : public ::testing::Test {
 protected:
  // Issues a certificate with the given DER serial bytes and opens its PKCS#12 export as a store
  // whose front certificate is that one.
  std::shared_ptr<const CertificateStore> StoreWithSerial(const std::string& serialDer) const {
    return CertificateStore::FromPkcs12(
        authority_.Issue(testing::CertificateRequest{.commonName = "Klinik", .serialDer = serialDer}).Pkcs12(""), "");
  }
  testing::TestCertificateAuthority authority_{"Vardbro Test CA"};
  CertificateCache cache_;
};

TEST_F(CertificateCacheTest, FindsByTheExactKeyItWasStoredUnder) {
  EXPECT_EQ(cache_.GetCert("0102A0"), nullptr);
  const auto store = StoreWithSerial("\xA0\x02\x01");
  cache_.SetCert("0102a0", store->Certificates().front(), store);
  EXPECT_EQ(cache_.GetCert("0102a0"), store->Certificates().front());
  EXPECT_EQ(cache_.GetCert("0102A0"), nullptr);  // letter case counts here
}

TEST_F(CertificateCacheTest, TheFirstEntryOfAKeyWins) {
  const auto first = StoreWithSerial("\x01");
  // Same serial as `first` but a separate store, so the check below can tell which entry survived.
  const auto second = StoreWithSerial("\x01");
  cache_.SetCert("01", first->Certificates().front(), first);
  cache_.SetCert("01", second->Certificates().front(), second);
  EXPECT_EQ(cache_.GetCert("01"), first->Certificates().front());
}

TEST_F(CertificateCacheTest, ThreadsLookUpAndAppendAtTheSameTime) {
  const auto store = StoreWithSerial("\x01");
  std::vector<std::thread> threads;
  for (int thread = 0; thread < 4; ++thread) {
    // Keys combine thread and round, so the 4 × 200 = 800 keys never collide and each lookup must
    // see its own thread's write.
    threads.emplace_back([&, thread] {
      for (int round = 0; round < 200; ++round) {
        const std::string key = std::to_string(thread) + "-" + std::to_string(round);
        cache_.SetCert(key, store->Certificates().front(), store);
        EXPECT_EQ(cache_.GetCert(key), store->Certificates().front());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace
}  // namespace vardbro
