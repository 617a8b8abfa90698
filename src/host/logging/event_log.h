#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The program's event log: events of three types under the source
// "NV_Vardbro", each with one text and a category number.
namespace vardbro {

enum class EventType { Information, Warning, Error };

// The event identifiers of the source's three messages.
inline constexpr uint32_t kInformationEventId = 0x40020001;
inline constexpr uint32_t kWarningEventId = 0x80020003;
inline constexpr uint32_t kErrorEventId = 0xC0020002;

inline constexpr std::string_view kEventSourceName = "NV_Vardbro";
// Below HKEY_LOCAL_MACHINE.
inline constexpr std::string_view kEventSourceKey =
    "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\NV_Vardbro";

// Where events end up. Implementations are called from several threads at once.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void Write(EventType type, uint32_t eventId, uint16_t category, std::string_view text) = 0;
};

// An event as one line of text: "[category 1, event 0x40020001] text".
std::string EventMessageText(uint16_t category, uint32_t eventId, std::string_view text);

// The system log (syslog ident "NV_Vardbro", facility daemon, with the process
// id); information, warning and error map to the priorities info, warning and
// err; the message is the EventMessageText.
std::unique_ptr<EventSink> MakeSyslogEventSink();

// Keeps what was written, for tests of the code that reports.
class RecordingEventSink final : public EventSink {
 public:
  struct Event {
    EventType type;
    uint32_t eventId;
    uint16_t category;
    std::string text;

    friend bool operator==(const Event&, const Event&) = default;
  };

  void Write(EventType type, uint32_t eventId, uint16_t category, std::string_view text) override;
  std::vector<Event> Events() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

// The writer of the program's events. Nothing is written until InitLogging has
// registered the source; after that the writer may be used from any thread.
class EventLogWriter {
 public:
  explicit EventLogWriter(std::unique_ptr<EventSink> sink);

  // Registers the source under HKEY_LOCAL_MACHINE: a new source key gets the
  // executable as its message file and the supported types (error, warning,
  // information).
  // Throws std::runtime_error "Unable to register application." when the key
  // cannot be written and "Unable to register event source." without a sink.
  void InitLogging(const std::filesystem::path& executablePath);
  bool Registered() const { return registered_; }

  // The file with the texts of the categories. The system log has no such
  // thing, so there is none: events carry bare category numbers.
  const std::string& CategoryFile() const { return kNoCategoryFile; }

  // One event of the type each names, when the source is registered. An event
  // that cannot be written is lost; the caller never sees the failure.
  void LogInfo(std::string_view text, uint16_t category) noexcept;
  void LogWarning(std::string_view text, uint16_t category) noexcept;
  void LogError(std::string_view text, uint16_t category) noexcept;

 private:
  static inline const std::string kNoCategoryFile;

  void Write(EventType type, uint32_t eventId, std::string_view text, uint16_t category) noexcept;

  std::unique_ptr<EventSink> sink_;
  std::atomic<bool> registered_{false};
};

}  // namespace vardbro
