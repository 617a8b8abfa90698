#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vardbro {

// The batches of a script: a line that is exactly "GO" once blanks and
// control characters are trimmed from both ends closes a batch made of the
// lines before it, joined by line feeds; every other line (blank ones too)
// belongs to the batch unchanged. Lines after the last separator belong to no
// batch and are never run. "go" in lower case is not a separator.
std::vector<std::string> SplitScriptBatches(const std::vector<std::string>& lines);
// The same for a text whose lines end in LF or CR LF.
std::vector<std::string> SplitScriptBatches(std::string_view script);

std::vector<std::string> SplitLines(std::string_view text);

}  // namespace vardbro
