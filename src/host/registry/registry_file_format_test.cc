/*
 * Exercises the registry-export reader and writer end to end: a UTF-16 LE export with CR LF is
 * parsed, rewritten in the style it was read with and parsed again; an ANSI file with deletions is
 * applied in order; malformed input must fail with a message that names the line; text with
 * control characters must round-trip through the hex(1) form; and empty input must load as an
 * empty registry. TextOf and WindowsExport build the inputs and lookups the tests share.
 */
#include "host/registry/registry_file_format.h"

#include <gtest/gtest.h>

#include "util/encoding.h"

namespace vardbro {
namespace {

// Folds "key missing" and "value missing" into the one sentinel text "<missing>", so a single
// EXPECT_EQ can check presence and content together.
std::string TextOf(const RegistryData& data, std::string_view key, std::string_view name) {
  const RegistryKey* found = data.FindKey(key);
  const RegistryValue* value = found ? found->FindValue(name) : nullptr;
  return value ? DecodeRegistryString(value->data) : "<missing>";
}

// What regedit writes when the service key and the product key are exported
// on Windows: UTF-16 LE with BOM, CR LF, an expandable string in hex(2) form
// continued over two lines.
std::string WindowsExport() {
  const std::string text =
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\norvidafk]\r\n"
      "\"Type\"=dword:00000110\r\n"
      "\"ImagePath\"=hex(2):43,00,3a,00,5c,00,76,00,2e,00,65,00,78,00,65,00,\\\r\n"
      "  00,00\r\n"
      "\"Description\"=\"Sköter kommunikationen\"\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvida\\Vardbro\\Organisation\\OrgNr1\\DataProvider]\r\n"
      "; a comment\r\n"
      "\"ConnectionString\"=\"Data Source=SRV\\\\SQL;Password=\\\"x\\\"\"\r\n"
      "@=\"default\"\r\n";
  // The FF FE byte order mark is prepended so that the parser has to detect UTF-16 LE and report
  // it in the style.
  return "\xFF\xFE" + Utf8ToUtf16Le(text);
}

// Looks up "description" and an all-lower-case key path, so keys and value names must match
// without regard to case. The hex(2) bytes must decode to "C:\v.exe" with the trailing zero pair
// dropped, and dword:00000110 must give 0x110.
TEST(RegistryFileFormatTest, ReadsAWindowsExport) {
  const ParsedRegistryFile parsed = ParseRegistryFile(WindowsExport());
  const std::string service = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\norvidafk";
  EXPECT_EQ(TextOf(parsed.data, service, "ImagePath"), "C:\\v.exe");
  EXPECT_EQ(TextOf(parsed.data, service, "description"), "Sköter kommunikationen");
  EXPECT_EQ(parsed.data.FindKey(service)->FindValue("Type")->type, RegDword);
  EXPECT_EQ(DWordOf(parsed.data.FindKey(service)->FindValue("Type")->data), 0x110u);

  const std::string slot = "hkey_local_machine\\software\\norvida\\vardbro\\organisation\\orgnr1\\dataprovider";
  EXPECT_EQ(TextOf(parsed.data, slot, "ConnectionString"), "Data Source=SRV\\SQL;Password=\"x\"");
  EXPECT_EQ(TextOf(parsed.data, slot, ""), "default");
  // No [..\Norvida] section is in the file, so this key exists only because reading a deeper key
  // creates its parents.
  EXPECT_TRUE(parsed.data.FindKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvida"));  // parents exist
  EXPECT_TRUE(parsed.style.utf16);
  EXPECT_TRUE(parsed.style.crlf);
}

// Values are compared by position, so the writer must keep the order of keys and values, and the
// data bytes must match exactly, not just the decoded text.
TEST(RegistryFileFormatTest, RewriteKeepsEveryValueAndTheFormOfTheFile) {
  const ParsedRegistryFile first = ParseRegistryFile(WindowsExport());
  const std::string rewritten = SerializeRegistryFile(first.data, first.style);
  EXPECT_TRUE(rewritten.starts_with("\xFF\xFE"));
  const ParsedRegistryFile second = ParseRegistryFile(rewritten);
  ASSERT_EQ(second.data.Keys().size(), first.data.Keys().size());
  for (size_t k = 0; k < first.data.Keys().size(); ++k) {
    const RegistryKey& a = first.data.Keys()[k];
    const RegistryKey& b = second.data.Keys()[k];
    EXPECT_EQ(a.path, b.path);
    ASSERT_EQ(a.values.size(), b.values.size()) << a.path;
    for (size_t v = 0; v < a.values.size(); ++v) {
      EXPECT_EQ(a.values[v].name, b.values[v].name);
      EXPECT_EQ(a.values[v].type, b.values[v].type);
      EXPECT_EQ(a.values[v].data, b.values[v].data) << a.values[v].name;
    }
  }
}

// "\xF6" alone is not valid UTF-8, so the text must be read as Windows-1252 and give "ö". Sections
// apply in order: [A] is opened again to delete x with "=-", and "[-...A\B]" removes the subkey
// created earlier.
TEST(RegistryFileFormatTest, DeletionsAndAnsiFiles) {
  const std::string text =
      "REGEDIT4\n"
      "[HKEY_CURRENT_USER\\A]\n\"x\"=\"1\"\n\"y\"=\"G\xF6teborg\"\n"
      "[HKEY_CURRENT_USER\\A\\B]\n\"z\"=\"2\"\n"
      "[HKEY_CURRENT_USER\\A]\n\"x\"=-\n"
      "[-HKEY_CURRENT_USER\\A\\B]\n";
  const ParsedRegistryFile parsed = ParseRegistryFile(text);
  EXPECT_EQ(TextOf(parsed.data, "HKEY_CURRENT_USER\\A", "x"), "<missing>");
  EXPECT_EQ(TextOf(parsed.data, "HKEY_CURRENT_USER\\A", "y"), "Göteborg");
  EXPECT_FALSE(parsed.data.FindKey("HKEY_CURRENT_USER\\A\\B"));
  EXPECT_FALSE(parsed.style.utf16);
}

// Only the start of each message is compared, so a message may add detail after the "line N: ..."
// prefix. ADD_FAILURE records an accepted input without leaving the loop, so the remaining cases
// still run.
TEST(RegistryFileFormatTest, MalformedFilesNameTheLine) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"hello\n", "line 1: not a registry file"},
      {"REGEDIT4\n\"a\"=\"b\"\n", "line 2: value before the first [key]"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A\n", "line 2: \"]\" missing"},
      {"REGEDIT4\n[HKEY_NOWHERE\\A]\n", "line 2: unknown root key"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=\"b\n", "line 3: closing quote missing"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=dword:1234567890\n", "line 3: bad hexadecimal"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=hex:zz\n", "line 3: bad hexadecimal byte"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=12\n", "line 3: unknown value form"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\nstray\n", "line 3: neither"},
      // What no line could hold again.
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\rB]\n", "line 2: a carriage return inside the key"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\rb\"=\"c\"\n", "line 3: a carriage return inside the value name"},
  };
  for (const auto& c : cases) {
    try {
      ParseRegistryFile(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const RegistryFormatError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(c.message)) << error.what();
    }
  }
}

// The text "a\nb" must not be written as a quoted line. It is written as UTF-16 LE bytes with a
// terminating zero pair (61,00,0a,00,62,00,00,00) and must parse back to equal keys. A value name
// holding CR fails at write time instead.
TEST(RegistryFileFormatTest, ATextWithControlCharactersIsWrittenAsHexAndNamesThatNoLineHoldsAreRefused) {
  RegistryData data;
  data.SetValue("HKEY_LOCAL_MACHINE\\A", RegistryValue{"v", RegSz, EncodeRegistryString("a\nb")});
  const std::string text = SerializeRegistryFile(data, {});
  EXPECT_NE(text.find("\"v\"=hex(1):61,00,0a,00,62,00,00,00\n"), std::string::npos) << text;
  EXPECT_EQ(ParseRegistryFile(text).data.Keys(), data.Keys());

  RegistryData badName;
  badName.SetValue("HKEY_LOCAL_MACHINE\\A", RegistryValue{"v\r", RegSz, EncodeRegistryString("x")});
  EXPECT_THROW(SerializeRegistryFile(badName, {}), RegistryFormatError);
}

TEST(RegistryFileFormatTest, AnEmptyFileIsAnEmptyRegistry) {
  EXPECT_TRUE(ParseRegistryFile("").data.Keys().empty());
  EXPECT_TRUE(ParseRegistryFile(" \n\n").data.Keys().empty());
}

}  // namespace
}  // namespace vardbro
