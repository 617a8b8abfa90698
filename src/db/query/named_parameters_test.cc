/*
 * Runs a table of statements through ToPositional and compares the rewritten text and the marker
 * names with what each case expects. The cases cover repeated names and names differing only in
 * case, colons in literals, quoted names, comments and casts, and a colon followed by a space.
 */
#include "db/query/named_parameters.h"

#include <gtest/gtest.h>

namespace vardbro {
namespace {

struct Case {
  const char* statement;
  const char* positional;
  std::vector<std::string> markers;
};

TEST(NamedParameters, BecomeMarkersOutsideLiteralsCastsAndComments) {
  const Case cases[] = {
      {"WHERE TABLENAME =:tablename AND FIELDNAME =:fieldname",
       "WHERE TABLENAME =? AND FIELDNAME =?",
       {"tablename", "fieldname"}},
      {"SET A=:x, B=:X", "SET A=?, B=?", {"x", "X"}},
      {"WHERE T = 'OK: done' AND U = :u", "WHERE T = 'OK: done' AND U = ?", {"u"}},
      {"WHERE T = 'it''s :not' AND U = :u_2", "WHERE T = 'it''s :not' AND U = ?", {"u_2"}},
      {"SELECT x::text, \"a:b\", [c:d] FROM t -- :comment\n/* :c */ WHERE y = :1y",
       "SELECT x::text, \"a:b\", [c:d] FROM t -- :comment\n/* :c */ WHERE y = ?",
       {"1y"}},
      {"SELECT ':' || :a || ':'", "SELECT ':' || ? || ':'", {"a"}},
      {"WHERE a = : b", "WHERE a = : b", {}},
  };
  // Streaming the input statement makes each mismatch message name the failing case.
  for (const Case& c : cases) {
    const PositionalStatement result = ToPositional(c.statement);
    EXPECT_EQ(result.text, c.positional) << c.statement;
    EXPECT_EQ(result.markers, c.markers) << c.statement;
  }
}

}  // namespace
}  // namespace vardbro
