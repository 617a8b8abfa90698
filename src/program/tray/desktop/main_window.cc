/*
 * Builds the MainForm window, mirrors TrayWindowModel into its controls, and turns each click into
 * work handed to the model. Refresh is the only path from model to widgets: it copies the caption,
 * active flag, busy state, status panels and messages, then shows any error the model hands over.
 * Click handlers read the model at click time and pass a closure to RunClick; Refresh runs at once
 * only when RunClick returns true. Every close goes through closeEvent, which lets the model
 * refuse. Message boxes are opened without blocking the event loop and delete themselves.
 */
#include "program/tray/desktop/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <exception>

namespace vardbro {

namespace {

constexpr int kClientWidth = 427;
constexpr int kClientHeight = 225;
// Maximum widths of the three status panels, in order. The first two also use them as their
// minimum widths.
constexpr int kPanelWidths[] = {150, 100, 1000};
const char* const kApplicationTitle = "Norvida Vardbro";

// A box that only shows the model's state: a click asks the model, and the
// box follows once the model has ticked or cleared it.
class ModelCheckBox final : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  // An empty override: a click does not toggle the box. The box only changes when Refresh copies
  // form_.Active() into it.
  void nextCheckState() override {}
};

template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const std::string& text) {
  // open() rather than exec() keeps the GUI thread's event loop running. WA_DeleteOnClose frees
  // the box once it is dismissed.
  auto* box = new QMessageBox(icon, kApplicationTitle, DisplayText(text), QMessageBox::Ok, parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

}  // namespace

QString DisplayText(const std::string& text) {
  QString display = QString::fromStdString(text);
  // "\r\n" is replaced before a lone '\r', so a Windows break becomes one newline, not two.
  // Example: "a\r\nb\rc" becomes "a\nb\nc".
  display.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  display.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return display;
}

MainWindow::MainWindow(TrayWindowModel& form) : form_(form) {
  setObjectName("MainForm");
  setFont(QFont("Tahoma", 8));
  BuildControls();
  // The design's size, unless the desktop's font needs more room for the
  // controls' texts: a text is never cut.
  resize(QSize(kClientWidth, kClientHeight).expandedTo(minimumSizeHint()));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Centres the window on the primary screen's available area. The move is skipped when there is
    // no screen.
    move(screen->availableGeometry().center() - rect().center());
  }
  // Fills the controls from the model before the window is first shown.
  Refresh();
}

void MainWindow::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(TopBar());
  auto* label1 = Named(new QLabel("Meddelanden:", this), "Label1");
  label1->setContentsMargins(4, 0, 4, 0);
  layout->addWidget(label1);
  listbox1_ = Named(new QPlainTextEdit(this), "Listbox1");
  listbox1_->setLineWrapMode(QPlainTextEdit::NoWrap);
  listbox1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  listbox1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The list is the program's: it can be read and copied, not changed.
  listbox1_->setReadOnly(true);
  listbox1_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  layout->addWidget(listbox1_, 1);
  layout->addWidget(BottomBar());
  SetUpStatusBar();
  layout->addWidget(statusBar1_);
}

QWidget* MainWindow::TopBar() {
  auto* bar = new QWidget(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(4, 4, 4, 0);
  checkBox1_ = Named(new ModelCheckBox("Vardbro aktiv", bar), "CheckBox1");
  // The wanted state is the opposite of the model's state, not the box's, since ModelCheckBox does
  // not toggle itself.
  connect(checkBox1_, &QCheckBox::clicked, this, [this] {
    const bool tick = !form_.Active();
    // The closure captures the model by pointer and the wanted state by value; it touches no
    // widget.
    Click([form = &form_, tick] { form->SetActive(tick); });
  });
  bitBtn2_ = Named(new QPushButton("Öppna loggmapp...", bar), "BitBtn2");
  connect(bitBtn2_, &QPushButton::clicked, this, [this] { Click([form = &form_] { form->OpenLoggDir(); }); });
  row->addWidget(checkBox1_);
  row->addStretch(1);
  row->addWidget(bitBtn2_);
  return bar;
}

QWidget* MainWindow::BottomBar() {
  auto* bar = new QWidget(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(4, 0, 4, 0);
  row->setSpacing(4);
  bitBtn4_ = Named(new QPushButton("Hämta meddelanden från FK", bar), "BitBtn4");
  connect(bitBtn4_, &QPushButton::clicked, this, [this] { Click([form = &form_] { form->CheckMessagesFromFK(); }); });
  bitBtn5_ = Named(new QPushButton("Testa förbindelsen med FK", bar), "BitBtn5");
  connect(bitBtn5_, &QPushButton::clicked, this, [this] { Click([form = &form_] { form->CheckConnection(); }); });
  bitBtn3_ = Named(new QPushButton("Uppdatera Vardbro", bar), "BitBtn3");
  connect(bitBtn3_, &QPushButton::clicked, this, [this] { Click([form = &form_] { form->UpdateVardbro(); }); });
  // The web service's two addresses at FK; the program runs against the
  // first, and the choice is not the operator's.
  rbshsref_ = Named(new QRadioButton("shsref 1", bar), "rbshsref");
  rbshsref_->setToolTip("Denna kör vi mot normalt");
  rbshsref_->setChecked(true);
  rbshsref_->setEnabled(false);
  rbwssat_ = Named(new QRadioButton("wssat 2", bar), "rbwssat");
  rbwssat_->setToolTip("Denna kör vi mot om FK vill att vi testar nya saker.");
  rbwssat_->setEnabled(false);
  bitBtn1_ = Named(new QPushButton("Stäng", bar), "BitBtn1");
  // Stäng only closes the window, so it passes through closeEvent like any other way of closing.
  connect(bitBtn1_, &QPushButton::clicked, this, [this] { close(); });
  row->addWidget(bitBtn4_);
  row->addWidget(bitBtn5_);
  row->addWidget(bitBtn3_);
  row->addWidget(rbshsref_);
  row->addWidget(rbwssat_);
  row->addStretch(1);
  row->addWidget(bitBtn1_);
  return bar;
}

void MainWindow::SetUpStatusBar() {
  statusBar1_ = Named(new QStatusBar(this), "StatusBar1");
  for (int panel = 0; panel < 3; ++panel) {
    panels_[panel] = new QLabel(statusBar1_);
    // Object names count from 1 (StatusBar1Panel1 to StatusBar1Panel3), as do the model's
    // StatusPanel numbers used in Refresh.
    panels_[panel]->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(panel + 1));
    panels_[panel]->setMaximumWidth(kPanelWidths[panel]);
  }
  panels_[0]->setMinimumWidth(kPanelWidths[0]);
  panels_[1]->setMinimumWidth(kPanelWidths[1]);
  statusBar1_->addWidget(panels_[0]);
  statusBar1_->addWidget(panels_[1]);
  // The address panel takes what the window leaves, up to its width.
  statusBar1_->addWidget(panels_[2], 1);
}

void MainWindow::Refresh() {
  QString caption = QString::fromStdString(form_.Caption());
  // A window title is one line, so each carriage return in the caption becomes a space.
  caption.replace(QLatin1Char('\r'), QLatin1Char(' '));
  setWindowTitle(caption);
  checkBox1_->setChecked(form_.Active());
  // While the model is busy, every control that starts work is disabled. Stäng and the fixed radio
  // buttons are not in this list.
  const bool idle = !form_.Busy();
  for (QWidget* control : std::initializer_list<QWidget*>{checkBox1_, bitBtn2_, bitBtn4_, bitBtn5_, bitBtn3_}) {
    control->setEnabled(idle);
  }
  for (int panel = 0; panel < 3; ++panel) panels_[panel]->setText(DisplayText(form_.StatusPanel(panel + 1)));
  ShowMessages(form_.Messages());
  // Runs after the controls are updated. Any error TakeError hands over is shown in a box that
  // does not block the event loop.
  if (const auto error = form_.TakeError()) ShowError(*error);
}

void MainWindow::ShowMessages(const std::vector<std::string>& messages) {
  // An unchanged list is not set again, so a refresh that only changed, for example, the busy
  // state keeps the text, caret and scroll position.
  if (messages == shownMessages_) return;
  shownMessages_ = messages;
  QString text;
  for (const std::string& line : messages) {
    // A newline goes only between lines, so there is no trailing empty line: 101 messages give 101
    // blocks.
    if (!text.isEmpty()) text += QLatin1Char('\n');
    text += DisplayText(line);
  }
  listbox1_->setPlainText(text);
  // The caret at the end keeps the newest line in view.
  listbox1_->moveCursor(QTextCursor::End);
  listbox1_->ensureCursorVisible();
}

void MainWindow::Click(std::function<void()> work) {
  // When RunClick returns false, no refresh is done here.
  if (form_.RunClick(std::move(work))) Refresh();
}

void MainWindow::ShowFromTray() {
  // A minimised window is restored and a hidden one is shown. In every case it is then raised and
  // activated to bring it to the front.
  if (isMinimized()) {
    showNormal();
  } else if (isHidden()) {
    show();
  }
  raise();
  activateWindow();
}

void MainWindow::ShowInformation(const std::string& text) { ShowBox(this, QMessageBox::Information, text); }

void MainWindow::ShowError(const std::string& text) { ShowBox(this, QMessageBox::Critical, text); }

void MainWindow::closeEvent(QCloseEvent* event) {
  // The close is refused by default. It is accepted only when Close neither throws nor returns a
  // refusal text. A refusal shows as information; an exception shows as an error, and the window
  // stays open.
  event->ignore();
  try {
    if (const auto refusal = form_.Close()) {
      ShowInformation(*refusal);
      return;
    }
  } catch (const std::exception& error) {
    ShowError(error.what());
    return;
  }
  event->accept();
}

}  // namespace vardbro
