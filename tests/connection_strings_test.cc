// What a request's connection string can make the real program do: choose
// among the configured databases, and nothing else. It never makes the program
// load a library, never registers what it may not, never damages the settings
// file, and no password from a connection string reaches a reply or a log.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/registry/registry_file_format.h"
#include "support/installation.h"
#include "support/temp_dir.h"

namespace vardbro {
namespace {

using testing::Installation;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

constexpr std::string_view kRefusal = "ERROR: Anslutningssträngen anger en drivrutin, en datakälla eller en fil";

class ConnectionStringTest : public testing::InstallationSuite {
 protected:
  // The settings file as the program left it; throws when it does not load.
  static RegistryData Settings() { return ParseRegistryFile(ReadFile(sharedInstallation->Registry())).data; }

  static std::vector<std::string> OrganisationEntries(const RegistryData& settings) {
    std::vector<std::string> entries;
    for (const RegistryKey& key : settings.Keys()) {
      if (key.path.find("\\Organisation\\") != std::string::npos) entries.push_back(key.path);
    }
    return entries;
  }

  static void ExpectEverySettingInPlace(const RegistryData& before, const RegistryData& after) {
    for (const RegistryKey& key : before.Keys()) {
      const RegistryKey* now = after.FindKey(key.path);
      ASSERT_NE(now, nullptr) << "lost: " << key.path;
      for (const RegistryValue& value : key.values) {
        const RegistryValue* stored = now->FindValue(value.name);
        ASSERT_NE(stored, nullptr) << "lost: " << key.path << " " << value.name;
        EXPECT_EQ(*stored, value) << key.path << " " << value.name;
      }
    }
  }

  // The command in both forms. The server itself may turn one away (a zero
  // byte in a URL, a request line over its limit), which is as good, but one
  // form always reaches the program.
  static std::vector<std::string> SendBothForms(const std::string& command) {
    std::vector<std::string> replies;
    for (const bool encrypted : {true, false}) {
      try {
        replies.push_back(encrypted ? sharedInstallation->SendEncrypted(command) : sharedInstallation->Send(command));
      } catch (const std::runtime_error&) {
      }
    }
    EXPECT_FALSE(replies.empty()) << "neither form was answered: " << command.substr(0, 200);
    return replies;
  }

  static std::string WithZero(std::string_view before, std::string_view after) {
    return std::string(before) + '\0' + std::string(after);
  }

  static std::string CheckPatient(const std::string& orgnr, const std::string& connectionString) {
    return CheckPatientWith("orgnr=" + orgnr, connectionString);
  }
  // With the organisation item as given: a quoted item ("orgnr=…") may hold
  // any character.
  static std::string CheckPatientWith(const std::string& orgnrItem, const std::string& connectionString) {
    return "Check_Patient," + orgnrItem + ",patientnr=1001,dbconnection=x,connectionstring=" + connectionString;
  }
};

TEST_F(ConnectionStringTest, ALibraryOrDataSourceNamedByARequestIsRefusedAndNeverLoaded) {
  TempDir dir;
  const auto probe = dir / "probe.so";
  std::filesystem::copy_file(VARDBRO_PROBE_LIBRARY, probe);
  const auto fileDsn = dir / "probe.dsn";
  WriteFile(fileDsn, "[ODBC]\nDRIVER=" + probe.string() + "\n");
  const auto mark = dir / "probe.so.loaded";
  const RegistryData before = Settings();

  const std::string database = sharedInstallation->Database().Name();
  const std::string strings[] = {
      "Driver=" + probe.string() + ";Data Source=;",
      "driver = {" + probe.string() + "};Data Source=127.0.0.1;Initial Catalog=" + database,
      "FILEDSN=" + fileDsn.string() + ";Data Source=;",
      "FileDsn=" + fileDsn.string() + ";Data Source=127.0.0.1;Initial Catalog=" + database,
      "DSN=vardbro-probe;Data Source=;",
      "Provider=SQLOLEDB.1;Data Source=elsewhere;Initial Catalog=x;Driver=" + probe.string(),
  };
  for (const std::string& connectionString : strings) {
    for (const std::string& reply : SendBothForms(CheckPatient("5566778899", connectionString))) {
      EXPECT_TRUE(reply.starts_with(kRefusal)) << connectionString << "\n" << reply;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(mark));
  EXPECT_EQ(OrganisationEntries(Settings()), OrganisationEntries(before));

  // The probe does leave its mark when something loads it.
  void* loaded = dlopen(probe.c_str(), RTLD_NOW);
  ASSERT_NE(loaded, nullptr) << dlerror();
  dlclose(loaded);
  EXPECT_TRUE(std::filesystem::exists(mark));
}

// Long texts as long as a request line may be (8 KiB in all).
TEST_F(ConnectionStringTest, LineBreaksZerosAndLongTextsInAnyParameterLeaveEverySettingInPlace) {
  const RegistryData before = Settings();
  const std::string fakeSection = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvida\\Vardbro\\Port]";
  const std::string elsewhere = "Provider=SQLOLEDB.1;Data Source=elsewhere;Initial Catalog=x";
  const std::string commands[] = {
      CheckPatient("5566778899", "Provider=SQLOLEDB.1;Data Source=else\r\n" + fakeSection +
                                     "\r\n\"TcpIPPort\"=\"1\";"
                                     "Initial Catalog=x"),
      CheckPatient("5566778899", "Provider=SQLOLEDB.1;Data Source=else\nwhere;Initial Catalog=x"),
      CheckPatient("5566778899", WithZero("Provider=SQLOLEDB.1;Data Source=else", "where;Initial Catalog=x")),
      CheckPatientWith("\"orgnr=5566778899\n" + fakeSection + "\"", elsewhere),
      CheckPatientWith(WithZero("\"orgnr=55667788", "99\""), elsewhere),
      CheckPatient("5566778899", elsewhere + ";Application Name=" + std::string(7000, 'a')),
      CheckPatient(std::string(7000, '5'), elsewhere),
      "Check_Patient,\"requestid=r\n" + fakeSection + "\",patientnr=1001,dbconnection=x,connectionstring=" + elsewhere,
  };
  for (const std::string& command : commands) {
    for (const std::string& reply : SendBothForms(command)) EXPECT_TRUE(reply.starts_with("ERROR:")) << reply;
  }
  // A release is set only as the number it is, without what surrounds it.
  for (const std::string& command :
       {"Set_FKRelease,\"newversion=5\r\n" + fakeSection + "\"", std::string("Set_FKRelease,\"newversion= 5\n\""),
        "Set_FKRelease," + WithZero("\"newversion=5", "\"")}) {
    for (const std::string& reply : SendBothForms(command)) EXPECT_EQ(reply, "OK:5") << command;
  }

  const RegistryData after = Settings();
  ExpectEverySettingInPlace(before, after);
  EXPECT_EQ(OrganisationEntries(after), OrganisationEntries(before));

  // And the next start finds them too: the same port, the same clinic.
  ASSERT_EQ(sharedInstallation->Stop(), 0);
  sharedInstallation->Start();
  EXPECT_EQ(sharedInstallation->Send(sharedInstallation->ClinicCommand("Get_Version", {})).rfind("OK:", 0), 0u);
}

TEST_F(ConnectionStringTest, NoPasswordReachesAReplyOrALogWhenTheConnectFails) {
  const std::string secret = "hemligt-7413";
  // Entries whose connect fails: in the driver, and before it (a string the
  // program cannot translate, which its error quotes).
  const std::string entryStrings[] = {
      "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=x;Uid=sa;Pwd={" + secret +
          ";x};Data Source=nowhere;Initial Catalog=none;",
      "User ID=sa;PASSWORD = " + secret + ";Data Source=nowhere;Initial Catalog=none",
  };
  const std::string entry = "\\Organisation\\OrgNr2";
  sharedInstallation->WriteSetting(entry, "OrganisationsNr", "556000-0002");
  for (const std::string& entryString : entryStrings) {
    sharedInstallation->WriteSetting(entry + "\\DataProvider", "ConnectionString", entryString);
    const std::string request = CheckPatient(
        "556000-0002", "Provider=SQLOLEDB.1;Data Source=nowhere;Initial Catalog=none;User ID=sa;Pwd=" + secret);
    for (const std::string& reply : SendBothForms(request)) {
      EXPECT_TRUE(reply.starts_with("ERROR: Det gick inte att ansluta till databasen!")) << reply;
      EXPECT_EQ(reply.find(secret), std::string::npos) << reply;
    }
  }
  sharedInstallation->WriteSetting(entry, "OrganisationsNr", "");

  EXPECT_NE(sharedInstallation->LogSinceReset("GeneralError_").find("Error connecting to database; "),
            std::string::npos);
  std::error_code ignored;
  for (const auto& file : std::filesystem::recursive_directory_iterator(sharedInstallation->LogDir(), ignored)) {
    if (!file.is_regular_file()) continue;
    EXPECT_EQ(ReadFile(file.path()).find(secret), std::string::npos) << file.path();
  }
  EXPECT_EQ(sharedInstallation->Process().Stdout().find(secret), std::string::npos);
  EXPECT_EQ(sharedInstallation->Process().Stderr().find(secret), std::string::npos);
}

}  // namespace
}  // namespace vardbro
