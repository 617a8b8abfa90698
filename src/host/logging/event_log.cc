/*
 * Implements the event log writer and its sinks. EventLogWriter registers the source's registry
 * key once, then forwards each Log call, with its type's fixed event id, to an EventSink. The
 * syslog sink formats each event with EventMessageText and maps its type to a syslog priority. The
 * recording sink stores events under a mutex. Writes made before a successful InitLogging are
 * dropped.
 */
#include "host/logging/event_log.h"

#include <syslog.h>

#include <cstdio>
#include <stdexcept>
#include <utility>

#include "host/registry/settings.h"

namespace vardbro {

namespace {

// Error, warning and information.
constexpr uint32_t kTypesSupported = 7;

// openlog and closelog act on the process-wide log connection, which this sink opens when built
// and closes when destroyed.
class SyslogEventSink final : public EventSink {
 public:
  // openlog keeps the ident pointer, so it must outlive the sink: a literal does.
  SyslogEventSink() { ::openlog("NV_Vardbro", LOG_PID, LOG_DAEMON); }
  ~SyslogEventSink() override { ::closelog(); }
  // Copying is deleted because each copy's destructor would call closelog.
  SyslogEventSink(const SyslogEventSink&) = delete;
  SyslogEventSink& operator=(const SyslogEventSink&) = delete;

  // The text goes through "%s", so percent signs in it are printed literally and not read as
  // format directives.
  void Write(EventType type, uint32_t eventId, uint16_t category, std::string_view text) override {
    ::syslog(Priority(type), "%s", EventMessageText(category, eventId, text).c_str());
  }

 private:
  static int Priority(EventType type) {
    switch (type) {
      case EventType::Information:
        return LOG_INFO;
      case EventType::Warning:
        return LOG_WARNING;
      case EventType::Error:
        return LOG_ERR;
    }
    // Reached only by values outside the three enumerators.
    return LOG_ERR;
  }
};

}  // namespace

std::string EventMessageText(uint16_t category, uint32_t eventId, std::string_view text) {
  // The longest header, "[category 65535, event 0xFFFFFFFF] ", is 35 characters, well inside 64.
  char header[64];
  // %08X pads to eight upper-case hex digits, so kInformationEventId prints as 0x40020001.
  std::snprintf(header, sizeof header, "[category %u, event 0x%08X] ", static_cast<unsigned>(category),
                static_cast<unsigned>(eventId));
  return header + std::string(text);
}

std::unique_ptr<EventSink> MakeSyslogEventSink() { return std::make_unique<SyslogEventSink>(); }

void RecordingEventSink::Write(EventType type, uint32_t eventId, uint16_t category, std::string_view text) {
  // The lock is needed because sinks may be called from several threads at once.
  std::lock_guard lock(mutex_);
  events_.push_back({type, eventId, category, std::string(text)});
}

std::vector<RecordingEventSink::Event> RecordingEventSink::Events() const {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, so the caller gets a stable snapshot.
  return events_;
}

EventLogWriter::EventLogWriter(std::unique_ptr<EventSink> sink) : sink_(std::move(sink)) {}

void EventLogWriter::InitLogging(const std::filesystem::path& executablePath) {
  constexpr auto kRoot = RegistryRoot::LocalMachine;
  // Starting true lets an existing key pass without any write.
  bool stored = true;
  // An existing source keeps the message file it was registered with.
  if (!RegKeyExists(kRoot, kEventSourceKey)) {
    // && short-circuits, so the DWORD is not written when the string write fails.
    stored = RegWriteString(kRoot, kEventSourceKey, "EventMessageFile", executablePath.string()) &&
             RegWriteDWord(kRoot, kEventSourceKey, "TypesSupported", kTypesSupported);
  }
  // The registry failure is checked before the missing sink. On either throw, registered_ stays
  // false.
  if (!stored) throw std::runtime_error("Unable to register application.");
  if (sink_ == nullptr) throw std::runtime_error("Unable to register event source.");
  registered_ = true;
}

void EventLogWriter::LogInfo(std::string_view text, uint16_t category) noexcept {
  Write(EventType::Information, kInformationEventId, text, category);
}

void EventLogWriter::LogWarning(std::string_view text, uint16_t category) noexcept {
  Write(EventType::Warning, kWarningEventId, text, category);
}

void EventLogWriter::LogError(std::string_view text, uint16_t category) noexcept {
  Write(EventType::Error, kErrorEventId, text, category);
}

void EventLogWriter::Write(EventType type, uint32_t eventId, std::string_view text, uint16_t category) noexcept {
  // The atomic flag lets any thread see registration. Before it is set, events are silently
  // discarded.
  if (!registered_) return;
  try {
    // Everything is caught because the method is noexcept: an escaping exception would end the
    // program.
    sink_->Write(type, eventId, category, text);
  } catch (...) {
    // Reporting must never become the reporter's failure.
  }
}

}  // namespace vardbro
