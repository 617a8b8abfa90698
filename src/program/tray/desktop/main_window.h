#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "program/tray/main_form.h"

namespace vardbro {

// The window "MainForm": shows the model and hands every click to it. Each
// control's objectName is its name in the window's design (CheckBox1,
// BitBtn2, Label1, Listbox1, BitBtn4, rbshsref, rbwssat, BitBtn3, BitBtn1,
// StatusBar1), and BitBtn5 the connectivity test's button. Made and used on the GUI thread only.
class MainWindow final : public QWidget {
 public:
  explicit MainWindow(TrayWindowModel& form);

  // Shows what the model holds now, and an error a click's work left.
  void Refresh();
  // "Visa..." and the icon's double click: restores the window when it is
  // minimised, otherwise shows it when it is hidden.
  void ShowFromTray();

  // Information and error boxes; they do not block the GUI thread.
  void ShowInformation(const std::string& text);
  void ShowError(const std::string& text);

 protected:
  // Every way of closing ends here and asks the model.
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  QWidget* TopBar();
  QWidget* BottomBar();
  void SetUpStatusBar();
  void Click(std::function<void()> work);
  void ShowMessages(const std::vector<std::string>& messages);

  TrayWindowModel& form_;
  QCheckBox* checkBox1_ = nullptr;
  QPushButton* bitBtn2_ = nullptr;
  QPlainTextEdit* listbox1_ = nullptr;
  QPushButton* bitBtn4_ = nullptr;
  QPushButton* bitBtn5_ = nullptr;
  QRadioButton* rbshsref_ = nullptr;
  QRadioButton* rbwssat_ = nullptr;
  QPushButton* bitBtn3_ = nullptr;
  QPushButton* bitBtn1_ = nullptr;
  QStatusBar* statusBar1_ = nullptr;
  QLabel* panels_[3] = {};
  std::vector<std::string> shownMessages_;
};

// Texts as the model holds them, with the Windows line breaks ("\r\n", "\r")
// the program's messages and questions carry, as Qt shows them.
QString DisplayText(const std::string& text);

}  // namespace vardbro
