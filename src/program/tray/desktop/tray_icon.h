#pragma once

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

#include "program/tray/desktop/main_window.h"
#include "program/tray/main_form.h"

namespace vardbro {

// The icon in the notification area, its picture following the model, and
// its menu: "Om...", "Visa...", and "Avsluta" ("Stoppa" in service mode),
// which asks before it closes the window.
class TrayIcon {
 public:
  TrayIcon(TrayWindowModel& form, MainWindow& window);
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  void Refresh();
  QSystemTrayIcon& Icon() { return icon_; }
  QMenu& Menu() { return menu_; }

  // The menu's actions.
  void ShowAbout();
  void AskAndClose();

 private:
  TrayWindowModel& form_;
  MainWindow& window_;
  const QIcon images_[3];
  QMenu menu_;
  QAction* lastItem_ = nullptr;
  QSystemTrayIcon icon_;
  TrayWindowModel::TrayImage shownImage_ = TrayWindowModel::ServerStopped;
  QPointer<QDialog> about_;
};

}  // namespace vardbro
