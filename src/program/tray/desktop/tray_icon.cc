/*
 * Puts the model in the notification area. On each Refresh, the icon's image and the last menu
 * item's caption are read again from the model. The menu's actions lead to the about box, the
 * window, or a yes/no question that closes the window on Yes. The three images are built once in
 * the constructor and picked by the model's TrayImage value.
 */
#include "program/tray/desktop/tray_icon.h"

#include <QMessageBox>

#include "program/tray/desktop/about_box.h"
#include "program/tray/desktop/tray_images.h"

namespace vardbro {

// images_ is indexed by the TrayImage value, so the order of this initialiser list has to follow
// the enum's values.
TrayIcon::TrayIcon(TrayWindowModel& form, MainWindow& window)
    : form_(form),
      window_(window),
      images_{TrayImageIcon(TrayWindowModel::ServerStopped), TrayImageIcon(TrayWindowModel::ServerRunning),
              TrayImageIcon(TrayWindowModel::Activity)} {
  menu_.addAction("Om...", [this] { ShowAbout(); });
  menu_.addAction("Visa...", [this] { window_.ShowFromTray(); });
  menu_.addSeparator();
  lastItem_ = menu_.addAction(QString::fromStdString(form_.LastMenuItemCaption()), [this] { AskAndClose(); });
  icon_.setContextMenu(&menu_);
  icon_.setToolTip("Norvida Vardbro");
  icon_.setIcon(images_[shownImage_]);
  // menu_ is the connection's context object, so the connection ends when the menu is destroyed.
  QObject::connect(&icon_, &QSystemTrayIcon::activated, &menu_, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick) window_.ShowFromTray();
  });
  window_.setWindowIcon(images_[TrayWindowModel::ServerRunning]);
}

void TrayIcon::Refresh() {
  lastItem_->setText(QString::fromStdString(form_.LastMenuItemCaption()));
  const TrayWindowModel::TrayImage image = form_.Image();
  // The icon is set again only when the image has changed.
  if (image == shownImage_) return;
  shownImage_ = image;
  icon_.setIcon(images_[image]);
}

void TrayIcon::ShowAbout() {
  // The QPointer becomes null once the box deletes itself on close. The next "Om..." then builds a
  // fresh box with current facts; while the box is open, it is reused.
  if (about_ == nullptr) {
    about_ = MakeAboutBox(ReadAboutFacts(form_.ProgramVersion()), &window_);
    about_->setWindowModality(Qt::ApplicationModal);
  }
  about_->show();
  about_->raise();
  about_->activateWindow();
}

void TrayIcon::AskAndClose() {
  auto* question =
      new QMessageBox(QMessageBox::Question, "Fråga", DisplayText(std::string(TrayWindowModel::kCloseQuestion)),
                      QMessageBox::Yes | QMessageBox::No, &window_);
  question->setObjectName("CloseQuestion");
  question->setAttribute(Qt::WA_DeleteOnClose);
  // Only Yes closes the window, and that close still goes through closeEvent, so the model may
  // still refuse it.
  QObject::connect(question, &QMessageBox::finished, &window_, [this](int answer) {
    if (answer == QMessageBox::Yes) window_.close();
  });
  question->open();
}

}  // namespace vardbro
