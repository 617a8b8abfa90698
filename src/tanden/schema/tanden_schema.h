#pragma once

#include <string>

// The XML schema of every TANDEN message element, for whoever checks the
// messages it receives (the agency simulator). It is written from the same
// type descriptions that the writer and the reader use, so it cannot drift
// from them.
namespace vardbro::tanden {

// A schema document (UTF-8, with XML declaration) whose target namespace is
// `typesNamespace` (TandenHosts::TypesNamespace).
std::string TandenSchema(const std::string& typesNamespace);

}  // namespace vardbro::tanden
