/*
 * Tests how transport settings are read from the \Tanden registry key and how the transport picks
 * its endpoint. Each test first sets up a testing::ExchangeHarness, writes values with
 * WriteSetting and reads them back through ReadTransportSettings. The last test builds
 * TandenTransport directly from a TransportSettings value and switches its network.
 */
#include "tanden/transport/transport_settings.h"

#include <gtest/gtest.h>

#include "host/registry/settings.h"
#include "support/exchange_harness.h"
#include "tanden/transport/tanden_transport.h"

namespace vardbro {
namespace {

TEST(TransportSettingsTest, DefaultsStandForWhatTheRegistryLeavesOutOrBlank) {
  testing::ExchangeHarness harness;
  // A value of only blanks counts as absent, so the Sjunet address falls back to
  // kDefaultSjunetAddress.
  WriteSetting("\\Tanden", "SjunetAddress", "  ");
  const TransportSettings settings = ReadTransportSettings();
  EXPECT_EQ(settings.internetAddress, "https://tanden.forsakringskassan.se/ws");
  EXPECT_EQ(settings.sjunetAddress, kDefaultSjunetAddress);
  EXPECT_TRUE(settings.verifyServerCertificate);
  EXPECT_EQ(settings.serverAuthorityFile, "");
  EXPECT_EQ(settings.certificateRoot, "/etc/vardbro/certs");
  // The timeouts get no registry values in this test, so 120 and 60 seconds are what
  // ReadTransportSettings fills in on its own.
  EXPECT_EQ(settings.transferTimeout, std::chrono::seconds(120));
  EXPECT_EQ(settings.responseTimeout, std::chrono::seconds(60));
}

TEST(TransportSettingsTest, InternetAddressFollowsTheActionHostUnlessSetItself) {
  testing::ExchangeHarness harness;
  WriteSetting("\\Tanden", "ActionHost", "https://test.fk.example/");
  EXPECT_EQ(ReadTransportSettings().internetAddress, "https://test.fk.example/ws");
  // An explicit InternetAddress wins over the address derived from the action host, even though
  // the action host is still set.
  WriteSetting("\\Tanden", "InternetAddress", "https://other.fk.example/ws");
  EXPECT_EQ(ReadTransportSettings().internetAddress, "https://other.fk.example/ws");
}

TEST(TransportSettingsTest, RegistryValuesAreTaken) {
  testing::ExchangeHarness harness;
  WriteSetting("\\Tanden", "InternetAddress", "https://test.fk.example/ws");
  // The blanks around the value are trimmed, as the expected Sjunet address further down shows.
  WriteSetting("\\Tanden", "SjunetAddress", " https://sjunet.fk.example/ws ");
  WriteSetting("\\Tanden", "ServerCAFile", "/etc/vardbro/sjunet-ca.pem");
  WriteSetting("\\Tanden", "CertificateRoot", "/srv/certs");
  WriteSetting("\\Tanden", "VerifyServerCertificate", "FALSE");
  const TransportSettings settings = ReadTransportSettings();
  EXPECT_EQ(settings.internetAddress, "https://test.fk.example/ws");
  EXPECT_EQ(settings.sjunetAddress, "https://sjunet.fk.example/ws");
  EXPECT_EQ(settings.serverAuthorityFile, "/etc/vardbro/sjunet-ca.pem");
  EXPECT_EQ(settings.certificateRoot, "/srv/certs");
  EXPECT_FALSE(settings.verifyServerCertificate);
}

TEST(TransportSettingsTest, OnlyTheExactWordSwitchesTheServerCheckOff) {
  testing::ExchangeHarness harness;
  // Lower case, abbreviations, other words, zero and a trailing blank all leave verification on.
  // Only the exact "FALSE" of the previous test turns it off.
  for (const char* value : {"false", "F", "NEJ", "0", "FALSE "}) {
    WriteSetting("\\Tanden", "VerifyServerCertificate", value);
    EXPECT_TRUE(ReadTransportSettings().verifyServerCertificate) << value;
  }
}

TEST(TandenTransportTest, EndpointFollowsTheNetworkChoice) {
  testing::ExchangeHarness harness;
  TransportSettings settings;
  settings.internetAddress = "https://tanden.fk.example:8443/ws";
  settings.sjunetAddress = "https://tanden.sjunet.example/ws";
  // The transport starts on the Internet address. SelectTandenEndpoint(true) switches to the
  // Sjunet address, and false switches back.
  TandenTransport transport(settings, {}, harness.Reporting());
  EXPECT_EQ(transport.TandenEndpoint(), "https://tanden.fk.example:8443/ws");
  transport.SelectTandenEndpoint(true);
  EXPECT_EQ(transport.TandenEndpoint(), "https://tanden.sjunet.example/ws");
  transport.SelectTandenEndpoint(false);
  EXPECT_EQ(transport.TandenEndpoint(), "https://tanden.fk.example:8443/ws");
}

}  // namespace
}  // namespace vardbro
