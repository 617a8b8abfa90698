/*
 * Wraps libxml2 to parse one XML schema from text and then check documents against it, turning
 * libxml2's structured errors into readable strings. The constructor initialises the parser once
 * per process and keeps the parsed schema, which the destructor frees. Problems gives each
 * document its own parsed tree and its own validation context, so calls share only the read-only
 * schema.
 */
#include "tanden/schema/schema_validator.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "util/text.h"

namespace vardbro::tanden {
namespace {

// std::call_once runs xmlInitParser at most once, even when validators are built on several
// threads at the same time.
void InitialiseLibxml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

// Gives "line N: message" with the message trimmed, or the bare message when libxml2 reports no
// line (0). A null message becomes "unknown error".
std::string DescribeError(const xmlError* error) {
  std::string text = error->message == nullptr ? "unknown error" : std::string(Trim(error->message));
  return error->line > 0 ? "line " + std::to_string(error->line) + ": " + text : text;
}

// Structured-error callback. `problems` is the address of a std::vector<std::string> that must
// outlive the parse or validation it was registered for.
void CollectError(void* problems, xmlErrorPtr error) {
  static_cast<std::vector<std::string>*>(problems)->push_back(DescribeError(error));
}

struct SchemaParserFree {
  void operator()(xmlSchemaParserCtxt* context) const { xmlSchemaFreeParserCtxt(context); }
};
struct ValidationFree {
  void operator()(xmlSchemaValidCtxt* context) const { xmlSchemaFreeValidCtxt(context); }
};
struct DocumentFree {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

}  // namespace

SchemaValidator::SchemaValidator(std::string_view schemaText) {
  InitialiseLibxml();
  std::unique_ptr<xmlSchemaParserCtxt, SchemaParserFree> parser(
      xmlSchemaNewMemParserCtxt(schemaText.data(), static_cast<int>(schemaText.size())));
  if (!parser) throw std::runtime_error("cannot read the schema");
  std::vector<std::string> problems;
  // The messages are gathered so that a failed parse can report all of them in its exception.
  xmlSchemaSetParserStructuredErrors(parser.get(), CollectError, &problems);
  schema_ = xmlSchemaParse(parser.get());
  if (schema_ == nullptr) {
    std::string text = "the schema is not usable";
    for (const std::string& problem : problems) text += "; " + problem;
    throw std::runtime_error(text);
  }
}

SchemaValidator::~SchemaValidator() { xmlSchemaFree(schema_); }

std::vector<std::string> SchemaValidator::Problems(std::string_view document) const {
  // xmlReadMemory takes an int length, so larger input is refused here rather than being truncated
  // by the cast.
  if (document.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {"the document is too large"};
  // NONET keeps the parser from fetching anything over the network. NOERROR and NOWARNING stop
  // libxml2 from printing its own messages, so the failure is read back from xmlGetLastError
  // instead.
  std::unique_ptr<xmlDoc, DocumentFree> parsed(
      xmlReadMemory(document.data(), static_cast<int>(document.size()), "message.xml", "UTF-8",
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!parsed) {
    const xmlError* error = xmlGetLastError();
    return {error == nullptr ? "not well-formed XML" : "not well-formed XML: " + DescribeError(error)};
  }
  std::unique_ptr<xmlSchemaValidCtxt, ValidationFree> validation(xmlSchemaNewValidCtxt(schema_));
  if (!validation) throw std::runtime_error("cannot start a schema validation");
  std::vector<std::string> problems;
  xmlSchemaSetValidStructuredErrors(validation.get(), CollectError, &problems);
  const int result = xmlSchemaValidateDoc(validation.get(), parsed.get());
  // xmlSchemaValidateDoc gives 0 when the document is valid, a positive code when it is invalid
  // and -1 on an internal or API error. A nonzero result with no collected message still adds one
  // problem, so an empty list comes back only for a result of 0.
  if (result != 0 && problems.empty()) problems.push_back("the document could not be validated");
  return problems;
}

}  // namespace vardbro::tanden
