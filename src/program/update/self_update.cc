/*
 * Runs the program's self-update check and install. UpdateProgram2 is the entry point and holds a
 * mutex for the whole check. It first applies an hourly due rule, then finds a reachable update
 * host through ConnectToInternet and TryUpdateHost; once a host passes, later calls skip that
 * search. DownloadNewWay then fetches the version file, the program and its signature, lets
 * RefusalOf judge them and lets SwapInNewProgram put them in place. Every path ends in a Finding
 * sent to the metrics, and the last check time, the chosen host, the notices already given and the
 * versions found not newer are kept across calls.
 */
#include "program/update/self_update.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "host/registry/settings.h"
#include "program/service/program_version.h"
#include "program/service/systemd_unit.h"
#include "program/update/client_tag.h"
#include "program/update/downloaded_program.h"
#include "program/update/program_swap.h"
#include "program/update/signing_key.h"
#include "program/update/version_file.h"
#include "util/file_contents.h"
#include "util/scope_exit.h"
#include "util/text.h"

namespace vardbro {

namespace {

// The update server's /connect reply contains this text; finding it tells the update server apart
// from any other host that happens to answer.
constexpr std::string_view kReachable = "Authentication is required!";
// Far above any build of the program; a server that sends more is wrong.
constexpr uint64_t kDownloadLimit = uint64_t{1} << 30;
// Far above any signature; a longer answer is not read, and so no signature.
constexpr uintmax_t kSignatureLimit = 64 * 1024;

// Packs year, month and day into one integer of the form YYYYMMDD, so a plain integer comparison
// orders dates.
int DateNumber(const LocalDateTime& t) { return (t.year * 100 + t.month) * 100 + t.day; }

std::string ReadWholeFile(const std::filesystem::path& file) {
  std::optional<std::string> contents = ReadFileContents(file);
  if (!contents) throw std::runtime_error("cannot read " + file.string());
  return std::move(*contents);
}

// A file written as the body arrives: created anew, readable by its owner
// alone until it has been checked, synced before it counts as downloaded.
class DownloadTarget {
 public:
  // Any earlier file of that name is removed first, so O_CREAT makes a new file with mode 0600
  // instead of keeping an older file's permissions or owner.
  explicit DownloadTarget(const std::filesystem::path& file) : file_(file) {
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);
    descriptor_ = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor_ < 0) throw std::system_error(errno, std::generic_category(), "cannot create " + file_.string());
  }
  ~DownloadTarget() {
    if (descriptor_ >= 0) close(descriptor_);
    if (!kept_) {
      std::error_code ignored;
      std::filesystem::remove(file_, ignored);
    }
  }
  DownloadTarget(const DownloadTarget&) = delete;
  DownloadTarget& operator=(const DownloadTarget&) = delete;

  bool Write(std::string_view piece, std::string& refusal) {
    // The limit is checked on the running total before anything is written, so a body past 1 GiB
    // is cut off and the refusal text is set for the caller.
    written_ += piece.size();
    if (written_ > kDownloadLimit) {
      refusal = "the answer is longer than " + std::to_string(kDownloadLimit) + " bytes";
      return false;
    }
    while (!piece.empty()) {
      const ssize_t done = write(descriptor_, piece.data(), piece.size());
      // A write interrupted by a signal is retried, and a short write loops on the rest of the
      // piece.
      if (done < 0 && errno == EINTR) continue;
      if (done < 0) {
        refusal = "cannot write " + file_.string() + ": " + std::strerror(errno);
        return false;
      }
      piece.remove_prefix(static_cast<size_t>(done));
    }
    return true;
  }

  // A download that fails leaves nothing behind; a kept one is on the disk.
  void Keep() {
    if (fsync(descriptor_) != 0 || close(descriptor_) != 0) {
      // The descriptor is cleared before throwing so the destructor does not close it a second
      // time, and kept_ stays false so the file is still deleted.
      descriptor_ = -1;
      throw std::system_error(errno, std::generic_category(), "cannot write " + file_.string());
    }
    descriptor_ = -1;
    kept_ = true;
  }

 private:
  std::filesystem::path file_;
  int descriptor_ = -1;
  uint64_t written_ = 0;
  bool kept_ = false;
};

std::string UpdatePath(const std::string& program, std::string_view kind, const std::string& tag) {
  // Example: program "Vardbro", kind "GENERELLVERSION" and tag T give
  // "/$Vardbro$GENERELLVERSION$T$".
  return "/$" + program + "$" + std::string(kind) + "$" + tag + "$";
}

}  // namespace

SelfUpdate::SelfUpdate(EventReporting& reporting, Clock& clock, Program program)
    : reporting_(reporting), clock_(clock), program_(std::move(program)) {}

void SelfUpdate::Report(const std::string& text, std::string_view file) { reporting_.LogError(text, file, 0); }

bool SelfUpdate::IsDue(bool forcecheck, const LocalDateTime& now) const {
  if (forcecheck || !lastUpdated_) return true;
  const LocalDateTime& last = *lastUpdated_;
  // A check is due after a force, before any check has been made, when the hour has passed at the
  // same or a later minute, or on a later date. After a check at 10:30, 11:30 is due but 11:29 is
  // not, and 12:10 waits until 12:30.
  return (now.hour > last.hour && now.minute >= last.minute) || DateNumber(last) < DateNumber(now);
}

bool SelfUpdate::UpdateProgram2(bool forcecheck) {
  std::lock_guard lock(mutex_);
  Finding finding;
  try {
    const LocalDateTime now = clock_.LocalNow();
    if (!IsDue(forcecheck, now)) return false;
    // Also after an error, so that a failing check is repeated when due
    // and not at every tick.
    lastUpdated_ = now;
    const UpdateSettings settings = ReadUpdateSettings();
    const UpdateClient client(settings);
    std::optional<Finding> notConnected = ConnectToInternet(client, settings);
    // A connection failure ends the check with its own finding; otherwise the download step
    // decides the outcome.
    finding = notConnected ? std::move(*notConnected) : DownloadNewWay(client, settings, forcecheck);
  } catch (const std::exception& error) {
    Report(std::string("Error in UpdateProgram: ") + error.what(), "Download new version.");
    finding = {outcome::kError, error.what()};
  }
  reporting_.Metrics().UpdateChecked(finding.outcome, finding.detail);
  // Only kInstalled returns true, and every finding, errors included, reaches the metrics first.
  return finding.outcome == outcome::kInstalled;
}

std::optional<SelfUpdate::Finding> SelfUpdate::ConnectToInternet(const UpdateClient& client,
                                                                 const UpdateSettings& settings) {
  // Once a host has passed, later checks skip this search and keep using currentUpdateHost_.
  if (connectedToInternet_) return std::nullopt;
  try {
    if (currentUpdateHost_.empty()) currentUpdateHost_ = settings.defaultHost;
    // The registry's HTTPSERVER value comes first, with currentUpdateHost_ passed as the value to
    // fall back on.
    const std::string remembered(
        Trim(RegReadString(RegistryRoot::LocalMachine, kProductKey, "HTTPSERVER", currentUpdateHost_)));
    // Each host once: a host that does not answer costs a connection time-out.
    std::vector<std::string> hosts;
    // Hosts are tried in this order: the remembered host, the current one, then the second,
    // default and private hosts. Empty names and repeats are dropped, so a host listed twice is
    // asked only once.
    for (const std::string& host :
         {remembered, currentUpdateHost_, settings.secondHost, settings.defaultHost, settings.privateHost}) {
      if (!host.empty() && std::find(hosts.begin(), hosts.end(), host) == hosts.end()) hosts.push_back(host);
    }
    if (hosts.empty()) {
      // The missing host is reported only once per object, but each skipped check still returns an
      // error finding.
      if (!reportedNoHost_)
        Report("Update check skipped: no update host is set (\\Update DefaultHost)", "UpdateService_");
      reportedNoHost_ = true;
      return Finding{outcome::kError, "no update host is set (\\Update DefaultHost)"};
    }

    std::optional<std::string> answer;
    for (const std::string& host : hosts) {
      // The first host that gives any answer wins; TryUpdateHost has already made it
      // currentUpdateHost_.
      if ((answer = TryUpdateHost(client, host))) break;
    }
    if (!answer) {
      std::string asked;
      for (const std::string& host : hosts) asked += (asked.empty() ? "" : ", ") + host;
      return Finding{outcome::kError, "no update host answered (" + asked + ")"};
    }
    bool passed = Contains(*answer, kReachable);
    if (!passed) {
      try {
        // A reply without the marker gets one more /connect to the same host, and only a transport
        // failure of that request is reported here.
        passed = Contains(client.GetText(currentUpdateHost_, "/connect"), kReachable);
      } catch (const UpdateError& error) {
        Report(std::string("Det gick inte att ansluta till Internet:") + error.what(), "GeneralError_");
        return Finding{outcome::kError, error.what()};
      }
    }
    if (!passed) return Finding{outcome::kError, currentUpdateHost_ + " answers, but not as the update server does"};
    // The passing host is stored in the settings, so the next process tries it first.
    WriteSetting("", "HTTPSERVER", currentUpdateHost_);
    connectedToInternet_ = true;
    return std::nullopt;
  } catch (const std::exception& error) {
    Report(std::string("Error in ConnectToInternet: ") + error.what(), "GeneralError_");
    return Finding{outcome::kError, error.what()};
  }
}

std::optional<std::string> SelfUpdate::TryUpdateHost(const UpdateClient& client, const std::string& host) {
  try {
    std::string answer = client.GetText(host, "/connect");
    currentUpdateHost_ = host;
    return answer;
  } catch (const UpdateError& error) {
    // A refused certificate is worth an operator's look; a host that is
    // simply away is not.
    if (IContains(error.what(), "SSL")) {
      Report(std::string("Det gick inte att ansluta till Internet:") + error.what(), "GeneralError_");
    }
    return std::nullopt;
  }
}

std::optional<std::string> SelfUpdate::DownloadFile(const UpdateClient& client, std::string_view path,
                                                    const std::filesystem::path& target,
                                                    std::chrono::seconds deadline) {
  try {
    DownloadTarget file(target);
    const long status = client.Get(
        currentUpdateHost_, path,
        [&file](std::string_view piece, std::string& refusal) { return file.Write(piece, refusal); }, deadline);
    // An error page is not the file asked for.
    if (status < 200 || status > 299) {
      throw UpdateError("the server answered status " + std::to_string(status) + " for " + std::string(path));
    }
    // Keep syncs and closes the file; leaving this scope without it deletes the partial download.
    file.Keep();
    return std::nullopt;
  } catch (const std::exception& error) {
    Report(std::string("Det gick inte att hämta data från Norvida: ") + error.what(), "UpdateService_");
    // A returned text means the fetch failed; nullopt means the file is complete on disk.
    return error.what();
  }
}

bool SelfUpdate::IsPackageManaged() const {
  std::error_code error;
  // A marker file in the program's directory means another installer owns the program; a dangling
  // link named like the marker counts too.
  return std::filesystem::exists(std::filesystem::symlink_status(program_.appDir / kPackageMarkerName, error));
}

void SelfUpdate::Notice(std::string_view kind, int offered, bool forcecheck, const std::string& text) {
  // An operator who asks is told again; the hourly check says it once.
  if (noticed_.insert(std::string(kind) + ":" + std::to_string(offered)).second || forcecheck) {
    Report(text, "UpdateService_");
  }
}

void SelfUpdate::Refuse(int offered, const std::string& reason) {
  Report("Det gick inte att uppdatera Vardbro till version " + std::to_string(offered) + ": " + reason,
         "GeneralError_");
}

SelfUpdate::Finding SelfUpdate::DownloadNewWay(const UpdateClient& client, const UpdateSettings& settings,
                                               bool forcecheck) {
  try {
    const UpdateFileNames names(program_.applicationExeName);
    const std::filesystem::path& dir = program_.appDir;
    // A program whose stamp cannot be read is treated as having an empty version.
    const std::string installedVersion = ProductVersionOfFile(dir / names.program).value_or("");
    const int currentNumber = VersionNumberOf(installedVersion);
    // The old version file is removed first so a failed fetch cannot leave a stale one to be read;
    // this remove throws on error, which ends the check in the handler below.
    std::filesystem::remove(dir / names.versionFile);
    const std::string tag = ClientTag();

    if (auto failed = DownloadFile(client, UpdatePath(names.program, "GENERELLVERSION", tag), dir / names.versionFile,
                                   client.ShortAnswerDeadline())) {
      return {outcome::kError, "the version file could not be fetched: " + *failed};
    }
    // ReadVersionFile falls back to the current number when the file names none, so a malformed
    // file ends as "current" rather than as an offer.
    const OfferedVersion offered = ReadVersionFile(ReadWholeFile(dir / names.versionFile), currentNumber);
    if (offered.number == 0) {
      Report("Error in DownloadNewWay: No new version available on DownloadServer!", "GeneralError_");
      return {outcome::kError, "the version file offers no version"};
    }
    // The number drops the dots and so cannot order versions: 5.1.0 gives
    // 510, less than 4.26.0's 4260, and 4.26.0 more than 5.0.0's 500. So any
    // number but the installed program's own is fetched, and the stamp inside
    // the signed download decides, part by part, whether it is newer.
    const std::string offer = "version " + std::to_string(offered.number) + " offered";
    if (offered.number < 0) return {outcome::kError, offer + ", which is no version number"};
    if (offered.number == currentNumber) {
      return {outcome::kCurrent, offer + "; the installed " + installedVersion + " is current"};
    }
    // The stand-down checks come in this order: package-managed first, then no signing key; each
    // is noticed once per offer unless the check is forced.
    if (IsPackageManaged()) {
      Notice("package", offered.number, forcecheck,
             "The update server offers version " + std::to_string(offered.number) +
                 ", but updates of this installation arrive as Debian packages (" +
                 (dir / kPackageMarkerName).string() + "), so nothing is installed");
      return {outcome::kStoodDown, offer + "; this installation is package-managed"};
    }
    if (settings.signingKeyFile.empty()) {
      Notice("unsigned", offered.number, forcecheck,
             "The update server offers version " + std::to_string(offered.number) +
                 ", but no signing key is set (\\Update SigningKeyFile), so nothing is installed");
      return {outcome::kStoodDown, offer + "; no signing key is set (\\Update SigningKeyFile)"};
    }
    // A version already found not newer is not downloaded again, and only a forced check repeats
    // the refusal report.
    if (const auto known = notNewer_.find(offered.number); known != notNewer_.end()) {
      if (forcecheck) Refuse(offered.number, known->second);
      return {outcome::kRefused, offer + "; refused before: " + known->second};
    }
    std::optional<SigningKey> key;
    try {
      key.emplace(SigningKey::Load(settings.signingKeyFile));
    } catch (const std::runtime_error& error) {
      Refuse(offered.number, error.what());
      return {outcome::kError, offer + "; " + error.what()};
    }

    // Leftovers of an earlier attempt are cleared so that the files checked below belong to this
    // download; these removes throw on failure.
    std::filesystem::remove(dir / names.newProgram);
    std::filesystem::remove(dir / names.signatureFile);
    if (auto failed = DownloadFile(client, UpdatePath(names.program, "GENERELLUPDATE", tag), dir / names.newProgram,
                                   client.ProgramDeadline())) {
      return {outcome::kError, offer + "; the download failed: " + *failed};
    }
    // Nothing but the program itself stays behind.
    const ScopeExit dropSignature([&] {
      std::error_code ignored;
      std::filesystem::remove(dir / names.signatureFile, ignored);
    });
    // The signature field stays empty unless the signature was fetched and is within
    // kSignatureLimit; RefusalOf then refuses the download for want of a signature.
    ProgramExpectations expected{program_.running, installedVersion, offered.sha256, &*key, {}};
    const bool signatureFetched = !DownloadFile(client, UpdatePath(names.program, "GENERELLSIGNATUR", tag),
                                                dir / names.signatureFile, client.ShortAnswerDeadline());
    // The size is checked before reading, so an oversized answer is never loaded into memory.
    if (signatureFetched && std::filesystem::file_size(dir / names.signatureFile) <= kSignatureLimit) {
      expected.signature = ReadWholeFile(dir / names.signatureFile);
    }
    if (const auto refusal = RefusalOf(dir / names.newProgram, expected)) {
      std::filesystem::remove(dir / names.newProgram);
      std::filesystem::remove(dir / names.signatureFile);
      // Only refusals over the stamp are cached: those would repeat for the same signed file,
      // while a damaged download might pass when fetched again.
      if (refusal->notNewer) notNewer_.emplace(offered.number, refusal->reason);
      Refuse(offered.number, refusal->reason);
      return {outcome::kRefused, offer + "; refused: " + refusal->reason};
    }
    // SwapInNewProgram reports its own failing steps, so only the finding is set here.
    if (!SwapInNewProgram(dir, names, offered.number, reporting_)) {
      return {outcome::kError, offer + "; checked, but it could not be put in place (see the GeneralError_ log)"};
    }
    return {outcome::kInstalled, offer + "; in place, it runs after the restart"};
  } catch (const std::exception& error) {
    // Any exception, failed removes and reads included, becomes an error finding after a single
    // report.
    Report(std::string("Error in DownloadNewWay: ") + error.what(), "GeneralError_");
    return {outcome::kError, error.what()};
  }
}

}  // namespace vardbro
