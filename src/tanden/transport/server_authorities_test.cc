/*
 * Tests the shared store's cache: a store read from the extra file holds its authority and is
 * handed out again after the file is gone, and a file missing on the first call is read once it
 * exists.
 */
#include "tanden/transport/server_authorities.h"

#include <gtest/gtest.h>

#include <array>

#include "support/temp_dir.h"
#include "support/test_certificates.h"
#include "tanden/transport/transport_errors.h"

namespace vardbro {
namespace {

// Whether the store holds a certificate of that common name.
bool Holds(X509_STORE* store, const std::string& commonName) {
  STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
  for (int index = 0; index < sk_X509_OBJECT_num(objects); ++index) {
    X509* certificate = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, index));
    // Store objects that are not certificates, such as CRLs, have no X509 and are skipped.
    if (certificate == nullptr) continue;
    std::array<char, 256> name{};
    X509_NAME_get_text_by_NID(X509_get_subject_name(certificate), NID_commonName, name.data(),
                              static_cast<int>(name.size()));
    if (name.data() == commonName) return true;
  }
  return false;
}

TEST(ServerAuthoritiesTest, ExtraFileIsReadOnceAndItsStoreShared) {
  testing::TempDir dir;
  const testing::TestCertificateAuthority authority("Sjunet Test CA");
  testing::WriteFile(dir / "sjunet-ca.pem", authority.CertificatePem());
  ServerAuthorities authorities(dir / "sjunet-ca.pem");
  const X509StorePtr first = authorities.Current();
  EXPECT_TRUE(Holds(first.get(), "Sjunet Test CA"));

  std::filesystem::remove(dir / "sjunet-ca.pem");
  // The same pointer shows there was no second read; a read now would throw, as the file has been
  // removed.
  EXPECT_EQ(authorities.Current().get(), first.get());
}

TEST(ServerAuthoritiesTest, FileThatCannotBeReadIsTriedAgain) {
  testing::TempDir dir;
  ServerAuthorities authorities(dir / "sjunet-ca.pem");
  // The extra file is loaded first, so the throw comes from its load.
  EXPECT_THROW(authorities.Current(), SoapTransportError);
  const testing::TestCertificateAuthority authority("Sjunet Test CA");
  testing::WriteFile(dir / "sjunet-ca.pem", authority.CertificatePem());
  EXPECT_TRUE(Holds(authorities.Current().get(), "Sjunet Test CA"));
}

}  // namespace
}  // namespace vardbro
