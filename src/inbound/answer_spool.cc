/*
 * Sets answers aside as files in a folder that only the running account may use, and reads them
 * back. Each file holds a fixed first line, a header with the database key, organisation and
 * clinic, an empty line, then the answer text verbatim. Names are a zero-padded nanosecond time
 * plus the process id, so sorted names give arrival order. Every write and removal is followed by
 * a directory sync.
 */
#include "inbound/answer_spool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "util/atomic_file.h"
#include "util/own_files.h"
#include "util/program_folders.h"

namespace vardbro {

namespace {

// Parse requires the first line to equal this exactly, so any other file under the extension is
// reported as unreadable.
constexpr std::string_view kFirstLine = "Vardbro answer set aside 1";
constexpr std::string_view kExtension = ".answer";
// FK's answers are a few kilobytes; anything near this was not written by us.
constexpr off_t kLargestAnswerFile = 16 * 1024 * 1024;
constexpr mode_t kFolderMode = 0700;

// A header value on one line, whatever the database held.
std::string OneLine(std::string value) {
  // A line break in a value would end its header line early, and two in a row would end the header
  // altogether.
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
  // %020lld pads to twenty digits so that names compare as the numbers do: 123 ns with pid 42
  // gives "00000000000000000123_42.answer". The pid keeps apart two processes that write in the
  // same nanosecond.
  std::snprintf(name, sizeof name, "%020lld_%d", static_cast<long long>(nanoseconds), static_cast<int>(::getpid()));
  return std::string(name) + std::string(kExtension);
}

// The file is checked through the descriptor it is read from, so what was
// checked is what is read.
std::string ReadOwnFile(const std::filesystem::path& file) {
  // O_NOFOLLOW makes a symbolic link fail with ELOOP instead of being followed; O_NONBLOCK keeps
  // open from waiting on a FIFO placed under the name.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ELOOP) throw std::runtime_error("it is a symbolic link");
    throw std::runtime_error("cannot open it: " + std::generic_category().message(errno));
  }
  // Every failure after open goes through here, so the descriptor is closed before the throw.
  const auto closeAndFail = [fd](const std::string& reason) {
    ::close(fd);
    throw std::runtime_error(reason);
  };
  struct stat status {};
  if (::fstat(fd, &status) != 0) closeAndFail("cannot look at it: " + std::generic_category().message(errno));
  if (const auto refusal = WhyNotOurs(status)) closeAndFail(*refusal);
  if (status.st_size > kLargestAnswerFile) {
    closeAndFail("it is " + std::to_string(status.st_size) + " bytes, more than the " +
                 std::to_string(kLargestAnswerFile) + " an answer may have");
  }
  std::string content(static_cast<size_t>(status.st_size), '\0');
  size_t filled = 0;
  while (filled < content.size()) {
    const ssize_t got = ::read(fd, content.data() + filled, content.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) closeAndFail("cannot read it: " + std::generic_category().message(errno));
    if (got == 0) closeAndFail("it was shortened while being read");
    filled += static_cast<size_t>(got);
  }
  ::close(fd);
  return content;
}

// The header's "name value" lines up to the empty line, then the answer.
SetAsideAnswer Parse(const std::filesystem::path& file, const std::string& content, std::string& databaseKey) {
  // nextLine throws when no newline follows, so a file must contain the blank line that ends its
  // header.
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
    // The name runs up to the first space; a line with no space is taken whole as its name, with
    // an empty value.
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
  // Organisation and clinic may be absent and then stay empty; only a non-empty database line is
  // required.
  if (databaseKey.empty()) throw std::runtime_error("its header names no database");
  answer.delivery.text = content.substr(position);
  return answer;
}

}  // namespace

std::filesystem::path AnswerSpoolDirectory() { return CurrentProgramFolders().answersNotKept; }

// Bytes are mixed in one at a time, then printed as sixteen zero-padded lowercase hex digits; key
// has room for those and the terminator.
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
  MakeOwnFolder(directory, kFolderMode);
  const std::string content = std::string(kFirstLine) + "\ndatabase " + OneLine(databaseKey) + "\norganisation " +
                              OneLine(delivery.orgnr) + "\nclinic " + OneLine(delivery.clinicId) + "\n\n" +
                              delivery.text;
  int64_t nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Answers hold personal numbers: for this account only.
  std::filesystem::path file = directory / FileName(nanoseconds);
  while (!WriteFileIfMissing(file, content, 0600)) file = directory / FileName(++nanoseconds);
  // Synced after the file is in place, so its directory entry persists before the path is
  // returned.
  SyncDirectory(directory);
  return file;
}

std::vector<SetAsideAnswer> AnswersSetAside(const std::filesystem::path& directory, const std::string& databaseKey,
                                            std::vector<std::string>& unreadable) {
  std::vector<SetAsideAnswer> answers;
  for (SpooledAnswer& spooled : EveryAnswerSetAside(directory, unreadable)) {
    // Unreadable files are reported whatever database they belong to, since the key is known only
    // after parsing.
    if (spooled.databaseKey == databaseKey) answers.push_back(std::move(spooled.answer));
  }
  return answers;
}

std::vector<SpooledAnswer> EveryAnswerSetAside(const std::filesystem::path& directory,
                                               std::vector<std::string>& unreadable) {
  std::vector<SpooledAnswer> answers;
  std::error_code listing;
  // A missing folder gives an empty list without a report; symlink_status makes a symbolic link at
  // the path count as present.
  if (!std::filesystem::exists(std::filesystem::symlink_status(directory, listing))) return answers;
  try {
    RequireOwnFolder(directory, kFolderMode);
  } catch (const UnsafePath& refused) {
    unreadable.push_back(refused.what());
    return answers;
  }
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory, listing)) {
    // Whatever their type: what stands under an answer's name and is not one
    // is reported, not passed over in silence.
    if (entry.path().extension() == kExtension) files.push_back(entry.path());
  }
  if (listing) unreadable.push_back(directory.string() + ": cannot list it: " + listing.message());
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    // Each file has its own try, so one unreadable file does not keep the others from being read.
    try {
      SpooledAnswer spooled;
      spooled.answer = Parse(file, ReadOwnFile(file), spooled.databaseKey);
      answers.push_back(std::move(spooled));
    } catch (const std::exception& error) {
      unreadable.push_back(file.string() + ": " + error.what());
    }
  }
  return answers;
}

void RemoveSetAsideAnswer(const SetAsideAnswer& answer) {
  // remove does nothing when the file is already gone and throws on other failures; the sync makes
  // the deletion persist.
  std::filesystem::remove(answer.file);
  SyncDirectory(answer.file.parent_path());
}

}  // namespace vardbro
