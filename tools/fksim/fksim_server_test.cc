#include "fksim/fksim_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "fksim/test_pki.h"
#include "fksim/tls_test_client.h"
#include "support/temp_dir.h"

namespace vardbro::fksim {
namespace {

using ::testing::HasSubstr;

class FksimServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pkiDir_ = new vardbro::testing::TempDir();
    pki_ = new TestPki(MakeTestPki(pkiDir_->path(), "hemligt"));
  }
  static void TearDownTestSuite() {
    delete pki_;
    delete pkiDir_;
  }

  void SetUp() override {
    ServerSettings settings;
    settings.port = 0;
    settings.control_port = 0;
    settings.certificate = pki_->server_certificate;
    settings.private_key = pki_->server_key;
    settings.client_ca = pki_->ca_certificate;
    server_ = std::make_unique<FksimServer>(simulator_, settings);
    server_->Start();
  }

  static vardbro::testing::TempDir* pkiDir_;
  static TestPki* pki_;
  std::ostringstream log_;
  Simulator simulator_{tanden::TandenHosts{}, log_};
  std::unique_ptr<FksimServer> server_;
};

vardbro::testing::TempDir* FksimServerTest::pkiDir_ = nullptr;
TestPki* FksimServerTest::pki_ = nullptr;

TEST_F(FksimServerTest, AClientWithoutCertificateIsRefused) {
  httplib::SSLClient client("localhost", server_->SoapPort());
  client.set_ca_cert_path(pki_->ca_certificate.c_str());
  client.enable_server_certificate_verification(true);
  EXPECT_FALSE(client.Post("/ws", "<x/>", "application/soap+xml; charset=utf-8"));
}

}  // namespace
}  // namespace vardbro::fksim
