#include "inbound/answer_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "util/atomic_file.h"
#include "util/temp_directory.h"

namespace vardbro {

namespace {

constexpr std::string_view kFirstLine = "Vardbro answer set aside 1";
constexpr std::string_view kExtension = ".answer";

// A header value on one line, whatever the database held.
std::string OneLine(std::string value) {
  std::replace(value.begin(), value.end(), '\n', ' ');
  std::replace(value.begin(), value.end(), '\r', ' ');
  return value;
}

// The rename into the directory survives a power cut only once the
// directory itself is synced.
void SyncDirectory(const std::filesystem::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + directory.string());
  const int synced = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (synced != 0) throw std::system_error(error, std::generic_category(), "cannot sync " + directory.string());
}

// Names sort in the order the answers came.
std::string FileName(int64_t nanoseconds) {
  char name[64];
  std::snprintf(name, sizeof name, "%020lld_%d", static_cast<long long>(nanoseconds), static_cast<int>(::getpid()));
  return std::string(name) + std::string(kExtension);
}

std::string ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open it");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The header's "name value" lines up to the empty line, then the answer.
SetAsideAnswer Parse(const std::filesystem::path& file, const std::string& content, std::string& databaseKey) {
  SetAsideAnswer answer{.file = file, .delivery = {}};
  size_t position = 0;
  const auto nextLine = [&]() -> std::string {
    const size_t end = content.find('\n', position);
    if (end == std::string::npos) throw std::runtime_error("it ends inside its header");
    std::string line = content.substr(position, end - position);
    position = end + 1;
    return line;
  };
  if (nextLine() != kFirstLine) throw std::runtime_error("it does not begin with \"" + std::string(kFirstLine) + "\"");
  for (std::string line = nextLine(); !line.empty(); line = nextLine()) {
    const size_t space = line.find(' ');
    const std::string name = line.substr(0, space);
    const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (name == "database") {
      databaseKey = value;
    } else if (name == "organisation") {
      answer.delivery.orgnr = value;
    } else if (name == "clinic") {
      answer.delivery.clinicId = value;
    } else {
      throw std::runtime_error("its header has an unknown line \"" + line + "\"");
    }
  }
  if (databaseKey.empty()) throw std::runtime_error("its header names no database");
  answer.delivery.text = content.substr(position);
  return answer;
}

}  // namespace

std::filesystem::path AnswerSpoolDirectory() { return TemporaryDirectory() / "NV_Vardbro_AnswersNotKept"; }

std::string DatabaseKey(const std::string& odbcConnectionString) {
  // FNV-1a: the same key in every build and on every machine.
  uint64_t hash = 14695981039346656037ULL;
  for (const unsigned char c : odbcConnectionString) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  char key[17];
  std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash));
  return key;
}

std::filesystem::path SetAnswerAside(const std::filesystem::path& directory, const std::string& databaseKey,
                                     const AnswerDelivery& delivery) {
  std::filesystem::create_directories(directory);
  std::filesystem::permissions(directory, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  const std::string content = std::string(kFirstLine) + "\ndatabase " + OneLine(databaseKey) + "\norganisation " +
                              OneLine(delivery.orgnr) + "\nclinic " + OneLine(delivery.clinicId) + "\n\n" +
                              delivery.text;
  int64_t nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  // Answers hold personal numbers: for this account only.
  std::filesystem::path file = directory / FileName(nanoseconds);
  while (!WriteFileIfMissing(file, content, 0600)) file = directory / FileName(++nanoseconds);
  SyncDirectory(directory);
  return file;
}

std::vector<SetAsideAnswer> AnswersSetAside(const std::filesystem::path& directory, const std::string& databaseKey,
                                            std::vector<std::string>& unreadable) {
  std::vector<SetAsideAnswer> answers;
  std::error_code missing;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory, missing)) {
    if (entry.is_regular_file() && entry.path().extension() == kExtension) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    try {
      std::string key;
      SetAsideAnswer answer = Parse(file, ReadWhole(file), key);
      if (key == databaseKey) answers.push_back(std::move(answer));
    } catch (const std::exception& error) {
      unreadable.push_back(file.string() + ": " + error.what());
    }
  }
  return answers;
}

void RemoveSetAsideAnswer(const SetAsideAnswer& answer) {
  std::filesystem::remove(answer.file);
  SyncDirectory(answer.file.parent_path());
}

}  // namespace vardbro
