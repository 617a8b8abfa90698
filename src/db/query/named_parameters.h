#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vardbro {

// A statement whose named parameters (":name") have become the positional
// markers ("?") the database client binds.
struct PositionalStatement {
  std::string text;
  // The name of each marker in order, as written; a name used twice appears twice.
  std::vector<std::string> markers;
};

// A colon followed by a letter, digit or "_" starts a parameter name, which
// runs over letters, digits and "_". Colons inside string literals ('…'),
// quoted names ("…", […]) and comments are text, and so is "::" (a type cast).
PositionalStatement ToPositional(std::string_view statement);

}  // namespace vardbro
