/*
 * Checks RegistryStore on real files in a temporary directory. The tests cover a file created by
 * the first write with mode 0600, a file tightened to 0600 when rewritten, texts that either read
 * back exactly or are refused with the file byte-for-byte unchanged, Update staying atomic across
 * two stores and four threads, and changes by another store or by hand being seen. They also cover
 * concurrent writers in threads and forked processes losing nothing, an unparseable file being
 * kept before it is replaced, and a failed write changing nothing.
 */
#include "host/registry/registry_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "support/temp_dir.h"

namespace vardbro {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

constexpr std::string_view kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvida\\Vardbro\\Port";

// The "etc" directory does not exist yet, so the first write must create it. The contents start
// without a BOM and with LF, the style of a file made here.
TEST(RegistryStoreTest, AMissingFileReadsEmptyAndTheFirstWriteCreatesIt) {
  TempDir dir;
  const auto file = dir / "etc" / "vardbro.reg";
  RegistryStore store(file);
  EXPECT_FALSE(store.ReadText(kKey, "TcpIPPort"));
  EXPECT_FALSE(store.KeyExists(kKey));

  ASSERT_TRUE(store.WriteString(kKey, "TcpIPPort", "8080")) << store.LastError();
  ASSERT_TRUE(store.WriteDWord("HKEY_CURRENT_USER\\Software\\X", "CertificateRevocation", 0));
  // The lower-case "tcpipport" must find the value written as "TcpIPPort".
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
  EXPECT_EQ(info.st_mode & 0777, 0600u);  // connection strings may hold passwords
}

// The file starts at mode 0644; a rewrite must leave it at 0600, whatever mode it had before.
TEST(RegistryStoreTest, AnOpenFileIsRewrittenForItsOwnerAlone) {
  TempDir dir;
  const auto file = dir / "vardbro.reg";
  WriteFile(file, "Windows Registry Editor Version 5.00\n\n[" + std::string(kKey) + "]\n\"TcpIPPort\"=\"8080\"\n");
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  RegistryStore store(file);
  ASSERT_TRUE(store.WriteString(kKey, "TcpIPPort", "9090")) << store.LastError();
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Every text a command can carry into a setting either reads back exactly,
// from a fresh load of the file, or is refused with the file untouched.
TEST(RegistryStoreTest, EveryTextReadsBackOrIsRefusedAndTheFileAlwaysLoads) {
  TempDir dir;
  const auto file = dir / "vardbro.reg";
  RegistryStore store(file);
  ASSERT_TRUE(store.WriteString(kKey, "TcpIPPort", "8080"));

  // Each text targets one hazard: line breaks and control characters force the hex(1) form, and a
  // trailing backslash or a "hex:...\" look-alike could be read as a continuation line. The quotes
  // and backslashes need escaping, the non-ASCII text must stay UTF-8, and the two 8192-character
  // texts (the second with control characters, so written as hex) make for very long or wrapped
  // lines.
  const std::string readBack[] = {
      "line\nbreak",
      "carriage\r\nreturn",
      "tab\there",
      std::string("bell\x07 and escape\x1B and delete\x7F"),
      "a value that ends in a backslash\\",
      "X=hex:00,01\\",  // must not run on into the next line
      "\"quoted\" \\\"mixed\\\"",
      "åäö €",
      std::string(8192, 'x'),
      std::string(8190, 'y') + "\n\n",
  };
  int number = 0;
  for (const std::string& text : readBack) {
    EXPECT_TRUE(store.WriteString(kKey, "v" + std::to_string(number++), text)) << store.LastError();
  }
  // Written after the hard cases, so a value that wrongly ran on into the following lines would
  // make "after" go missing.
  ASSERT_TRUE(store.WriteString(kKey, "after", "still here"));

  const std::string before = ReadFile(file);
  struct Refused {
    std::string key;
    std::string name;
    std::string text;
  };
  // The zero character and the invalid UTF-8 are refused by the store's own text check. The line
  // break in the name and in the key is refused when serialising, and the file must stay
  // byte-for-byte as it was.
  const Refused refused[] = {
      {std::string(kKey), "zero", std::string("before\0after", 12)},
      {std::string(kKey), "bytes", "\xFF\xFE not UTF-8"},
      {std::string(kKey), "name with\na line break", "x"},
      {std::string(kKey) + "\\sub\nkey", "x", "x"},
  };
  for (const Refused& r : refused) {
    EXPECT_FALSE(store.WriteString(r.key, r.name, r.text)) << r.name;
    EXPECT_FALSE(store.LastError().empty()) << r.name;
    EXPECT_EQ(ReadFile(file), before) << r.name;
  }

  // A new store parses the file from disk, so these reads test the file itself, not the cached
  // model of the store that wrote it.
  RegistryStore fresh(file);
  EXPECT_FALSE(fresh.LoadProblem()) << *fresh.LoadProblem();
  number = 0;
  for (const std::string& text : readBack) EXPECT_EQ(fresh.ReadText(kKey, "v" + std::to_string(number++)), text);
  EXPECT_EQ(fresh.ReadText(kKey, "TcpIPPort"), "8080");
  EXPECT_EQ(fresh.ReadText(kKey, "after"), "still here");
}

// Two stores on one file, used alternately by four threads with ten increments each, must reach
// exactly 40. This holds only if each read-modify-write runs under both the mutex and the file
// lock and sees the other store's writes.
TEST(RegistryStoreTest, AnUpdateSeesAndChangesTheKeysInOneStep) {
  TempDir dir;
  const auto file = dir / "vardbro.reg";
  RegistryStore first(file);
  RegistryStore second(file);
  ASSERT_TRUE(first.WriteString(kKey, "counter", "0"));
  const auto increment = [](RegistryStore& store) {
    return store.Update([](RegistryData& data) {
      const RegistryValue* value = data.FindKey(kKey)->FindValue("counter");
      const int now = std::stoi(DecodeRegistryString(value->data));
      data.SetValue(kKey, RegistryValue{"counter", RegSz, EncodeRegistryString(std::to_string(now + 1))});
      return true;
    });
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      for (int n = 0; n < 10; ++n) EXPECT_TRUE(increment(i % 2 == 0 ? first : second));
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(RegistryStore(file).ReadText(kKey, "counter"), "40");

  const std::string before = ReadFile(file);
  // A change that returns false counts as success with nothing written, while a change that throws
  // gives false, with the exception's message as LastError.
  EXPECT_TRUE(first.Update([](RegistryData&) { return false; }));
  EXPECT_FALSE(first.Update([](RegistryData&) -> bool { throw std::runtime_error("declined"); }));
  EXPECT_EQ(first.LastError(), "declined");
  EXPECT_EQ(ReadFile(file), before);
}

// The service and administrator stores share no memory; each must see the other's writes through
// the file.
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
  // The hand-written "7070" file has the same size as the "9090" one, so the stamp can differ only
  // in modification time or inode.
  EXPECT_EQ(service.ReadText(kKey, "TcpIPPort"), "7070");
}

// Two forked processes and four threads each write 25 distinct names, so all 150 values must
// survive the interleaved rewrites. Afterwards only the file and its lock may remain: no staged
// files and no kept copies.
TEST(RegistryStoreTest, ConcurrentWritersInThreadsAndProcessesLoseNothing) {
  TempDir dir;
  const auto file = dir / "vardbro.reg";
  constexpr int kWriters = 4;
  constexpr int kValuesEach = 25;

  std::vector<pid_t> children;
  for (int process = 0; process < 2; ++process) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Each child opens its own store and reports through its exit code. _exit skips test-framework
    // teardown in the child.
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
      EXPECT_EQ(reader.ReadText(kKey, "t" + std::to_string(writer) + "_" + std::to_string(i)), std::to_string(i));
    }
  }
  for (int process = 0; process < 2; ++process) {
    for (int i = 0; i < kValuesEach; ++i) {
      EXPECT_EQ(reader.ReadText(kKey, "p" + std::to_string(process) + "_" + std::to_string(i)), "v");
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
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
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    if (entry.path().filename().string().starts_with("vardbro.reg.unreadable-")) copies.push_back(entry.path());
  }
  // Exactly one copy must exist, holding the original bytes; its path must appear in LoadProblem,
  // and the copy must stay unchanged after the first write replaces the file.
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(ReadFile(copies[0]), userText);
  EXPECT_NE(store.LoadProblem()->find(copies[0].string()), std::string::npos);

  ASSERT_TRUE(store.WriteString(kKey, "TcpIPPort", "8080"));
  EXPECT_EQ(ReadFile(copies[0]), userText);
  EXPECT_EQ(RegistryStore(file).ReadText(kKey, "TcpIPPort"), "8080");
}

// A regular file stands where the parent directory should be, so creating the directory fails. The
// write must return false with a message, and the model must stay empty.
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
