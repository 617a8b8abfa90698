/*
 * Tests the clinic certificate import on a shared upgraded database and the organisation-slot
 * write on the settings. Each import test empties the clinic tables and seeds clinic 3 of the
 * context's organisation and clinic 4 of another. It then adds certificate rows dated by offsets
 * from today, issued by a test authority, with encrypted passwords.
 */
#include "operations/exchange/clinic_certificate.h"

#include <gtest/gtest.h>

#include "command/certificate_password.h"
#include "host/registry/settings.h"
#include "support/data_module_harness.h"
#include "support/exchange_harness.h"
#include "support/test_certificates.h"
#include "util/base64.h"
#include "util/encoding.h"

namespace vardbro {
namespace {

using testing::TestDatabase;

class ClinicCertificateTest : public testing::UpgradedDatabaseSuite {
 protected:
  void SetUp() override {
    sharedDatabase->Execute(
        "DELETE FROM KLINIKCERTIFIKAT; DELETE FROM TRKLINIK; DELETE FROM VARDGIVARE;"
        "INSERT INTO VARDGIVARE (VARDGIVARENR, PERSONNR) VALUES (1, '196001011234');"
        "INSERT INTO TRKLINIK (KLINIKNR, LEVNR1, ORGNR, VARDGIVARENR) VALUES (3, '42', '5561234567', 1),"
        " (4, '43', '5569999999', 1)");
    harness_.context.organisationNumber = "5561234567";
    module_ = harness_.Connected(*sharedDatabase);
  }

  // The day `offset` days from today, at midnight, as the database writes it.
  std::string Day(int offset) {
    const LocalDateTime now = harness_.Clock().LocalNow();
    // Offset 0 gives exactly today at midnight, the bound the import compares with, so the
    // boundary tests hit it.
    return FormatDateTime(
        DateTimeValue{ToLocal(FromLocal(LocalDateTime{now.year, now.month, now.day + offset, 0, 0, 0})), 0});
  }
  void AddRow(int kliniknr, int lopnr, const std::string& pkcs12, const std::string& password, int startOffset,
              int endOffset, const std::string& serial) {
    // Stored the way the import decodes it: CP1252 text, encrypted with the command cipher, then
    // Base64.
    const std::string passwd = Base64Encode(cipher_.Encrypt(Utf8ToCp1252(password)));
    sharedDatabase->Execute(
        "INSERT INTO KLINIKCERTIFIKAT (KLINIKNR, LOPNR, CERTDATA, PASSWD, STARTDATUM, SLUTDATUM, SERIENUMMER) "
        "VALUES (" +
        std::to_string(kliniknr) + ", " + std::to_string(lopnr) + ", " + testing::BinaryLiteral(pkcs12) + ", '" +
        passwd + "', '" + Day(startOffset) + "', '" + Day(endOffset) + "', '" + serial + "')");
  }
  // Each test pairs the serial bytes given here with the SERIENUMMER text the store is searched
  // by.
  std::string Pkcs12(const std::string& serialDer, const std::string& password) const {
    return authority_.Issue(testing::CertificateRequest{.commonName = "Klinik", .serialDer = serialDer})
        .Pkcs12(password);
  }
  std::optional<ClinicCertificate> Import() {
    return ImportClinicCertificate(
        *module_, [this](std::string_view passwd) { return DecodeCertificatePassword(cipher_, passwd); });
  }

  testing::ExchangeHarness harness_;
  std::unique_ptr<DataModule> module_;
  testing::TestCertificateAuthority authority_{"Vardbro Test CA"};
  CommandCipher cipher_{DefaultCommandKey()};
};

// Rows are added in LOPNR order; the first three are not yet valid, no longer valid or another
// clinic's, so the fourth is the first valid one.
TEST_F(ClinicCertificateTest, TakesTheFirstRowOfTheClinicThatIsValidToday) {
  AddRow(3, 1, Pkcs12("\x21", "a"), "a", 1, 365, "21");           // starts tomorrow
  AddRow(3, 2, Pkcs12("\x22", "b"), "b", -365, -1, "22");         // ended yesterday
  AddRow(4, 3, Pkcs12("\x24", "d"), "d", -365, 365, "24");        // another clinic
  AddRow(3, 4, Pkcs12("\x23", "lösen"), "lösen", -365, 0, "23");  // ends today: still valid
  const auto clinic = Import();
  ASSERT_TRUE(clinic);
  EXPECT_EQ(clinic->serial, "23");
  ASSERT_NE(clinic->store->Find("23"), nullptr);
  // A private key shows that the PKCS#12 was opened with the non-ASCII password.
  EXPECT_NE(clinic->store->Find("23")->PrivateKey(), nullptr);
}

TEST_F(ClinicCertificateTest, StartingTodayIsValid) {
  AddRow(3, 1, Pkcs12("\x25", "x"), "x", 0, 30, "25");
  ASSERT_TRUE(Import());
}

TEST_F(ClinicCertificateTest, NothingWithoutAValidRowOrAClinicOfTheOrganisation) {
  AddRow(3, 1, Pkcs12("\x21", "a"), "a", 1, 365, "21");
  EXPECT_FALSE(Import());
  // With another organisation number, clinic 3 is no longer the organisation's clinic, so even a
  // row valid today is not found.
  harness_.context.organisationNumber = "5560000000";
  AddRow(3, 2, Pkcs12("\x22", "b"), "b", -1, 365, "22");
  EXPECT_FALSE(Import());
}

TEST_F(ClinicCertificateTest, ACertificateThatCannotBeOpenedIsReported) {
  // Sealed with one password while the row holds another, so opening fails after decoding
  // succeeds.
  AddRow(3, 1, Pkcs12("\x21", "rätt"), "fel", -1, 365, "21");
  EXPECT_FALSE(Import());
  EXPECT_NE(harness_.Log("GeneralError_").find("Cannot use the certificate of clinic 3 in KLINIKCERTIFIKAT"),
            std::string::npos);
}

TEST_F(ClinicCertificateTest, ADatabaseWithoutTheTableHasNoClinicCertificates) {
  // Renamed away and back so the shared database keeps the table; EXPECT does not abort, so the
  // rename back always runs.
  sharedDatabase->Execute("ALTER TABLE KLINIKCERTIFIKAT RENAME TO KLINIKCERTIFIKAT_BORTA");
  EXPECT_FALSE(Import());
  sharedDatabase->Execute("ALTER TABLE KLINIKCERTIFIKAT_BORTA RENAME TO KLINIKCERTIFIKAT");
}

TEST(OrganisationCertificateTest, SerialGoesToTheFirstSlotOfTheOrganisation) {
  testing::ExchangeHarness harness;
  // Slot 1 is another organisation; slot 3 matches once CleanId removes the spaces and the hyphen,
  // and it comes before slot 7.
  WriteSetting("\\Organisation\\OrgNr1", "OrganisationsNr", "556111-2222");
  WriteSetting("\\Organisation\\OrgNr3", "OrganisationsNr", " 556123-4567 ");
  WriteSetting("\\Organisation\\OrgNr7", "OrganisationsNr", "5561234567");
  EXPECT_TRUE(WriteOrganisationCertificate("5561234567", "0102A0"));
  EXPECT_EQ(ReadOrgSetting(3, "\\Certifikat", "DefaultFKCertificate"), "0102A0");
  EXPECT_EQ(ReadOrgSetting(7, "\\Certifikat", "DefaultFKCertificate"), "");
  EXPECT_EQ(ReadOrgSetting(1, "\\Certifikat", "DefaultFKCertificate"), "");
}

TEST(OrganisationCertificateTest, NoSlotIsWrittenWhenNoneOfTheFirstFiftyHasTheOrganisation) {
  testing::ExchangeHarness harness;
  // Slot 51 lies beyond the fifty searched, and an empty number is refused before any slot is
  // read.
  WriteSetting("\\Organisation\\OrgNr51", "OrganisationsNr", "5561234567");
  EXPECT_FALSE(WriteOrganisationCertificate("5561234567", "0102A0"));
  EXPECT_FALSE(WriteOrganisationCertificate("", "0102A0"));
  EXPECT_EQ(ReadOrgSetting(51, "\\Certifikat", "DefaultFKCertificate"), "");
  // The failed writes created no slot key at all.
  EXPECT_FALSE(RegKeyExists(RegistryRoot::LocalMachine, std::string(kProductKey) + "\\Organisation\\OrgNr1"));
}

}  // namespace
}  // namespace vardbro
