#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fksim/content_type.h"

// The attachment (MTOM/XOP) form of a request: a multipart/related body whose
// root part is the SOAP envelope and whose other parts are the files the
// envelope refers to by Content-ID.
namespace vardbro::fksim {

struct MimePart {
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string Header(const std::string& name) const;
  // The Content-ID without its angle brackets.
  std::string ContentId() const;
};

struct MultipartRelated {
  MimePart root;
  std::vector<MimePart> attachments;
};

// Splits the body by the boundary of `contentType` and checks the XOP
// packaging: type "application/xop+xml", the root part named by the start
// parameter (the first part when there is none) with Content-Type
// application/xop+xml, every other part with a Content-ID. Throws
// RequestError naming what is wrong.
MultipartRelated ParseMultipartRelated(const ContentType& contentType, std::string_view body);

}  // namespace vardbro::fksim
