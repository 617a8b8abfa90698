#pragma once

#include <string>

#include "host/logging/event_reporting.h"

namespace vardbro {

// What the command front end needs of the program that runs it: where to
// report, and the process-wide values that "Get_Version", "Get_FKRelease" and
// "Set_FKRelease" read or settle again. The service module is one; the front
// end never sees the rest of it.
class CommandHost {
 public:
  virtual ~CommandHost() = default;
  virtual EventReporting& Reporting() = 0;
  virtual const std::string& ProgramVersion() const = 0;
  virtual int FKRelease() const = 0;
  // Settles the FK release again from the registry.
  virtual void SetFKVersion() = 0;
};

}  // namespace vardbro
