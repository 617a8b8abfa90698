/*
 * Checks SplitScriptBatches on a line list and on CR LF text. Only a trimmed upper-case GO
 * separates, and a tail without a GO is dropped.
 */
#include "db/schema/script_batches.h"

#include <gtest/gtest.h>

namespace vardbro {
namespace {

TEST(ScriptBatches, OnlyATrimmedUpperCaseGoSeparatesAndTheTailIsNeverRun) {
  const std::vector<std::string> lines = {"create a", "",      "  GO\t", "insert b", "go",
                                          "insert c", "\tGO ", "GOTO x", "Go",       "after the last"};
  // "  GO\t" and "\tGO " close the two batches, while "go" stays as text. After them, "GOTO x",
  // "Go" and "after the last" form the tail that is never run.
  EXPECT_EQ(SplitScriptBatches(lines), (std::vector<std::string>{"create a\n\n", "insert b\ngo\ninsert c\n"}));
  EXPECT_EQ(SplitScriptBatches("a\r\nGO\r\nb\r\nGO\r\n"), (std::vector<std::string>{"a\n", "b\n"}));
  EXPECT_TRUE(SplitScriptBatches("no separator").empty());
}

}  // namespace
}  // namespace vardbro
