#include "util/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace vardbro {

namespace {

[[noreturn]] void ThrowErrno(int error, const std::string& what, const std::filesystem::path& file) {
  throw std::system_error(error, std::generic_category(), what + " " + file.string());
}

// A fully written and synced file under a hidden temporary name beside the
// target; removed again unless it was moved to the target.
class StagedFile {
 public:
  StagedFile(const std::filesystem::path& target, std::string_view contents, mode_t mode,
             std::optional<FileOwner> owner = std::nullopt)
      : target_(target) {
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) ThrowErrno(errno, "cannot create a temporary file for", target);
    if (owner && fchown(fd, owner->user, owner->group) != 0) {
      // Only root may give a file away; then it stays ours, still an account
      // that may write it.
    }
    int error = Fill(fd, contents, mode);
    if (close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
      unlink(pattern.c_str());
      ThrowErrno(error, "cannot write", target);
    }
    path_ = pattern;
  }
  ~StagedFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  void MoveOverTarget() {
    if (rename(path_.c_str(), target_.c_str()) != 0) ThrowErrno(errno, "cannot write", target_);
    path_.clear();
  }

  // Fails with EEXIST, leaving the existing file alone, when the target exists.
  bool LinkAsTarget() {
    if (link(path_.c_str(), target_.c_str()) == 0) return true;
    if (errno == EEXIST) return false;
    ThrowErrno(errno, "cannot write", target_);
  }

 private:
  // 0 or the errno of the first failing step.
  static int Fill(int fd, std::string_view contents, mode_t mode) {
    while (!contents.empty()) {
      const ssize_t written = write(fd, contents.data(), contents.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      contents.remove_prefix(static_cast<size_t>(written));
    }
    if (fchmod(fd, mode) != 0 || fsync(fd) != 0) return errno;
    return 0;
  }

  std::filesystem::path target_;
  std::filesystem::path path_;
};

}  // namespace

void WriteFileReplacing(const std::filesystem::path& file, std::string_view contents, mode_t mode,
                        std::optional<FileOwner> owner) {
  StagedFile(file, contents, mode, owner).MoveOverTarget();
}

void WriteFileReplacingChecked(const std::filesystem::path& file, std::string_view contents, mode_t mode,
                               std::optional<FileOwner> owner,
                               const std::function<void(const std::filesystem::path& staged)>& check) {
  StagedFile staged(file, contents, mode, owner);
  check(staged.Path());
  staged.MoveOverTarget();
}

bool WriteFileIfMissing(const std::filesystem::path& file, std::string_view contents, mode_t mode) {
  struct stat existing {};
  if (lstat(file.c_str(), &existing) == 0) return false;
  if (errno != ENOENT) ThrowErrno(errno, "cannot look at", file);
  return StagedFile(file, contents, mode).LinkAsTarget();
}

}  // namespace vardbro
