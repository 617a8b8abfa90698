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
  std::optional<Decimal> organization_number;
  std::string request_id;

  static constexpr std::string_view kTypeName = "TandenMessageType";
  static constexpr auto Fields() {
    return std::make_tuple(Attribute("organization-number", &TandenMessageType::organization_number),
                           Attribute("request-id", &TandenMessageType::request_id));
  }
};

struct RequestType : TandenMessageType {
  std::optional<std::string> shs_invoked_interface;
  std::string vendor_name;
  std::optional<std::string> product_name;
  std::optional<std::string> version_number;
  std::string user_id;

  static constexpr std::string_view kTypeName = "RequestType";
  static constexpr auto Fields() {
    return std::tuple_cat(TandenMessageType::Fields(),
                          std::make_tuple(Attribute("shs-invoked-interface", &RequestType::shs_invoked_interface),
                                          Attribute("vendor-name", &RequestType::vendor_name),
                                          Attribute("product-name", &RequestType::product_name),
                                          Attribute("version-number", &RequestType::version_number),
                                          Attribute("user-id", &RequestType::user_id)));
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
  std::string request_id;

  static constexpr std::string_view kTypeName = "AsyncResponseContentType";
  static constexpr auto Fields() {
    return std::make_tuple(Attribute("request-id", &AsyncResponseContentType::request_id));
  }
};

}  // namespace vardbro::tanden
