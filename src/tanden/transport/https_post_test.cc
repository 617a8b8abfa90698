/*
 * Posts to a local recording SOAP server over TLS and checks which client certificate reaches it
 * and how a server's demand for one is answered. It also checks how server verification and an
 * unreadable authority file fail, and that the response deadline abandons a transfer whose answer
 * is held back. The fixture gives every request the server's URL, a SOAP content type and
 * authorities backed by a temporary file that holds the server's authority. The Gate lets a test
 * hold the server's handler until the fixture is destroyed.
 */
#include "tanden/transport/https_post.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>

#include "support/gate.h"
#include "support/recording_soap_server.h"
#include "support/temp_dir.h"
#include "tanden/transport/certificate_store.h"
#include "tanden/transport/server_authorities.h"
#include "tanden/transport/transport_errors.h"

namespace vardbro {
namespace {

using testing::WriteFile;

using testing::Gate;

class HttpsPostTest : public ::testing::Test {
 protected:
  // The file is written before any request asks authorities_ for its current store, which
  // HttpsPost does only when it posts.
  HttpsPostTest() { WriteFile(authorityFile_, server_.ServerAuthority().CertificatePem()); }
  // Opening the gate in the destructor body, before any member is destroyed, lets a handler
  // blocked in Wait return so the server can stop.
  ~HttpsPostTest() override { gate_.Open(); }

  HttpsPostRequest Request() {
    HttpsPostRequest request;
    request.url = server_.Url();
    request.headers = {"Content-Type: application/soap+xml; charset=utf-8"};
    request.body = "<x/>";
    request.serverAuthorities = &authorities_;
    return request;
  }
  std::shared_ptr<const ClientCertificate> Clinic(const std::string& name) const {
    // Every clinic certificate has the same serial, which the unusable-certificate test expects in
    // its message.
    const auto issued =
        server_.ClinicAuthority().Issue(testing::CertificateRequest{.commonName = name, .serialDer = "\x33"});
    return CertificateStore::FromPkcs12(issued.Pkcs12(""), "")->Certificates().front();
  }

  Gate gate_;
  testing::TempDir dir_;
  const std::filesystem::path authorityFile_ = dir_ / "fk-ca.pem";
  ServerAuthorities authorities_{authorityFile_};
  testing::RecordingSoapServer server_;
};

TEST_F(HttpsPostTest, PresentsTheAttachedCertificateAndReturnsTheAnswer) {
  HttpsPostRequest request = Request();
  request.clientCertificate = Clinic("Klinik A");
  // With a certificate attached the demand callback is never installed, so any call is a failure.
  request.onCertificateDemand = [] {
    ADD_FAILURE() << "asked although a certificate was attached";
    return std::shared_ptr<const ClientCertificate>();
  };
  const HttpsPostAnswer answer = HttpsPost(request);
  EXPECT_EQ(answer.status, 200);
  EXPECT_NE(answer.body.find("FK.TV.ReceiptResponse"), std::string::npos);
  ASSERT_EQ(server_.Received().size(), 1u);
  EXPECT_EQ(server_.Received()[0].clientCommonName, "Klinik A");
  EXPECT_EQ(server_.Received()[0].body, "<x/>");
}

TEST_F(HttpsPostTest, ServerThatDemandsACertificateGetsTheOneTheDemandFinds) {
  HttpsPostRequest request = Request();
  std::atomic<int> demands = 0;
  const auto clinic = Clinic("Klinik B");
  // No certificate is attached, so the hook answers the server's demand once, and that answer lets
  // the request be sent.
  request.onCertificateDemand = [&] {
    ++demands;
    return clinic;
  };
  EXPECT_EQ(HttpsPost(request).status, 200);
  EXPECT_EQ(demands, 1);
  ASSERT_EQ(server_.Received().size(), 1u);
  EXPECT_EQ(server_.Received()[0].clientCommonName, "Klinik B");
}

TEST_F(HttpsPostTest, DemandThatFindsNothingLeavesTheServersRefusalStanding) {
  HttpsPostRequest request = Request();
  // The hook finds nothing, so the handshake goes on without a certificate; the test only requires
  // an error catchable as SoapTransportError and no recorded request.
  request.onCertificateDemand = [] { return std::shared_ptr<const ClientCertificate>(); };
  EXPECT_THROW(HttpsPost(request), SoapTransportError);
  EXPECT_TRUE(server_.Received().empty());
}

TEST_F(HttpsPostTest, CertificateWhoseKeyIsNotItsOwnIsRefusedBeforeConnecting) {
  HttpsPostRequest request = Request();
  const auto clinic = Clinic("Klinik E");
  // Pairing one clinic's certificate with another's key makes OpenSSL refuse the key while the TLS
  // context is set up. That refusal becomes a CertificateError that names the serial, before the
  // request is sent.
  request.clientCertificate = std::make_shared<const ClientCertificate>(
      ShareCertificate(clinic->Certificate()), ShareKey(Clinic("Klinik F")->PrivateKey()), std::vector<X509Ptr>());
  try {
    HttpsPost(request);
    FAIL() << "sent";
  } catch (const CertificateError& error) {
    EXPECT_TRUE(std::string(error.what()).starts_with("The certificate with serial 33 cannot be used: "))
        << error.what();
  }
  EXPECT_TRUE(server_.Received().empty());
}

TEST_F(HttpsPostTest, ServerCertificateOfAnUnknownAuthorityIsRefusedUnlessTheCheckIsOff) {
  HttpsPostRequest request = Request();
  request.clientCertificate = Clinic("Klinik C");
  // These authorities do not hold the test server's authority, so verification fails and the error
  // names the URL. With verification off, the authorities are not used at all.
  ServerAuthorities systemOnly("");
  request.serverAuthorities = &systemOnly;
  try {
    HttpsPost(request);
    FAIL() << "an unknown server was trusted";
  } catch (const SoapTransportError& error) {
    EXPECT_NE(std::string(error.what()).find(server_.Url()), std::string::npos) << error.what();
  }
  request.verifyServer = false;
  EXPECT_EQ(HttpsPost(request).status, 200);
}

TEST_F(HttpsPostTest, AuthorityFileThatCannotBeReadIsNamed) {
  HttpsPostRequest request = Request();
  // Reading the missing file fails inside the post; the error is wrapped with the URL and is
  // expected to keep the file's name.
  ServerAuthorities missing(dir_ / "missing.pem");
  request.serverAuthorities = &missing;
  try {
    HttpsPost(request);
    FAIL() << "no error";
  } catch (const SoapTransportError& error) {
    EXPECT_NE(std::string(error.what()).find("missing.pem"), std::string::npos) << error.what();
  }
}

TEST_F(HttpsPostTest, DeadlineAbandonsAnExchangeThatGetsNoAnswer) {
  // The request is recorded, but the handler blocks until the fixture opens the gate, so no answer
  // arrives before the deadline.
  server_.SetAnswer([this](const httplib::Request&, httplib::Response& response) {
    gate_.Wait();
    response.set_content("late", "text/plain");
  });
  HttpsPostRequest request = Request();
  request.clientCertificate = Clinic("Klinik D");
  // Long enough for the handshake on a loaded machine: the answer is what
  // never comes.
  request.responseDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  // The progress callback sees the deadline pass and aborts, which HttpsPost reports as
  // ResponseTimeoutError ahead of any other failure.
  EXPECT_THROW(HttpsPost(request), ResponseTimeoutError);
  EXPECT_EQ(server_.Received().size(), 1u);
}

}  // namespace
}  // namespace vardbro
