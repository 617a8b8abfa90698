#include "program/tray/desktop/qt_desktop.h"

#include <QApplication>
#include <QMetaObject>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "program/tray/desktop/tray_front_end.h"

namespace vardbro {

namespace {

constexpr const char* kFallbackPlatform = "offscreen";

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The platforms asked for, in Qt's own order of preference.
std::string RequestedPlatforms() {
  if (std::string platforms = Environment("QT_QPA_PLATFORM"); !platforms.empty()) return platforms;
  return Environment("WAYLAND_DISPLAY").empty() ? "xcb" : "wayland;xcb";
}

// Qt's arguments, kept for as long as the application lives. Qt is given
// none of ours: our command line has been read already.
class QtArguments {
 public:
  explicit QtArguments(const std::string& platforms) : texts_{"vardbro", "-platform", platforms} {
    for (std::string& text : texts_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
    argc_ = static_cast<int>(texts_.size());
  }
  int& Argc() { return argc_; }
  char** Argv() { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
  int argc_ = 0;
};

class QtDesktop final : public TrayDesktop {
 public:
  QtDesktop(TrayWindowModel& form, const std::string& requested)
      : arguments_(requested + ";" + kFallbackPlatform), application_(arguments_.Argc(), arguments_.Argv()) {
    // A desktop that cannot be reached leaves Qt on the fallback; that is no
    // window for the operator.
    if (QGuiApplication::platformName() == kFallbackPlatform &&
        requested.find(kFallbackPlatform) == std::string::npos) {
      throw std::runtime_error("no desktop could be reached through the Qt platform " + requested);
    }
    application_.setApplicationName("Norvida Vardbro");
    // The window is hidden most of the time, and a closed dialog must not end
    // the program: only the window's closing rules do.
    application_.setQuitOnLastWindowClosed(false);
    frontEnd_ = std::make_unique<TrayFrontEnd>(form);
  }

  void Run() override { application_.exec(); }

  // exit, not quit: Qt's quit asks the windows to close first, and the
  // window refuses while "Vardbro aktiv" is ticked, as it is at SIGTERM.
  void Quit() override {
    QMetaObject::invokeMethod(
        &application_, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  }

 private:
  QtArguments arguments_;
  QApplication application_;
  std::unique_ptr<TrayFrontEnd> frontEnd_;
};

}  // namespace

std::unique_ptr<TrayDesktop> OpenQtDesktop(TrayWindowModel& form) {
  return std::make_unique<QtDesktop>(form, RequestedPlatforms());
}

}  // namespace vardbro
