/*
 * Tests EventLogWriter against a fresh registry file in a temporary directory. A
 * RecordingEventSink stays reachable by reference after the writer takes ownership of it. The
 * tests cover the registry text for a new source and leaving an existing source untouched. They
 * also check that writes wait for registration and each failure message. The last test checks the
 * EventMessageText layout.
 */
#include "host/logging/event_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/registry/settings.h"
#include "support/temp_dir.h"

namespace vardbro {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Event = RecordingEventSink::Event;

// The section header the registry file must contain once the source key exists under
// HKEY_LOCAL_MACHINE.
constexpr std::string_view kSourceSection =
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\NV_Vardbro]";

class EventLogWriterTest : public ::testing::Test {
 protected:
  // Each test points the process registry at its own file inside dir_.
  void SetUp() override { OpenProcessRegistry(registryFile_); }

  std::string RegistryText() const { return testing::ReadFile(registryFile_); }
  std::string SourceValue(std::string_view name) const {
    return RegReadString(RegistryRoot::LocalMachine, kEventSourceKey, name);
  }

  // dir_ is declared before registryFile_, which is built from it in declaration order.
  testing::TempDir dir_;
  const std::filesystem::path registryFile_ = dir_ / "vardbro.reg";
  // Member order matters: the sink is created, sink_ binds to it, then writer_ takes ownership.
  // sink_ stays valid for as long as writer_ lives, while ownedSink_ becomes null.
  std::unique_ptr<RecordingEventSink> ownedSink_ = std::make_unique<RecordingEventSink>();
  RecordingEventSink& sink_ = *ownedSink_;
  EventLogWriter writer_{std::move(ownedSink_)};
};

TEST_F(EventLogWriterTest, RegistersANewSourceWithTheExecutableAndTheThreeTypes) {
  writer_.InitLogging("/opt/vardbro/vardbro");

  EXPECT_TRUE(writer_.Registered());
  const std::string registry = RegistryText();
  EXPECT_THAT(registry, HasSubstr(kSourceSection));
  EXPECT_THAT(registry, HasSubstr("\"EventMessageFile\"=\"/opt/vardbro/vardbro\""));
  EXPECT_THAT(registry, HasSubstr("\"TypesSupported\"=dword:00000007"));
  // No category values are written, matching the empty CategoryFile.
  EXPECT_THAT(registry, Not(HasSubstr("Category")));
  EXPECT_EQ(writer_.CategoryFile(), "");
}

TEST_F(EventLogWriterTest, AnExistingSourceKeepsItsMessageFile) {
  // Pre-creating the key with an older message file simulates an existing source.
  RegWriteString(RegistryRoot::LocalMachine, kEventSourceKey, "EventMessageFile", "/old/vardbro");

  writer_.InitLogging("/opt/vardbro/vardbro");

  EXPECT_TRUE(writer_.Registered());
  EXPECT_EQ(SourceValue("EventMessageFile"), "/old/vardbro");
  // No TypesSupported value shows that InitLogging wrote nothing to the existing key.
  EXPECT_THAT(RegistryText(), Not(HasSubstr("TypesSupported")));
}

TEST_F(EventLogWriterTest, WritesEachTypeWithItsEventIdOnlyOnceRegistered) {
  // Before InitLogging, this write must be dropped.
  writer_.LogWarning("too early", 1);
  EXPECT_TRUE(sink_.Events().empty());

  writer_.InitLogging("/opt/vardbro/vardbro");
  writer_.LogInfo("Server started", 1);
  writer_.LogWarning("Error in X: åäö", 0);
  writer_.LogError("broken", 11);

  // Each Log method uses its own event id whatever the category, and texts pass through unchanged,
  // non-ASCII included.
  EXPECT_THAT(sink_.Events(), ElementsAre(Event{EventType::Information, 0x40020001, 1, "Server started"},
                                          Event{EventType::Warning, 0x80020003, 0, "Error in X: åäö"},
                                          Event{EventType::Error, 0xC0020002, 11, "broken"}));
}

TEST_F(EventLogWriterTest, ARegistryThatCannotBeWrittenLeavesTheSourceUnregistered) {
  // A plain file named "plain" cannot be a directory, so the registry file beneath it cannot be
  // written.
  testing::WriteFile(dir_ / "plain", "");
  OpenProcessRegistry(dir_ / "plain" / "vardbro.reg");

  try {
    writer_.InitLogging("/opt/vardbro/vardbro");
    // Reaching this line means InitLogging did not throw.
    ADD_FAILURE() << "registered without a registry";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unable to register application.");
  }
  // Logging after the failed registration must be dropped.
  writer_.LogWarning("not written", 0);
  EXPECT_FALSE(writer_.Registered());
  EXPECT_TRUE(sink_.Events().empty());
}

TEST_F(EventLogWriterTest, WithoutASinkTheSourceCannotBeOpened) {
  // A null sink is accepted by the constructor; the failure only shows at InitLogging.
  EventLogWriter withoutSink(nullptr);
  try {
    withoutSink.InitLogging("/opt/vardbro/vardbro");
    ADD_FAILURE() << "registered without a sink";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unable to register event source.");
  }
  withoutSink.LogInfo("goes nowhere", 1);
  EXPECT_FALSE(withoutSink.Registered());
}

TEST(EventMessageTextTest, CarriesCategoryAndEventId) {
  EXPECT_EQ(EventMessageText(1, kInformationEventId, "Service started"),
            "[category 1, event 0x40020001] Service started");
  // 65535 is the largest category, and empty text leaves the header with its trailing space.
  EXPECT_EQ(EventMessageText(65535, kErrorEventId, ""), "[category 65535, event 0xC0020002] ");
}

}  // namespace
}  // namespace vardbro
