/*
 * Derives the two values a ClientCertificate keeps besides its handles. One is the serial text,
 * taken from the DER encoding of the serial with its header stripped and the octets reversed into
 * hex. The other is the end of validity as a UTC instant. The constructor computes both once and
 * throws CertificateError when either cannot be read.
 */
#include "tanden/transport/client_certificate.h"

#include <openssl/asn1.h>
#include <openssl/crypto.h>

#include <ctime>

#include "tanden/transport/transport_errors.h"
#include "util/text.h"

namespace vardbro {

namespace {

// The content octets of the DER encoding of the serial.
std::string SerialContentOctets(const X509* certificate) {
  unsigned char* der = nullptr;
  const int length = i2d_ASN1_INTEGER(X509_get0_serialNumber(certificate), &der);
  // An encoding of two or fewer bytes has no content octet after tag and length, so nothing
  // usable.
  if (length <= 2 || der == nullptr) {
    OPENSSL_free(der);
    throw CertificateError("the certificate's serial cannot be encoded: " + TakeOpenSslErrors());
  }
  const std::string encoded(reinterpret_cast<const char*>(der), static_cast<size_t>(length));
  OPENSSL_free(der);
  // Tag, then a short length or 0x80 + the number of length bytes.
  const auto first = static_cast<unsigned char>(encoded[1]);
  // Short form: 02 03 A0 02 01 gives header 2 and content A0 02 01; long form 02 81 xx … gives
  // header 3.
  const size_t header = 2 + ((first & 0x80) != 0 ? (first & 0x7F) : 0);
  return encoded.substr(header);
}

TimePoint NotAfterOf(const X509* certificate) {
  std::tm time{};
  if (ASN1_TIME_to_tm(X509_get0_notAfter(certificate), &time) != 1) {
    throw CertificateError("the certificate's end date cannot be read: " + TakeOpenSslErrors());
  }
  // ASN1_TIME_to_tm yields UTC fields, so timegm is used, not mktime, which would apply the local
  // zone.
  return std::chrono::system_clock::from_time_t(timegm(&time));
}

}  // namespace

std::string CertificateSerialText(const X509* certificate) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const std::string octets = SerialContentOctets(certificate);
  std::string text;
  // Back to front: content A0 02 01 gives 0102A0.
  for (auto octet = octets.rbegin(); octet != octets.rend(); ++octet) {
    const auto value = static_cast<unsigned char>(*octet);
    text += kDigits[value >> 4];
    text += kDigits[value & 0x0F];
  }
  return text;
}

bool SerialMatches(std::string_view certificateSerialText, std::string_view serialText) {
  return IEquals(certificateSerialText, serialText);
}

ClientCertificate::ClientCertificate(X509Ptr certificate, EvpKeyPtr privateKey, std::vector<X509Ptr> chain)
    : certificate_(std::move(certificate)),
      privateKey_(std::move(privateKey)),
      chain_(std::move(chain)),
      serialText_(CertificateSerialText(certificate_.get())),
      notAfter_(NotAfterOf(certificate_.get())) {}

}  // namespace vardbro
