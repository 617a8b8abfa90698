/*
 * Keeps the settings registry in one file, shared by threads and processes: a Model caches the
 * parsed data and the file's style, and a FileStamp records which version of the file that cache
 * came from. Reads call RefreshIfChanged, which compares a fresh stamp with the stored one and
 * reloads when they differ. Every write goes through Modify: it takes the in-process shared_mutex,
 * then an exclusive flock on a companion ".lock" file, reloads if the file changed, applies the
 * change to a copy of the model, writes a staged file that must read back exactly, and only then
 * installs the copy and the new stamp. A file that exists but cannot be parsed is copied aside
 * before anything can replace it; when even that copy fails, all writes are refused.
 */
#include "host/registry/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <stdexcept>
#include <system_error>

#include "host/registry/registry_file_format.h"
#include "util/atomic_file.h"
#include "util/clock.h"
#include "util/encoding.h"
#include "util/text.h"

namespace vardbro {

// The style is kept with the data so that each rewrite uses the same encoding and line ends as the
// file that was loaded.
class RegistryStore::Model {
 public:
  RegistryData data;
  RegistryFileStyle style;
};

// What identifies one version of the file: a rewrite by rename gives a new
// inode, an edit in place a new time or size.
struct RegistryStore::FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};

  // When stat fails, the stamp keeps exists=false and all fields zero, so two stamps of a file
  // that is still missing compare equal and cause no reload.
  static FileStamp Of(const std::filesystem::path& file) {
    FileStamp stamp;
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return stamp;
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modified = info.st_mtim;
    return stamp;
  }

  // Nanoseconds are compared as well, because an edit in place that keeps the size and falls
  // within the same second differs only there.
  bool operator==(const FileStamp& other) const {
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};

namespace {

// The settings and any copy of them may hold passwords (connection strings).
constexpr mode_t kSettingsFileMode = 0600;
// The lock file holds nothing; every account that writes the settings opens it.
constexpr mode_t kLockFileMode = 0660;

// Reads errno as it is at the throw, so it must be called straight after the failing call, before
// anything else can change errno.
[[noreturn]] void ThrowErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

// A negative descriptor means "none": a failed open can be wrapped at once and checked through
// Get(), and the destructor then closes nothing.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// Serialises writers of all processes: the file itself is replaced by every
// write, so the advisory lock lives on a companion file that stays.
class WriterLock {
 public:
  // O_CREAT lets the first writer create the lock file. flock blocks until the lock is exclusive
  // and is retried when a signal interrupts it. The lock is released when fd_ closes at
  // destruction, so it lasts as long as this object.
  explicit WriterLock(const std::filesystem::path& file)
      : fd_(::open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kLockFileMode)) {
    if (fd_.Get() < 0) ThrowErrno("cannot open " + file.string() + ".lock");
    while (::flock(fd_.Get(), LOCK_EX) != 0) {
      if (errno != EINTR) ThrowErrno("cannot lock " + file.string() + ".lock");
    }
  }

 private:
  FileDescriptor fd_;
};

// Reads in 64 KiB chunks until read returns 0, retrying on EINTR. Failures throw
// std::system_error, not RegistryFormatError, so LoadLocked treats them as an unreadable file
// rather than an unparseable one.
std::string ReadWholeFile(const std::filesystem::path& file) {
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) ThrowErrno("cannot open " + file.string());
  std::string contents;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowErrno("cannot read " + file.string());
    if (got == 0) return contents;
    contents.append(buffer, static_cast<size_t>(got));
  }
}

// The new file is parsed from disk before it replaces the old one and must
// hold exactly `meant`; otherwise the old file stays.
void ReadBackBeforeReplacing(const std::filesystem::path& staged, const RegistryData& meant) {
  // The keys are compared with ==. A parse failure and a mismatch both become a
  // RegistryFormatError thrown from the check, so the staged file does not replace the old one.
  try {
    if (ParseRegistryFile(ReadWholeFile(staged)).data.Keys() == meant.Keys()) return;
  } catch (const RegistryFormatError& error) {
    throw RegistryFormatError(std::string("the new settings file would not load (") + error.what() +
                              "); the old one was kept");
  }
  throw RegistryFormatError("the new settings file would not read back as written; the old one was kept");
}

// The owner of the file being replaced carries over.
void WriteRegistryFile(const std::filesystem::path& file, const RegistryData& data, const RegistryFileStyle& style) {
  // Serialising first means that a name no line can hold throws before any file is created or
  // touched.
  const std::string contents = SerializeRegistryFile(data, style);
  std::optional<FileOwner> owner;
  // When the file does not exist yet, no owner is passed (nullopt), and the new file keeps the
  // owner that creating it gives.
  if (struct stat original{}; ::stat(file.c_str(), &original) == 0) owner = FileOwner{original.st_uid, original.st_gid};
  WriteFileReplacingChecked(file, contents, kSettingsFileMode, owner,
                            [&](const std::filesystem::path& staged) { ReadBackBeforeReplacing(staged, data); });
}

// A string value keeps its text only when the text is UTF-8 without a zero
// character: a zero ends the text for every reader, and other bytes would be
// stored as something else.
void CheckStorableText(std::string_view key, std::string_view name, std::string_view text) {
  // The zero check comes first, so a text that has both faults is reported as holding a zero
  // character.
  if (text.find('\0') != std::string_view::npos) {
    throw std::invalid_argument("the value " + std::string(name) + " of " + std::string(key) +
                                " was not written: a text value cannot hold a zero character");
  }
  if (!IsValidUtf8(text)) {
    throw std::invalid_argument("the value " + std::string(name) + " of " + std::string(key) +
                                " was not written: its text is no valid UTF-8");
  }
}

// The colons are removed so that the stamp can appear in a file name; for example, a clock time of
// 14:05:09 becomes 140509.
std::string Timestamp() {
  const LocalDateTime now = Clock::System().LocalNow();
  return FormatCompactDate(now) + "-" + ReplaceAll(FormatClockTime(now), ":", "");
}

// Keeps the bytes of a file that cannot be parsed before anything replaces it.
std::filesystem::path KeepCopy(const std::filesystem::path& file, std::string_view contents) {
  // Tries base, then base-1, base-2 and so on until WriteFileIfMissing creates a new file, so two
  // failed loads in the same second do not overwrite each other's copy. If it throws, the
  // exception reaches LoadLocked, which then refuses writes.
  const std::string base = file.string() + ".unreadable-" + Timestamp();
  for (int attempt = 0;; ++attempt) {
    const std::filesystem::path copy = attempt == 0 ? base : base + "-" + std::to_string(attempt);
    if (WriteFileIfMissing(copy, contents, kSettingsFileMode)) return copy;
  }
}

}  // namespace

// The lock is taken even though no other thread can see the object yet, because LoadLocked expects
// the mutex to be held. The model and stamp are allocated first because LoadLocked writes through
// stamp_.
RegistryStore::RegistryStore(std::filesystem::path file)
    : file_(std::move(file)), model_(std::make_unique<Model>()), stamp_(std::make_unique<FileStamp>()) {
  std::unique_lock lock(mutex_);
  LoadLocked();
}

RegistryStore::~RegistryStore() = default;

// Precondition: mutex_ is held exclusively. The stamp is taken before the file is read, so a
// change that lands between the two gives a stamp that differs on the next check, and the file is
// loaded again. The model is reset first, so any failure leaves an empty registry rather than the
// previous one.
void RegistryStore::LoadLocked() const {
  *stamp_ = FileStamp::Of(file_);
  model_ = std::make_unique<Model>();
  writesRefused_ = false;
  if (!stamp_->exists) return;

  std::string contents;
  try {
    contents = ReadWholeFile(file_);
    ParsedRegistryFile parsed = ParseRegistryFile(contents);
    model_->data = std::move(parsed.data);
    model_->style = parsed.style;
    return;
  } catch (const RegistryFormatError& error) {
    std::string problem = "The registry file " + file_.string() + " cannot be parsed (" + error.what() + ")";
    try {
      problem += "; a copy of it was kept as " + KeepCopy(file_, contents).string() + ", and the settings start empty.";
    } catch (const std::exception& copyError) {
      problem +=
          " and no copy of it could be kept (" + std::string(copyError.what()) + "); no setting will be written to it.";
      writesRefused_ = true;
    }
    loadProblem_ = problem;
  } catch (const std::exception& error) {
    loadProblem_ = "The registry file " + file_.string() + " cannot be read (" + error.what() +
                   "); no setting will be written to it.";
    writesRefused_ = true;
  }
  // Both failure paths reach this line, while a successful load returns early above, so each
  // failed load is reported once.
  std::cerr << "vardbro: " << *loadProblem_ << std::endl;
}

// stat runs outside the lock. After the shared-lock check, the stamp is taken again under the
// exclusive lock because another thread may have reloaded in between; without that second check,
// the file would be parsed twice.
void RegistryStore::RefreshIfChanged() const {
  const FileStamp current = FileStamp::Of(file_);
  {
    std::shared_lock lock(mutex_);
    if (current == *stamp_) return;
  }
  std::unique_lock lock(mutex_);
  if (FileStamp::Of(file_) == *stamp_) return;
  LoadLocked();
}

// The mutex is taken before the flock, so threads queue in process and only one of them at a time
// competes with other processes. Reloading under both locks lets change see the latest file, which
// is what makes Update atomic. Working on a copy leaves the model untouched when change throws or
// the write fails. The stamp is taken after the write, so the store's own write does not trigger a
// reload.
bool RegistryStore::Modify(const std::function<bool(Model&)>& change) {
  std::unique_lock lock(mutex_);
  try {
    // A bare file name has an empty parent, so "." is used. A failure here, such as a regular file
    // where a directory should be, throws and is caught below, returning false.
    std::filesystem::create_directories(file_.parent_path().empty() ? "." : file_.parent_path());
    WriterLock writers(file_);
    if (!(FileStamp::Of(file_) == *stamp_)) LoadLocked();
    if (writesRefused_) {
      lastError_ = *loadProblem_;
      return false;
    }
    Model updated = *model_;
    if (!change(updated)) return true;
    WriteRegistryFile(file_, updated.data, updated.style);
    *model_ = std::move(updated);
    *stamp_ = FileStamp::Of(file_);
    return true;
  } catch (const std::exception& error) {
    lastError_ = error.what();
    return false;
  }
}

// Any value type is decoded as text; only missing keys and values give nullopt.
std::optional<std::string> RegistryStore::ReadText(std::string_view key, std::string_view name) const {
  RefreshIfChanged();
  std::shared_lock lock(mutex_);
  const RegistryKey* found = model_->data.FindKey(key);
  const RegistryValue* value = found ? found->FindValue(name) : nullptr;
  if (!value) return std::nullopt;
  return DecodeRegistryString(value->data);
}

std::optional<uint32_t> RegistryStore::ReadDWord(std::string_view key, std::string_view name) const {
  RefreshIfChanged();
  std::shared_lock lock(mutex_);
  const RegistryKey* found = model_->data.FindKey(key);
  const RegistryValue* value = found ? found->FindValue(name) : nullptr;
  // A value of another type, or a DWORD whose data is not exactly 4 bytes, gives nullopt rather
  // than a misread number.
  if (!value || value->type != RegDword || value->data.size() != 4) return std::nullopt;
  return DWordOf(value->data);
}

bool RegistryStore::KeyExists(std::string_view key) const {
  RefreshIfChanged();
  std::shared_lock lock(mutex_);
  return model_->data.FindKey(key) != nullptr;
}

std::vector<std::string> RegistryStore::SubkeyNames(std::string_view key) const {
  RefreshIfChanged();
  std::shared_lock lock(mutex_);
  // The trailing backslash keeps a sibling such as "...\Portal" from counting as a child of
  // "...\Port".
  const std::string prefix = std::string(key) + "\\";
  std::vector<std::string> names;
  for (const RegistryKey& candidate : model_->data.Keys()) {
    // Every key below, also one whose parent has no section of its own.
    if (candidate.path.size() <= prefix.size() || !IEquals(candidate.path.substr(0, prefix.size()), prefix)) continue;
    const std::string_view rest = std::string_view(candidate.path).substr(prefix.size());
    // Only the first path component below the prefix is kept; for example, with key "A", the keys
    // "A\B\C" and "a\b" both give "B". The first spelling seen is kept and later case variants are
    // dropped.
    const std::string name(rest.substr(0, rest.find('\\')));
    if (std::ranges::none_of(names, [&](const std::string& known) { return IEquals(known, name); })) {
      names.push_back(name);
    }
  }
  return names;
}

// CheckStorableText throws inside the change, and Modify catches it and returns false, so a
// refused text never reaches the file.
bool RegistryStore::WriteString(std::string_view key, std::string_view name, std::string_view text) {
  return Modify([&](Model& model) {
    CheckStorableText(key, name, text);
    model.data.SetValue(key, RegistryValue{std::string(name), RegSz, EncodeRegistryString(text)});
    return true;
  });
}

bool RegistryStore::WriteDWord(std::string_view key, std::string_view name, uint32_t value) {
  return Modify([&](Model& model) {
    model.data.SetValue(key, RegistryValue{std::string(name), RegDword, DWordData(value)});
    return true;
  });
}

bool RegistryStore::DeleteKey(std::string_view key) {
  return Modify([&](Model& model) {
    model.data.DeleteKey(key);
    return true;
  });
}

bool RegistryStore::Update(const std::function<bool(RegistryData&)>& change) {
  return Modify([&](Model& model) { return change(model.data); });
}

// lastError_ is never cleared by a write that succeeds, so it is meaningful only right after a
// call returned false.
std::string RegistryStore::LastError() const {
  std::shared_lock lock(mutex_);
  return lastError_;
}

std::optional<std::string> RegistryStore::LoadProblem() const {
  std::shared_lock lock(mutex_);
  return loadProblem_;
}

}  // namespace vardbro
