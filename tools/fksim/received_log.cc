/*
 * Collects every recorded request in a vector guarded by a mutex. Document renders them as an
 * indented UTF-8 XML document, with one request element per entry, numbered from 1 in the order
 * Add was called.
 */
#include "fksim/received_log.h"

#include <pugixml.hpp>
#include <sstream>

namespace vardbro::fksim {

void ReceivedLog::Add(ReceivedRequest request) {
  const std::lock_guard lock(mutex_);
  requests_.push_back(std::move(request));
}

void ReceivedLog::Clear() {
  const std::lock_guard lock(mutex_);
  requests_.clear();
}

std::string ReceivedLog::Document() const {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child("received");
  {
    // The lock is held only while the entries are copied into the pugixml tree. Saving to text
    // happens after it is released, so serialising does not hold up Add.
    const std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < requests_.size(); ++i) {
      const ReceivedRequest& request = requests_[i];
      pugi::xml_node node = root.append_child("request");
      // Numbers are positions, not lasting ids: after Clear, the next request is number 1 again.
      node.append_attribute("number") = static_cast<unsigned long long>(i + 1);
      node.append_attribute("time") = request.time.c_str();
      node.append_attribute("operation") = request.operation.c_str();
      node.append_attribute("request-id") = request.requestId.c_str();
      node.append_attribute("organization-number") = request.organizationNumber.c_str();
      node.append_attribute("clinic-id") = request.clinicId.c_str();
      node.append_attribute("client-subject") = request.clientSubject.c_str();
      node.append_attribute("client-serial") = request.clientSerial.c_str();
      node.append_attribute("attachment-form") = request.attachmentForm;
      node.append_attribute("attachment-bytes") = static_cast<unsigned long long>(request.attachmentBytes);
      node.append_attribute("outcome") = request.outcome.c_str();
      // The message goes into element text rather than an attribute, and pugixml escapes it when
      // saving.
      node.append_child("message").text().set(request.message.c_str());
    }
  }
  std::ostringstream text;
  document.save(text, "  ", pugi::format_indent, pugi::encoding_utf8);
  return text.str();
}

}  // namespace vardbro::fksim
