/*
 * Decides whether a downloaded file may replace the running program by a fixed chain of checks.
 * The file must be readable and non-empty, must match the offered SHA-256 digest, and must carry a
 * detached signature that verifies under the configured key. Its ELF header must match the running
 * program's, and its embedded version stamp must be newer than the installed one. The first
 * failing check becomes the Refusal, and only the two stamp checks mark it notNewer, since those
 * would fail again for the same signed file.
 */
#include "program/update/downloaded_program.h"

#include <elf.h>
#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <fstream>

#include "program/service/program_version.h"
#include "program/update/version_order.h"
#include "util/file_contents.h"

namespace vardbro {

namespace {

// The parts of an ELF header that say which machines can run a file.
struct ExecutableKind {
  unsigned char elfClass = 0;
  unsigned char byteOrder = 0;
  uint16_t type = 0;
  uint16_t machine = 0;
};

std::optional<ExecutableKind> KindOf(std::string_view bytes) {
  // Both ELF classes are held to the 64-bit header's length; a shorter file, or one without the
  // ELF magic, has no kind.
  if (bytes.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) return std::nullopt;
  ExecutableKind kind;
  kind.elfClass = static_cast<unsigned char>(bytes[EI_CLASS]);
  kind.byteOrder = static_cast<unsigned char>(bytes[EI_DATA]);
  // e_type and e_machine lie at the same offsets in both classes, in the
  // file's byte order, which is compared as a whole below.
  std::memcpy(&kind.type, bytes.data() + offsetof(Elf64_Ehdr, e_type), sizeof kind.type);
  std::memcpy(&kind.machine, bytes.data() + offsetof(Elf64_Ehdr, e_machine), sizeof kind.machine);
  return kind;
}

std::optional<std::string> NotAnExecutableLike(std::string_view download, const std::filesystem::path& running) {
  std::ifstream in(running, std::ios::binary);
  std::array<char, sizeof(Elf64_Ehdr)> header{};
  in.read(header.data(), header.size());
  // gcount gives how many bytes were really read, so an unreadable or short running program yields
  // no kind and a refusal rather than a comparison against zeros.
  const auto ours = KindOf(std::string_view(header.data(), static_cast<size_t>(in.gcount())));
  if (!ours) return "the running program's kind cannot be read from " + running.string();
  // ET_DYN is accepted beside ET_EXEC because position-independent executables carry that type.
  const auto theirs = KindOf(download);
  if (!theirs || theirs->elfClass != ours->elfClass || theirs->byteOrder != ours->byteOrder ||
      theirs->machine != ours->machine || (theirs->type != ET_EXEC && theirs->type != ET_DYN)) {
    return std::string("the download is no executable program for this machine");
  }
  return std::nullopt;
}

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  std::string hex;
  constexpr char kDigits[] = "0123456789abcdef";
  // Each digest byte becomes two digits, high nibble first, so 0xA5 gives "a5"; SHA-256's 32 bytes
  // give 64 characters.
  for (unsigned int i = 0; i < length; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 0x0F];
  }
  return hex;
}

std::optional<Refusal> RefusalOf(const std::filesystem::path& download, const ProgramExpectations& expected) {
  const auto refused = [](std::string reason) { return Refusal{std::move(reason)}; };
  const auto bytes = ReadFileContents(download);
  if (!bytes) return refused("the download " + download.string() + " cannot be read");
  if (bytes->empty()) return refused("the download is empty");
  // An empty expected digest skips only this check; the signature checks below still apply.
  if (!expected.sha256.empty() && Sha256Hex(*bytes) != expected.sha256) {
    return refused("the download's SHA-256 differs from the one the version file gives");
  }
  if (expected.key == nullptr) return refused("no signing key is set");
  if (expected.signature.empty()) return refused("the server offers no signature of the download");
  if (!expected.key->Verifies(*bytes, expected.signature)) {
    return refused("the download's signature does not verify with " + expected.key->File().string());
  }
  if (auto refusal = NotAnExecutableLike(*bytes, expected.runningProgram)) return refused(std::move(*refusal));
  const auto version = ProductVersionIn(*bytes);
  if (!version) return refused("the download carries no Vardbro version stamp");
  const auto order = CompareVersions(*version, expected.installedVersion);
  if (!order) {
    return Refusal{"the download's version " + *version + " cannot be compared with the installed " +
                       expected.installedVersion + " (each part must be a number)",
                   true};
  }
  // CompareVersions orders the stamps part by part. With 4.26.0 installed, a download stamped
  // 5.1.0 gives a positive order and passes, while an equal or older stamp is refused.
  if (*order <= 0) {
    return Refusal{
        "the download is version " + *version + ", not newer than the installed " + expected.installedVersion, true};
  }
  return std::nullopt;
}

}  // namespace vardbro
