#pragma once

namespace vardbro {

// Something "Vardbro aktiv" switches on and off: the command server and the
// scheduler attach themselves to the tray window through this.
class ServingSwitch {
 public:
  virtual ~ServingSwitch() = default;
  virtual void StartServing() = 0;
  virtual void StopServing() = 0;
};

}  // namespace vardbro
