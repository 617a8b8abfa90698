/*
 * Parses an MTOM/XOP multipart/related request body into its root part and its attachments.
 * SplitParts walks the body from delimiter to delimiter and hands each span to ParsePart.
 * ParsePart splits headers from body at the first empty line and lowercases the header names.
 * ParseMultipartRelated then checks the Content-Type parameters and picks the root by the start
 * parameter's Content-ID, or takes the first part. It also requires each other part to carry a
 * Content-ID. Every packaging problem is thrown as RequestError.
 */
#include "fksim/multipart_related.h"

#include "fksim/request_error.h"
#include "util/text.h"

namespace vardbro::fksim {
namespace {

// Trims first, so " <a@b> " becomes "a@b". An id without both brackets comes back trimmed but
// otherwise unchanged.
std::string WithoutAngleBrackets(std::string_view id) {
  id = Trim(id);
  if (id.size() >= 2 && id.front() == '<' && id.back() == '>') id = id.substr(1, id.size() - 2);
  return std::string(id);
}

// `number` is 1-based and is used only in error messages.
MimePart ParsePart(std::string_view text, std::size_t number) {
  const std::size_t headerEnd = text.find("\r\n\r\n");
  if (headerEnd == std::string_view::npos) {
    throw RequestError("part " + std::to_string(number) + " of the multipart body has no empty line after its headers");
  }
  MimePart part;
  std::string_view headers = text.substr(0, headerEnd);
  while (!headers.empty()) {
    const std::size_t lineEnd = headers.find("\r\n");
    const std::string_view line = headers.substr(0, lineEnd);
    // The last header line has no CR LF of its own because the headers end at the empty line, so
    // npos empties the rest and ends the loop.
    headers = lineEnd == std::string_view::npos ? std::string_view() : headers.substr(lineEnd + 2);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      throw RequestError("part " + std::to_string(number) + " has a header line without \":\": " + std::string(line));
    }
    // A repeated header name keeps only its last value. Names are lowercased so that
    // Header("content-id") finds "Content-ID".
    part.headers[ToLowerAscii(Trim(line.substr(0, colon)))] = std::string(Trim(line.substr(colon + 1)));
  }
  // Skips the four bytes of CR LF CR LF. The span ends before the CR LF that precedes the next
  // delimiter, so that CR LF is not part of the body.
  part.body = std::string(text.substr(headerEnd + 4));
  return part;
}

// The parts between the delimiters; the CR LF before each delimiter belongs
// to it, not to the part.
std::vector<MimePart> SplitParts(std::string_view body, const std::string& boundary) {
  const std::string delimiter = "--" + boundary;
  if (!body.starts_with(delimiter)) {
    throw RequestError("the multipart body does not start with its boundary \"" + delimiter + "\"");
  }
  std::vector<MimePart> parts;
  std::size_t at = delimiter.size();
  for (;;) {
    // "--" right after a delimiter marks the close delimiter, and anything after it is ignored.
    // For example, with boundary "b" and body "--b\r\nH: v\r\n\r\nx\r\n--b--", the loop returns
    // one part after the second delimiter.
    if (body.substr(at).starts_with("--")) return parts;
    // The delimiter was the last bytes of the body, so the closing "--" is missing.
    if (at == body.size()) throw RequestError("the multipart body does not end with \"" + delimiter + "--\"");
    if (!body.substr(at).starts_with("\r\n")) throw RequestError("a multipart boundary is not followed by CR LF");
    at += 2;
    // Searching for CR LF plus the delimiter means boundary text in the middle of a line does not
    // split a part.
    const std::size_t next = body.find("\r\n" + delimiter, at);
    if (next == std::string_view::npos) {
      throw RequestError("the multipart body does not end with \"" + delimiter + "--\"");
    }
    parts.push_back(ParsePart(body.substr(at, next - at), parts.size() + 1));
    // Moves past the CR LF and the delimiter to whatever follows it, which the next pass checks
    // for "--" or CR LF.
    at = next + 2 + delimiter.size();
  }
}

}  // namespace

std::string MimePart::Header(const std::string& name) const {
  const auto found = headers.find(name);
  return found == headers.end() ? std::string() : found->second;
}

std::string MimePart::ContentId() const { return WithoutAngleBrackets(Header("content-id")); }

MultipartRelated ParseMultipartRelated(const ContentType& contentType, std::string_view body) {
  // The type parameter is compared exactly as given, so case matters here.
  if (contentType.Parameter("type") != "application/xop+xml") {
    throw RequestError(
        "a multipart/related request must have "
        "type=\"application/xop+xml\", not \"" +
        contentType.Parameter("type") + "\"");
  }
  const std::string boundary = contentType.Parameter("boundary");
  if (boundary.empty()) throw RequestError("the multipart Content-Type has no boundary");
  std::vector<MimePart> parts = SplitParts(body, boundary);
  if (parts.empty()) throw RequestError("the multipart body has no parts");

  const std::string start = WithoutAngleBrackets(contentType.Parameter("start"));
  std::size_t rootIndex = 0;
  if (!start.empty()) {
    while (rootIndex < parts.size() && parts[rootIndex].ContentId() != start) ++rootIndex;
    if (rootIndex == parts.size()) throw RequestError("no part has the start Content-ID <" + start + ">");
  }
  MultipartRelated result;
  result.root = std::move(parts[rootIndex]);
  // Only the root's media type is compared; its parameters, such as charset, are not checked.
  if (ParseContentType(result.root.Header("content-type")).mediaType != "application/xop+xml") {
    throw RequestError("the root part's Content-Type is \"" + result.root.Header("content-type") +
                       "\", not application/xop+xml");
  }
  // Attachments keep their order in the body. The root's index is skipped because that part has
  // already been moved out.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i == rootIndex) continue;
    if (parts[i].ContentId().empty()) throw RequestError("part " + std::to_string(i + 1) + " has no Content-ID");
    result.attachments.push_back(std::move(parts[i]));
  }
  return result;
}

}  // namespace vardbro::fksim
