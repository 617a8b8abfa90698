/*
 * Splits schema scripts into the batches the runner executes. SplitLines breaks text at LF and
 * drops one CR before it. SplitScriptBatches then gathers lines until a trimmed "GO" and keeps
 * each batch.
 */
#include "db/schema/script_batches.h"

#include "util/text.h"

namespace vardbro {

std::vector<std::string> SplitScriptBatches(const std::vector<std::string>& lines) {
  std::vector<std::string> batches;
  std::string batch;
  for (const std::string& line : lines) {
    // A GO line with nothing before it pushes an empty batch.
    if (Trim(line) == "GO") {
      batches.push_back(std::move(batch));
      batch.clear();
    } else {
      batch += line;
      batch += '\n';
    }
  }
  // Lines still gathered after the last GO are dropped here.
  return batches;
}

std::vector<std::string> SplitScriptBatches(std::string_view script) { return SplitScriptBatches(SplitLines(script)); }

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // An empty text gives no lines, and a final LF adds no empty last line, because the loop stops
  // once start reaches the size.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace vardbro
