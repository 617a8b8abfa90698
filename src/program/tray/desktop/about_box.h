#pragma once

#include <QDialog>
#include <string>

namespace vardbro {

// What the about box tells about the program and the computer it runs on.
struct AboutFacts {
  std::string programVersion;
  std::string operatingSystem;
  std::string physicalMemory;
  std::string workingDirectory;
  std::string userName;
  std::string computerName;
};

AboutFacts ReadAboutFacts(const std::string& programVersion);

// The dialog "Om Norvida koppling till Försäkringskassan - Vardbro", made
// hidden; it deletes itself when closed.
QDialog* MakeAboutBox(const AboutFacts& facts, QWidget* parent);

}  // namespace vardbro
