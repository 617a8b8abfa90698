#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "tanden/model/field.h"
#include "tanden/model/values.h"

// The roots of the message families: every request and synchronous answer is
// a TandenMessageType, every answer queued for GetMessage an
// AsyncResponseContentType.
namespace vardbro::tanden {

// The request-id that names no request: an empty queue's answer carries it.
inline constexpr std::string_view kNoRequestId = "00000000-0000-0000-0000-000000000000";

struct TandenMessageType {
  std::optional<Decimal> organizationNumber;
  std::string requestId;

  static constexpr std::string_view kTypeName = "TandenMessageType";
  static constexpr auto Fields() {
    return std::make_tuple(Attribute("organization-number", &TandenMessageType::organizationNumber),
                           Attribute("request-id", &TandenMessageType::requestId));
  }
};

struct RequestType : TandenMessageType {
  std::optional<std::string> shsInvokedInterface;
  std::string vendorName;
  std::optional<std::string> productName;
  std::optional<std::string> versionNumber;
  std::string userId;

  static constexpr std::string_view kTypeName = "RequestType";
  static constexpr auto Fields() {
    return std::tuple_cat(TandenMessageType::Fields(),
                          std::make_tuple(Attribute("shs-invoked-interface", &RequestType::shsInvokedInterface),
                                          Attribute("vendor-name", &RequestType::vendorName),
                                          Attribute("product-name", &RequestType::productName),
                                          Attribute("version-number", &RequestType::versionNumber),
                                          Attribute("user-id", &RequestType::userId)));
  }
};

struct ResponseType : TandenMessageType {
  static constexpr std::string_view kTypeName = "ResponseType";
};

// FK's confirmation that a request is queued; the real answer comes through
// GetMessage.
struct ReceiptType : ResponseType {
  static constexpr std::string_view kTypeName = "ReceiptType";
};

struct TestConnectivityResponseType : ReceiptType {
  static constexpr std::string_view kTypeName = "TestConnectivityResponseType";
};

struct RegisterPatientResponseType : ReceiptType {
  static constexpr std::string_view kTypeName = "RegisterPatientResponseType";
};

// Its request-id names the request (by the request-id Vardbro gave it) that
// the answer belongs to.
struct AsyncResponseContentType {
  std::string requestId;

  static constexpr std::string_view kTypeName = "AsyncResponseContentType";
  static constexpr auto Fields() {
    return std::make_tuple(Attribute("request-id", &AsyncResponseContentType::requestId));
  }
};

}  // namespace vardbro::tanden
