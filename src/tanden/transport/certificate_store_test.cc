/*
 * Tests CertificateStore with certificates issued by a test authority. It covers how serials are
 * written and matched and which certificate of a PKCS#12 blob comes first with what chain. It also
 * covers how a directory's files are chosen, ordered, read or reported, and the end date each
 * certificate exposes. Directory tests write into a temporary directory and collect
 * unreadable-file reports in reports_.
 */
#include "tanden/transport/certificate_store.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/temp_dir.h"
#include "support/test_certificates.h"
#include "tanden/transport/transport_errors.h"

namespace vardbro {
namespace {

using testing::CertificateRequest;
using testing::TempDir;
using testing::TestCertificateAuthority;
using testing::WriteFile;

class CertificateStoreTest : public ::testing::Test {
 protected:
  testing::TestCertificate Issue(const std::string& name, const std::string& serialDer) const {
    return authority_.Issue(CertificateRequest{.commonName = name, .serialDer = serialDer});
  }
  // Reads the subject common name, used to tell apart certificates that share a serial.
  static std::string CommonName(const ClientCertificate& certificate) {
    char name[256] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(certificate.Certificate()), NID_commonName, name, sizeof name);
    return name;
  }
  std::vector<std::string> Reports() const { return reports_; }
  // Opens a directory store whose reports land in reports_, so tests can check their count and
  // order.
  std::shared_ptr<const CertificateStore> Open(const std::filesystem::path& directory) {
    return CertificateStore::OpenDirectory(directory,
                                           [this](const std::string& report) { reports_.push_back(report); });
  }

  TestCertificateAuthority authority_{"Vardbro Test CA"};
  TempDir dir_;
  std::vector<std::string> reports_;
};

TEST_F(CertificateStoreTest, SerialTextIsTheStoredBytesLeastSignificantFirst) {
  // Bytes stored as 01 02 A0 are the DER serial A0 02 01.
  const auto store = CertificateStore::FromPkcs12(Issue("Klinik", "\xA0\x02\x01").Pkcs12("pw"), "pw");
  const auto& certificate = *store->Certificates().front();
  EXPECT_EQ(certificate.SerialText(), "0102A0");
  EXPECT_EQ(store->Find("0102A0"), store->Certificates().front());
  EXPECT_EQ(store->Find("0102a0"), store->Certificates().front());
  // Matching ignores case but does not reorder: the text in DER order fails, and so does a
  // shortened text.
  EXPECT_EQ(store->Find("A00201"), nullptr);
  EXPECT_EQ(store->Find("0102A"), nullptr);
  EXPECT_EQ(store->Find(""), nullptr);
}

TEST_F(CertificateStoreTest, SerialTextKeepsTheSignOctetOfAPositiveSerial) {
  // The leading 00 makes the content four octets, so it shows up as 00 at the end of the text.
  const auto store = CertificateStore::FromPkcs12(Issue("Klinik", std::string("\x00\xA0\x02\x01", 4)).Pkcs12(""), "");
  EXPECT_EQ(store->Certificates().front()->SerialText(), "0102A000");
}

TEST_F(CertificateStoreTest, Pkcs12GivesTheKeyedCertificateFirstAndCarriesItsChain) {
  const auto store =
      CertificateStore::FromPkcs12(Issue("Klinik", "\x11").Pkcs12("hemligt", authority_.CertificatePem()), "hemligt");
  ASSERT_EQ(store->Certificates().size(), 2u);
  const ClientCertificate& clinic = *store->Certificates()[0];
  EXPECT_EQ(CommonName(clinic), "Klinik");
  EXPECT_NE(clinic.PrivateKey(), nullptr);
  ASSERT_EQ(clinic.Chain().size(), 1u);
  EXPECT_EQ(store->Certificates()[1]->PrivateKey(), nullptr);  // the authority
}

TEST_F(CertificateStoreTest, Pkcs12WithAWrongPasswordIsRefused) {
  // A wrong password and bytes that are no PKCS#12 at all both end in CertificateError.
  EXPECT_THROW(CertificateStore::FromPkcs12(Issue("Klinik", "\x11").Pkcs12("rätt"), "fel"), CertificateError);
  EXPECT_THROW(CertificateStore::FromPkcs12("no PKCS#12", ""), CertificateError);
}

TEST_F(CertificateStoreTest, DirectoryStoreSearchesItsFilesInNameOrderAndTheFirstMatchWins) {
  WriteFile(dir_ / "b-second.pem", Issue("Andra", "\x05").Pem());
  // Both files carry serial 05; a-first.p12 sorts before b-second.pem, so its certificate wins the
  // lookup.
  WriteFile(dir_ / "a-first.p12", Issue("Första", "\x05").Pkcs12(""));
  WriteFile(dir_ / "c-other.PFX", Issue("Tredje", "\x06").Pkcs12(""));
  // The .txt file is never read, so it neither counts nor yields a report.
  WriteFile(dir_ / "notes.txt", "not a certificate");
  const auto store = Open(dir_.Path());
  ASSERT_EQ(store->Certificates().size(), 3u);
  EXPECT_EQ(CommonName(*store->Find("05")), "Första");
  EXPECT_EQ(CommonName(*store->Find("06")), "Tredje");
  EXPECT_TRUE(Reports().empty());
}

TEST_F(CertificateStoreTest, PemFilePairsTheKeyWithItsCertificate) {
  const testing::TestCertificate clinic = Issue("Klinik", "\x07");
  // The authority comes first in the file, so index 0 has no key; the key pairs with serial 07,
  // whose chain is the authority.
  WriteFile(dir_ / "clinic.pem", authority_.CertificatePem() + clinic.privateKeyPem + clinic.certificatePem);
  const auto store = Open(dir_.Path());
  ASSERT_EQ(store->Certificates().size(), 2u);
  EXPECT_EQ(store->Certificates()[0]->PrivateKey(), nullptr);
  EXPECT_NE(store->Find("07")->PrivateKey(), nullptr);
  EXPECT_EQ(store->Find("07")->Chain().size(), 1u);
}

TEST_F(CertificateStoreTest, UnreadableFilesAreReportedAndSkipped) {
  WriteFile(dir_ / "broken.p12", "garbage");
  WriteFile(dir_ / "key-only.pem", Issue("Klinik", "\x08").privateKeyPem);
  // The directory store opens PKCS#12 without a password, so this protected file fails like the
  // garbage one.
  WriteFile(dir_ / "protected.pfx", Issue("Klinik", "\x09").Pkcs12("lösenord"));
  WriteFile(dir_ / "zz-good.pem", Issue("Klinik", "\x0A").Pem());
  const auto store = Open(dir_.Path());
  ASSERT_EQ(store->Certificates().size(), 1u);
  EXPECT_EQ(store->Certificates()[0]->SerialText(), "0A");
  // Reports come in file-name order; zz-good.pem is the only file that reads.
  ASSERT_EQ(Reports().size(), 3u);
  EXPECT_NE(Reports()[0].find("broken.p12"), std::string::npos);
  EXPECT_NE(Reports()[1].find("key-only.pem: it holds no PEM certificate"), std::string::npos);
  EXPECT_NE(Reports()[2].find("protected.pfx"), std::string::npos);
}

TEST_F(CertificateStoreTest, MissingDirectoryIsAnEmptyStore) {
  // The MY directory is never created, so opening it must neither throw nor report.
  EXPECT_TRUE(Open(dir_ / "MY")->Certificates().empty());
  EXPECT_TRUE(Reports().empty());
}

TEST_F(CertificateStoreTest, NotAfterIsTheCertificatesEnd) {
  // Cut to whole seconds, the precision a certificate time holds, so the round trip compares
  // equal.
  const TimePoint end = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now()) +
                        std::chrono::hours(24 * 20);
  const auto store = CertificateStore::FromPkcs12(
      authority_.Issue(CertificateRequest{.commonName = "Klinik", .serialDer = "\x01", .notAfter = end}).Pkcs12(""),
      "");
  EXPECT_EQ(store->Certificates().front()->NotAfter(), end);
}

}  // namespace
}  // namespace vardbro
