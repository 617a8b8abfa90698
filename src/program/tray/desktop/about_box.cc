/*
 * Gathers facts about the running process and its host into AboutFacts and builds the about dialog
 * from them. ReadAboutFacts fills every field, and puts a Swedish "unknown" text wherever the
 * system gives no value, so MakeAboutBox can show each row without checks. MakeAboutBox only
 * builds the dialog; its caller shows it.
 */
#include "program/tray/desktop/about_box.h"

#include <pwd.h>
#include <unistd.h>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSysInfo>
#include <QVBoxLayout>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "program/tray/desktop/main_window.h"
#include "program/tray/desktop/tray_images.h"
#include "util/computer_name.h"

namespace vardbro {

namespace {

constexpr int kPictureSize = 64;

std::string PhysicalMemory() {
  // Total memory is the page count times the page size. Either sysconf call returns -1 on failure,
  // so a non-positive value gives "okänt" rather than a negative or zero size. Example: 4194304
  // pages of 4096 bytes give 16384 MB.
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return "okänt";
  // Both factors are widened to unsigned long long before the multiply, so the byte count cannot
  // overflow a 32-bit long.
  const unsigned long long megabytes =
      static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize) / (1024 * 1024);
  return std::to_string(megabytes) + " MB";
}

std::string UserName() {
  // getpwuid_r writes the entry's strings into this caller-owned buffer. If the buffer is too
  // small the call fails, and the code falls back to USER rather than growing it.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  // Without a password entry, the USER variable is used, and failing that the numeric effective
  // uid, as in "uid 1000".
  const char* user = std::getenv("USER");
  return user != nullptr ? user : "uid " + std::to_string(geteuid());
}

std::string WorkingDirectory() {
  std::error_code error;
  // The error_code overload does not throw; on failure the dialog shows the error's message
  // instead of a path.
  const std::filesystem::path directory = std::filesystem::current_path(error);
  return error ? "okänd (" + error.message() + ")" : directory.string();
}

}  // namespace

AboutFacts ReadAboutFacts(const std::string& programVersion) {
  AboutFacts facts;
  facts.programVersion = programVersion;
  facts.operatingSystem =
      (QSysInfo::prettyProductName() + " (" + QSysInfo::kernelType() + " " + QSysInfo::kernelVersion() + ")")
          .toStdString();
  facts.physicalMemory = PhysicalMemory();
  facts.workingDirectory = WorkingDirectory();
  facts.userName = UserName();
  facts.computerName = ComputerName();
  // An empty result from ComputerName is treated as an unknown name.
  if (facts.computerName.empty()) facts.computerName = "okänt";
  return facts;
}

QDialog* MakeAboutBox(const AboutFacts& facts, QWidget* parent) {
  auto* box = new QDialog(parent);
  box->setObjectName("AboutBox");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowTitle("Om Norvida koppling till Försäkringskassan - Vardbro");

  auto* picture = new QLabel(box);
  // The dialog's picture is the running-state tray image, drawn at kPictureSize on each side.
  picture->setPixmap(TrayImageIcon(TrayWindowModel::ServerRunning).pixmap(kPictureSize, kPictureSize));
  picture->setAlignment(Qt::AlignTop);

  auto* factsForm = new QFormLayout;
  // Each value label can be selected with the mouse so the facts can be copied. DisplayText turns
  // Windows line breaks into the ones Qt shows.
  const auto add = [&](const char* label, const std::string& value) {
    auto* text = new QLabel(DisplayText(value), box);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    factsForm->addRow(label, text);
  };
  add("Version:", facts.programVersion);
  add("Operativsystem:", facts.operatingSystem);
  add("Fysiskt minne:", facts.physicalMemory);
  add("Arbetskatalog:", facts.workingDirectory);
  add("Användare:", facts.userName);
  add("Dator:", facts.computerName);

  auto* row = new QHBoxLayout;
  row->addWidget(picture);
  row->addLayout(factsForm, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, box);
  QObject::connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
  auto* layout = new QVBoxLayout(box);
  layout->addLayout(row);
  layout->addWidget(buttons);
  return box;
}

}  // namespace vardbro
