/*
 * Drives RunExpiryReminder with a harness clock set to 00:30 today and test-issued certificates
 * that end a whole number of days later. It checks when the reminder fires, how DaysBefore moves
 * its start, and that the stored last-reminder time limits it to once a day. Firing shows both in
 * the returned end date and in the count of end-date texts in the Certificate_ log.
 */
#include "tanden/transport/expiry_reminder.h"

#include <gtest/gtest.h>

#include "host/registry/settings.h"
#include "support/exchange_harness.h"
#include "support/test_certificates.h"
#include "tanden/transport/certificate_store.h"
#include "util/date_time_text.h"

namespace vardbro {
namespace {

using std::chrono::hours;

class ExpiryReminderTest : public ::testing::Test {
 protected:
  // Early in the day, so that the day's log file holds the next 23 hours.
  ExpiryReminderTest() {
    const LocalDateTime now = harness_.Clock().LocalNow();
    harness_.Clock().Set(LocalDateTime{now.year, now.month, now.day, 0, 30, 0});
  }
  // A certificate that ends `days` days after the harness's moment.
  std::shared_ptr<const ClientCertificate> EndingIn(int days) {
    // Every certificate gets the same serial, so all of them share one \CertifikatLogg entry.
    const testing::TestCertificate issued = authority_.Issue(testing::CertificateRequest{
        .commonName = "Klinik", .serialDer = "\x01\x02", .notAfter = harness_.Clock().Now() + hours(24 * days)});
    return CertificateStore::FromPkcs12(issued.Pkcs12(""), "")->Certificates().front();
  }
  // One exchange's reminder.
  bool Remind(const ClientCertificate& certificate) {
    const std::optional<LocalDateTime> end =
        RunExpiryReminder(certificate, harness_.Clock(), harness_.Reporting(), lock_);
    if (end) {
      // The returned local end must map back to exactly the certificate's NotAfter.
      EXPECT_EQ(FromLocal(*end), certificate.NotAfter());
    }
    return end.has_value();
  }
  static std::string EndText(const ClientCertificate& certificate) {
    return "Certificate enddate: " + FormatDateTime(DateTimeValue{ToLocal(certificate.NotAfter()), 0});
  }
  size_t Reminders(const ClientCertificate& certificate) const {
    const std::string log = harness_.Log("Certificate_");
    size_t count = 0;
    // Searching again from one past each hit counts every occurrence of the end text.
    for (size_t at = log.find(EndText(certificate)); at != std::string::npos;
         at = log.find(EndText(certificate), at + 1)) {
      ++count;
    }
    return count;
  }

  testing::ExchangeHarness harness_;
  testing::TestCertificateAuthority authority_{"Vardbro Test CA"};
  std::mutex lock_;
};

TEST_F(ExpiryReminderTest, FiresOnceADayPerCertificate) {
  const auto certificate = EndingIn(20);
  EXPECT_TRUE(Remind(*certificate));
  EXPECT_EQ(Reminders(*certificate), 1u);
  // The moment of the reminder is stored as the clock's local time, in the format FormatDateTime
  // gives.
  EXPECT_EQ(ReadSetting("\\CertifikatLogg", "0201"), FormatDateTime(DateTimeValue{harness_.Clock().LocalNow(), 0}));

  // 23 hours after the reminder is within the 24-hour limit, so nothing fires; 2 more hours make
  // 25, past it.
  harness_.Clock().Advance(hours(23));
  EXPECT_FALSE(Remind(*certificate));
  EXPECT_EQ(Reminders(*certificate), 1u);

  harness_.Clock().Advance(hours(2));
  EXPECT_TRUE(Remind(*certificate));
  EXPECT_EQ(ReadSetting("\\CertifikatLogg", "0201"), FormatDateTime(DateTimeValue{harness_.Clock().LocalNow(), 0}));
}

TEST_F(ExpiryReminderTest, DaysBeforeSetsHowEarlyItStarts) {
  const auto certificate = EndingIn(20);
  WriteSetting("\\ShowCertifikatReminder", "DaysBefore", "10");
  // With 10 days the start is midnight 10 days on, before an end 20 days away at 00:30, so it does
  // not fire and nothing is stored. 30 days moves the start past the end.
  EXPECT_FALSE(Remind(*certificate));
  WriteSetting("\\ShowCertifikatReminder", "DaysBefore", "30");
  EXPECT_TRUE(Remind(*certificate));
}

TEST_F(ExpiryReminderTest, DaysBeforeThatIsNoNumberMeans31) {
  WriteSetting("\\ShowCertifikatReminder", "DaysBefore", "en månad");
  // Text that is no number falls back to 31: a start at midnight 31 days on lies past an end 30
  // days away and before one 40 days away.
  EXPECT_TRUE(Remind(*EndingIn(30)));
  EXPECT_FALSE(Remind(*EndingIn(40)));
}

// A setting beyond any certificate's life reminds of every one, and neither
// it nor the largest number crashes the date arithmetic.
TEST_F(ExpiryReminderTest, DaysBeforeBeyondAnyCertificatesLifeRemindsOfEvery) {
  WriteSetting("\\ShowCertifikatReminder", "DaysBefore", "2147483647");
  // The largest int is clamped to 3650 days, which lies past an end 400 days away. The smallest is
  // clamped to 0, whose start at today's midnight lies before an end a day away.
  EXPECT_TRUE(Remind(*EndingIn(400)));
  WriteSetting("\\ShowCertifikatReminder", "DaysBefore", "-2147483648");
  EXPECT_FALSE(Remind(*EndingIn(1)));
}

TEST_F(ExpiryReminderTest, UnreadableLastReminderCountsAsLongAgo) {
  WriteSetting("\\CertifikatLogg", "0201", "igår");
  // A stored time that cannot be parsed is taken as 48 hours ago, past the 24-hour limit.
  EXPECT_TRUE(Remind(*EndingIn(5)));
}

}  // namespace
}  // namespace vardbro
