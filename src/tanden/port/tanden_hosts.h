#pragma once

#include <string>
#include <string_view>

#include "tanden/port/tanden_operations.h"

// The agency's host names that messages carry: the types namespace is
// SchemaHost + "/SHS/xsd/tanden", a SOAP action ActionHost + the operation's
// path. The hosts are registry values below the product key, each with a
// default; the paths are fixed.
namespace vardbro::tanden {

inline constexpr std::string_view kTandenSettingsKey = "\\Tanden";
inline constexpr std::string_view kSchemaHostValue = "SchemaHost";
inline constexpr std::string_view kActionHostValue = "ActionHost";
inline constexpr std::string_view kDefaultSchemaHost = "http://www.forsakringskassan.se";
inline constexpr std::string_view kDefaultActionHost = "https://tanden.forsakringskassan.se";
inline constexpr std::string_view kTypesNamespacePath = "/SHS/xsd/tanden";

struct TandenHosts {
  std::string schemaHost = std::string(kDefaultSchemaHost);  // scheme and host, no path
  std::string actionHost = std::string(kDefaultActionHost);  // scheme and host, no path

  std::string TypesNamespace() const;
  // Empty for an operation without an action path (the action is sent empty).
  std::string SoapAction(const TandenOperation& operation) const;
};

// A blank value gives the default; a trailing "/" is dropped. A value that is
// not an http or https address of a host (without a path) throws
// std::runtime_error naming the registry value.
TandenHosts ReadTandenHosts();

}  // namespace vardbro::tanden
