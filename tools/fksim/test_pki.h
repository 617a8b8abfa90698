#pragma once

#include <filesystem>
#include <string>

// A certificate authority of its own with a server certificate for localhost
// and a clinic's client certificate, for tests, the demo and an
// administrator's trial run.
namespace vardbro::fksim {

struct TestPki {
  std::filesystem::path caCertificate;      // ca.pem
  std::filesystem::path serverCertificate;  // server.pem (localhost, 127.0.0.1)
  std::filesystem::path serverKey;          // server-key.pem
  std::filesystem::path clientCertificate;  // clinic.pem
  std::filesystem::path clientKey;          // clinic-key.pem
  std::filesystem::path clientPkcs12;       // clinic.p12, with the password given
  // The client certificate's serial as Vardbro's settings name it:
  // hexadecimal, least significant byte first (also in clinic-serial.txt).
  std::string clientSerial;
};

// Writes the files into `directory` (created when missing). Keys are RSA
// 2048. Throws std::runtime_error naming the step that failed.
TestPki MakeTestPki(const std::filesystem::path& directory, const std::string& pkcs12Password);

}  // namespace vardbro::fksim
