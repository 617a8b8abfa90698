#pragma once

#include <string>
#include <string_view>
#include <vector>

struct _xmlSchema;

namespace vardbro::tanden {

// Checks documents against an XML schema with libxml2. The schema is parsed
// once; checks may run on several threads at once, each with its own
// validation context. Documents are parsed without network access and
// without expanding entities.
class SchemaValidator {
 public:
  // Throws std::runtime_error with libxml2's messages when the text is not a
  // usable schema.
  explicit SchemaValidator(std::string_view schemaText);
  ~SchemaValidator();
  SchemaValidator(const SchemaValidator&) = delete;
  SchemaValidator& operator=(const SchemaValidator&) = delete;

  // What is wrong with `document` ("line 3: …" each), empty when it is
  // well-formed and valid.
  std::vector<std::string> Problems(std::string_view document) const;

 private:
  _xmlSchema* schema_;
};

}  // namespace vardbro::tanden
