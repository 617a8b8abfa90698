#include "host/registry/registry_store.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace vardbro {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

constexpr std::string_view kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvida\\Vardbro\\Port";

TEST(RegistryStoreTest, AMissingFileReadsEmptyAndTheFirstWriteCreatesIt) {
  TempDir dir;
  const auto file = dir / "etc" / "vardbro.reg";
  RegistryStore store(file);
  EXPECT_FALSE(store.ReadText(kKey, "TcpIPPort"));
  EXPECT_FALSE(store.KeyExists(kKey));

  ASSERT_TRUE(store.WriteString(kKey, "TcpIPPort", "8080")) << store.LastError();
  ASSERT_TRUE(store.WriteDWord("HKEY_CURRENT_USER\\Software\\X", "CertificateRevocation", 0));
  EXPECT_EQ(store.ReadText(kKey, "tcpipport"), "8080");
  EXPECT_EQ(store.ReadDWord("HKEY_CURRENT_USER\\Software\\X", "CertificateRevocation"), 0u);
  EXPECT_TRUE(store.KeyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvida"));

  const std::string contents = ReadFile(file);
  EXPECT_TRUE(contents.starts_with("Windows Registry Editor Version 5.00\n"));
  EXPECT_NE(contents.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvida\\Vardbro\\Port]\n\"TcpIPPort\"=\"8080\""),
            std::string::npos);
  EXPECT_NE(contents.find("\"CertificateRevocation\"=dword:00000000"), std::string::npos);

  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0660u);  // connection strings may hold passwords
}

TEST(RegistryStoreTest, ChangesMadeByAnotherWriterAreSeen) {
  TempDir dir;
  RegistryStore service(dir / "vardbro.reg");
  RegistryStore administrator(dir / "vardbro.reg");
  ASSERT_TRUE(service.WriteString(kKey, "TcpIPPort", "8080"));
  EXPECT_EQ(administrator.ReadText(kKey, "TcpIPPort"), "8080");

  ASSERT_TRUE(administrator.WriteString(kKey, "TcpIPPort", "9090"));
  EXPECT_EQ(service.ReadText(kKey, "TcpIPPort"), "9090");

  // An edit by hand, in place.
  WriteFile(dir / "vardbro.reg",
            "Windows Registry Editor Version 5.00\n\n[" + std::string(kKey) + "]\n\"TcpIPPort\"=\"7070\"\n");
  EXPECT_EQ(service.ReadText(kKey, "TcpIPPort"), "7070");
}

TEST(RegistryStoreTest, ConcurrentWritersInThreadsAndProcessesLoseNothing) {
  TempDir dir;
  const auto file = dir / "vardbro.reg";
  constexpr int kWriters = 4;
  constexpr int kValuesEach = 25;

  std::vector<pid_t> children;
  for (int process = 0; process < 2; ++process) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      RegistryStore store(file);
      bool ok = true;
      for (int i = 0; i < kValuesEach; ++i) {
        ok = ok && store.WriteString(kKey, "p" + std::to_string(process) + "_" + std::to_string(i), "v");
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(child);
  }

  RegistryStore store(file);
  std::vector<std::thread> threads;
  for (int writer = 0; writer < kWriters; ++writer) {
    threads.emplace_back([&, writer] {
      for (int i = 0; i < kValuesEach; ++i) {
        const std::string name = "t" + std::to_string(writer) + "_" + std::to_string(i);
        EXPECT_TRUE(store.WriteString(kKey, name, std::to_string(i)));
        EXPECT_EQ(store.ReadText(kKey, name), std::to_string(i));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  RegistryStore reader(file);
  for (int writer = 0; writer < kWriters; ++writer) {
    for (int i = 0; i < kValuesEach; ++i) {
      EXPECT_EQ(reader.ReadText(kKey, "t" + std::to_string(writer) + "_" + std::to_string(i)),
                std::to_string(i));
    }
  }
  for (int process = 0; process < 2; ++process) {
    for (int i = 0; i < kValuesEach; ++i) {
      EXPECT_EQ(reader.ReadText(kKey, "p" + std::to_string(process) + "_" + std::to_string(i)), "v");
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "vardbro.reg" || name == "vardbro.reg.lock") << "left behind: " << name;
  }
}

TEST(RegistryStoreTest, AnUnparseableFileIsKeptBeforeItIsReplaced) {
  TempDir dir;
  const auto file = dir / "vardbro.reg";
  const std::string userText = "[Settings]\nport = 8080   ; written by hand\n";
  WriteFile(file, userText);

  RegistryStore store(file);
  ASSERT_TRUE(store.LoadProblem());
  EXPECT_NE(store.LoadProblem()->find("line 1"), std::string::npos) << *store.LoadProblem();
  EXPECT_FALSE(store.ReadText(kKey, "TcpIPPort"));

  std::vector<std::filesystem::path> copies;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().filename().string().starts_with("vardbro.reg.unreadable-")) copies.push_back(entry.path());
  }
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(ReadFile(copies[0]), userText);
  EXPECT_NE(store.LoadProblem()->find(copies[0].string()), std::string::npos);

  ASSERT_TRUE(store.WriteString(kKey, "TcpIPPort", "8080"));
  EXPECT_EQ(ReadFile(copies[0]), userText);
  EXPECT_EQ(RegistryStore(file).ReadText(kKey, "TcpIPPort"), "8080");
}

TEST(RegistryStoreTest, AFailedWriteIsReportedAndChangesNothing) {
  TempDir dir;
  WriteFile(dir / "blocker", "a file where the directory should be");
  RegistryStore store(dir / "blocker" / "vardbro.reg");
  EXPECT_FALSE(store.WriteString(kKey, "TcpIPPort", "8080"));
  EXPECT_FALSE(store.LastError().empty());
  EXPECT_FALSE(store.ReadText(kKey, "TcpIPPort"));
}

}  // namespace
}  // namespace vardbro
