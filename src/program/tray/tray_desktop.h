#pragma once

#include <functional>
#include <memory>

#include "program/tray/main_form.h"

namespace vardbro {

// The tray window shown on a desktop: the desktop toolkit's own loop, run on
// the main thread while the engine's event loop runs on a thread of its own.
class TrayDesktop {
 public:
  virtual ~TrayDesktop() = default;
  // Runs the desktop's loop until Quit.
  virtual void Run() = 0;
  // Ends Run, also when called before Run started; from any thread.
  virtual void Quit() = 0;
};

// Opens the desktop for the window. Throws, saying why, when no desktop can
// be reached; the program then runs without the window.
using TrayDesktopFactory = std::function<std::unique_ptr<TrayDesktop>(TrayWindowModel&)>;

}  // namespace vardbro
