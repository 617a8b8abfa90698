/*
 * Decides which FK release is in force from the \FKVersion settings, using the injected clock's
 * local date. On first run it seeds a switch schedule. It promotes NextVersion into CurrentVersion
 * once today is past NextVersionDate. Seeding comes before the date check, so a fresh installation
 * is scheduled and judged in the same call.
 */
#include "host/config/fk_release.h"

#include <exception>

#include "host/config/time_of_day.h"
#include "host/registry/settings.h"
#include "util/text.h"

namespace vardbro {

namespace {

constexpr std::string_view kFKVersion = "\\FKVersion";

std::chrono::year_month_day Today(const Clock& clock) {
  const LocalDateTime now = clock.LocalNow();
  return {std::chrono::year(now.year), std::chrono::month(static_cast<unsigned>(now.month)),
          std::chrono::day(static_cast<unsigned>(now.day))};
}

}  // namespace

int SetFKVersion(const Clock& clock, const std::function<void(const std::string&)>& reportError) {
  int release = 4;
  try {
    // A missing or non-numeric CurrentVersion gives 4.
    release = ParseInteger(ReadSetting(kFKVersion, "CurrentVersion")).value_or(4);

    // Version_5_Set marks that seeding was done once. After that, a blank NextVersionDate is never
    // filled in again.
    if (Trim(ReadSetting(kFKVersion, "Version_5_Set")).empty()) {
      WriteSetting(kFKVersion, "NextVersionDate", "2017-05-01");
      WriteSetting(kFKVersion, "NextVersion", "5");
      WriteSetting(kFKVersion, "Version_5_Set", "1");
    }

    const auto today = Today(clock);
    // A date that does not parse, such as the blank left after a switch, becomes tomorrow, so no
    // switch happens.
    const auto lastDayOfCurrent = ParseIsoDate(ReadSetting(kFKVersion, "NextVersionDate"))
                                      .value_or(std::chrono::sys_days(today) + std::chrono::days(1));
    // The comparison is strict: with 2017-05-01 the switch comes on 2017-05-02. Clearing the date
    // afterwards makes the switch happen only once.
    if (std::chrono::sys_days(today) > std::chrono::sys_days(lastDayOfCurrent)) {
      release = ParseInteger(ReadSetting(kFKVersion, "NextVersion")).value_or(release);
      WriteSetting(kFKVersion, "CurrentVersion", std::to_string(release));
      WriteSetting(kFKVersion, "NextVersionDate", "");
    }
  } catch (const std::exception& error) {
    // Any exception from reading or writing settings gives 4, whatever was read before it.
    release = 4;
    reportError(std::string("Error in SetFKVersion:") + error.what());
  }
  return release;
}

}  // namespace vardbro
