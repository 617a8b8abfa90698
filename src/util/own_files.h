#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

// The program's folders and the files in them hold personal numbers, SOAP
// messages and what is run as the service. Whoever else can write there could
// plant a symbolic link or a file of their own and have us write through it or
// apply it, so each folder is checked before use and each file as it is opened.
namespace vardbro {

// A folder or file that is not safe to use; the message names it and says why.
class UnsafePath : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Why a file opened by us must not be used: not a regular file, owned by
// another user, writable by group or others, or reachable under another name
// (a hard link); nullopt when it is fine.
std::optional<std::string> WhyNotOurs(const struct stat& status);

// Refuses (UnsafePath) a folder that someone other than us or root could
// change: the folder and every folder above it must belong to us or root,
// and one that others may write to must have the sticky bit (as /tmp has),
// which keeps them from renaming or removing what we put there.
void RequireTrustedFolder(const std::filesystem::path& folder);

// Refuses (UnsafePath) a folder that is a symbolic link, no folder or
// someone else's, and strips every permission beyond `mode` from it when it
// has more (an older version made its folders 0755).
void RequireOwnFolder(const std::filesystem::path& folder, mode_t mode);

// Our own folder below a trusted one: made with `mode` when missing (its
// parents too), then held to RequireOwnFolder. Returns the folder.
std::filesystem::path MakeOwnFolder(const std::filesystem::path& folder, mode_t mode);

}  // namespace vardbro
