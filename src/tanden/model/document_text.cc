#include "tanden/model/document_text.h"

namespace vardbro::tanden {
namespace {

class StringWriter : public pugi::xml_writer {
 public:
  explicit StringWriter(std::string& text) : text_(text) {}
  void write(const void* data, std::size_t size) override { text_.append(static_cast<const char*>(data), size); }

 private:
  std::string& text_;
};

}  // namespace

std::string DocumentText(const pugi::xml_document& document, unsigned format, const char* indent) {
  std::string text;
  StringWriter writer(text);
  document.save(writer, indent, format, pugi::encoding_utf8);
  return text;
}

}  // namespace vardbro::tanden
