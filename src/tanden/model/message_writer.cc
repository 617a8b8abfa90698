/*
 * Builds the error text for a value the writer cannot put into XML, naming its form and field,
 * then throws it through ThrowMessageError with the path.
 */
#include "tanden/model/message_writer.h"

namespace vardbro::tanden::detail {

void ThrowUnwritable(const MessagePath& path, Form form, std::string_view name, std::string_view why) {
  const std::string_view kind = form == Form::Attribute ? "attribute" : form == Form::Element ? "element" : "content";
  std::string what = "cannot write " + std::string(kind);
  if (!name.empty()) what += " \"" + std::string(name) + "\"";
  ThrowMessageError(path, what + " (" + std::string(why) + ")");
}

}  // namespace vardbro::tanden::detail
