/*
 * Checks the strict 32-digit key format, and how LoadCommandKey treats a missing, blank, padded or
 * malformed registry value. Each test runs against a fresh registry file.
 */
#include "command/command_key.h"

#include <gtest/gtest.h>

#include "host/registry/settings.h"
#include "support/temp_dir.h"

namespace vardbro {
namespace {

// The bytes spelled out by the 32-digit texts in these tests, each byte taken from the next two
// digits.
constexpr CommandKey kSequence = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                  0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};

TEST(CommandKeyTest, KeyIsExactly32HexadecimalDigits) {
  EXPECT_EQ(ParseCommandKey("0123456789abcdefFEDCBA9876543210"), kSequence);
  // Refused in turn: an empty text, 31 digits, 33 digits, a non-hexadecimal last character, a 0x
  // prefix, and 32 characters with a blank inside.
  const std::string_view refused[] = {
      "",
      "0123456789abcdefFEDCBA987654321",
      "0123456789abcdefFEDCBA98765432100",
      "0123456789abcdefFEDCBA987654321g",
      "0x23456789abcdefFEDCBA9876543210",
      "0123456789abcdef FEDCBA987654321",
  };
  for (const auto text : refused) EXPECT_EQ(ParseCommandKey(text), std::nullopt) << text;
}

class LoadCommandKeyTest : public ::testing::Test {
 protected:
  // Each test points the process registry at a file in its own temporary directory, so no setting
  // carries over between tests.
  void SetUp() override { OpenProcessRegistry(dir_ / "vardbro.reg"); }
  testing::TempDir dir_;
};

TEST_F(LoadCommandKeyTest, RegistryValueReplacesTheDefault) {
  // Nothing has been written yet, so the value is unset.
  EXPECT_EQ(LoadCommandKey(), DefaultCommandKey());
  WriteSetting("\\Security", "CommandKey", "  ");
  EXPECT_EQ(LoadCommandKey(), DefaultCommandKey());
  // Blanks around the digits are trimmed, and both letter cases parse.
  WriteSetting("\\Security", "CommandKey", " 0123456789ABCDEFfedcba9876543210 ");
  EXPECT_EQ(LoadCommandKey(), kSequence);
}

TEST_F(LoadCommandKeyTest, ValueThatIsNoKeyIsAnErrorNotTheDefault) {
  WriteSetting("\\Security", "CommandKey", "0123456789ABCDEF");
  try {
    LoadCommandKey();
    // Reached only when no exception was thrown.
    FAIL() << "a 16-digit key was accepted";
  } catch (const CommandKeyError& error) {
    EXPECT_EQ(std::string(error.what()),
              "The registry value \\Security CommandKey is not 32 hexadecimal digits (it has 16 characters)");
  }
}

}  // namespace
}  // namespace vardbro
