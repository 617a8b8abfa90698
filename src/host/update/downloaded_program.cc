/*
 * Decides whether a downloaded file may replace the running program. RefusalOf reads the file and
 * runs its checks in a fixed order: the file must not be empty; its SHA-256 must match when a
 * digest is given; its signature must verify when a key file is set; its ELF header must match the
 * running program's; and its version stamp must be newer. The first check that fails returns its
 * reason as text, and nullopt means all passed. OpenSSL handles and the key file are held in
 * unique_ptrs with deleters, so every early return frees them.
 */
#include "host/update/downloaded_program.h"

#include <elf.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <array>
#include <cstring>
#include <fstream>
#include <memory>

#include "host/service/program_version.h"
#include "util/file_contents.h"

namespace vardbro {

namespace {

// These deleters let unique_ptr free OpenSSL objects with their own free functions.
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// The parts of an ELF header that say which machines can run a file.
struct ExecutableKind {
  unsigned char elfClass = 0;
  unsigned char byteOrder = 0;
  uint16_t type = 0;
  uint16_t machine = 0;
};

// A file needs at least sizeof(Elf64_Ehdr) bytes (64) and the ELF magic, whatever its class;
// otherwise the result is nullopt.
std::optional<ExecutableKind> KindOf(std::string_view bytes) {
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

// Reads at most one header from the running program. gcount gives the bytes actually read, so an
// unreadable or short file yields too few bytes and the refusal names the path.
std::optional<std::string> NotAnExecutableLike(std::string_view download, const std::filesystem::path& running) {
  std::ifstream in(running, std::ios::binary);
  std::array<char, sizeof(Elf64_Ehdr)> header{};
  in.read(header.data(), header.size());
  const auto ours = KindOf(std::string_view(header.data(), static_cast<size_t>(in.gcount())));
  if (!ours) return "the running program's kind cannot be read from " + running.string();
  const auto theirs = KindOf(download);
  // Class, byte order and machine must equal the running program's. The type must be ET_EXEC or
  // ET_DYN (position-independent executables are ET_DYN), so relocatable objects and core files
  // are refused.
  if (!theirs || theirs->elfClass != ours->elfClass || theirs->byteOrder != ours->byteOrder ||
      theirs->machine != ours->machine || (theirs->type != ET_EXEC && theirs->type != ET_DYN)) {
    return std::string("the download is no executable program for this machine");
  }
  return std::nullopt;
}

// Ed25519 and Ed448 sign the message itself; every other key a SHA-256 of it
// (as "openssl dgst -sha256 -sign" makes it).
bool SignatureVerifies(std::string_view bytes, const std::string& signature, EVP_PKEY* key) {
  const int type = EVP_PKEY_get_base_id(key);
  const EVP_MD* digest = type == EVP_PKEY_ED25519 || type == EVP_PKEY_ED448 ? nullptr : EVP_sha256();
  std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
  // EVP_DigestVerify is a one-shot call, which Ed25519 keys need. A failed context allocation,
  // init or verification all count as not verifying.
  return context && EVP_DigestVerifyInit(context.get(), nullptr, digest, nullptr, key) == 1 &&
         EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
}

std::optional<std::string> SignatureRefusal(std::string_view bytes, const ProgramExpectations& expected) {
  // When fopen fails, the unique_ptr holds null, no key is read and fclose is not called.
  std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(expected.signingKeyFile.c_str(), "rb"), &std::fclose);
  std::unique_ptr<EVP_PKEY, KeyFree> key(file ? PEM_read_PUBKEY(file.get(), nullptr, nullptr, nullptr) : nullptr);
  // The key is read before the signature is looked at, so an unreadable key file is reported even
  // when the server sent no signature.
  if (!key) return "the signing key " + expected.signingKeyFile.string() + " cannot be read";
  if (expected.signature.empty()) return std::string("the server offers no signature of the download");
  if (!SignatureVerifies(bytes, expected.signature, key.get())) {
    return "the download's signature does not verify with " + expected.signingKeyFile.string();
  }
  return std::nullopt;
}

}  // namespace

// EVP_Digest sets length to 32 for SHA-256, giving 64 characters. Each byte is written as its high
// nibble then its low nibble, so 0xA5 becomes "a5".
std::string Sha256Hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  std::string hex;
  constexpr char kDigits[] = "0123456789abcdef";
  for (unsigned int i = 0; i < length; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 0x0F];
  }
  return hex;
}

std::optional<std::string> RefusalOf(const std::filesystem::path& download, const ProgramExpectations& expected) {
  const auto bytes = ReadFileContents(download);
  // ReadFileContents gives nullopt for a file that cannot be read.
  if (!bytes) return "the download " + download.string() + " cannot be read";
  if (bytes->empty()) return std::string("the download is empty");
  // An empty expected digest skips this check. The comparison is exact, so the given digest must
  // be lower-case like Sha256Hex's output.
  if (!expected.sha256.empty() && Sha256Hex(*bytes) != expected.sha256) {
    return std::string("the download's SHA-256 differs from the one the version file gives");
  }
  if (!expected.signingKeyFile.empty()) {
    if (auto refusal = SignatureRefusal(*bytes, expected)) return refusal;
  }
  // The ELF check comes before the search for a version stamp.
  if (auto refusal = NotAnExecutableLike(*bytes, expected.runningProgram)) return refusal;
  const auto version = ProductVersionIn(*bytes);
  if (!version) return std::string("the download carries no Vardbro version stamp");
  // Equal counts as not newer, so a version file that claims more than the stamp holds still
  // leaves the program in place.
  if (VersionNumberOf(*version) <= expected.currentNumber) {
    return "the download is version " + *version + ", not newer than the running program's " +
           std::to_string(expected.currentNumber);
  }
  return std::nullopt;
}

}  // namespace vardbro
