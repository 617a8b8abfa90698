#pragma once

#include <string>
#include <vector>

// Test support: the treatment elements of a request, one text each:
// "item|diagnosis|treatment|alternate|tooth|position|price", and for an
// element that has referral "|T", "|F" or "|-" (not sent).
namespace vardbro::testing {

template <class Request>
std::vector<std::string> Elements(const Request& request) {
  std::vector<std::string> elements;
  for (const auto& t : request.treatment) {
    std::string element = t.itemId + "|" + t.diagnosis + "|" + t.treatment + "|" + t.alternateTreatment.value_or("") +
                          "|" + t.tooth + "|" + t.position + "|" + t.price.Text();
    if constexpr (requires { t.referral; }) {
      element += std::string("|") + (t.referral ? (*t.referral ? "T" : "F") : "-");
    }
    elements.push_back(element);
  }
  return elements;
}

}  // namespace vardbro::testing
