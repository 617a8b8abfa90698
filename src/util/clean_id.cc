/*
 * Normalises an identity text by trimming it and erasing every hyphen.
 */
#include "util/clean_id.h"

#include <algorithm>

#include "util/text.h"

namespace vardbro {

std::string CleanId(std::string_view text) {
  std::string cleaned(Trim(text));
  std::erase(cleaned, '-');
  return cleaned;
}

}  // namespace vardbro
