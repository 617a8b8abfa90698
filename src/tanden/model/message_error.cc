/*
 * Turns a chain of path frames into slash-separated text and throws a TandenMessageError whose
 * text is the problem followed by that path.
 */
#include "tanden/model/message_error.h"

#include <vector>

namespace vardbro::tanden::detail {

// Frames link child to parent, so they are gathered first and walked backwards to print the root
// first; index 0 adds no brackets, index 2 adds [2].
std::string DescribePath(const MessagePath& path) {
  std::vector<const MessagePath*> frames;
  for (const MessagePath* frame = &path; frame != nullptr; frame = frame->parent) frames.push_back(frame);
  std::string text;
  for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame) {
    if (!text.empty()) text += '/';
    text += (*frame)->name;
    if ((*frame)->index != 0) text += '[' + std::to_string((*frame)->index) + ']';
  }
  return text;
}

void ThrowMessageError(const MessagePath& where, std::string_view what) {
  throw TandenMessageError(std::string(what) + " in " + DescribePath(where));
}

}  // namespace vardbro::tanden::detail
