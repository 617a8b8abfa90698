#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Answers FK delivered while the practice database could not keep them. FK
// has dropped such an answer from its queue, so it is written to a file of
// its own (synced, readable by this account only) and kept in the database
// by the first full run that reaches that database again; the file goes when
// the database holds the answer.
namespace vardbro {

// An answer as GetMessage delivered it, before it is kept.
struct AnswerDelivery {
  std::string orgnr;     // the organisation whose queue was read
  std::string clinicId;  // the clinic-id asked for
  std::string text;      // the answer's XML as it came
};

// One answer waiting in the spool directory.
struct SetAsideAnswer {
  std::filesystem::path file;
  AnswerDelivery delivery;
};

// The folder of this run's set-aside answers (CurrentProgramFolders).
std::filesystem::path AnswerSpoolDirectory();

// Which database an answer waits for, by the ODBC connection string that
// reaches it: a fixed key that does not spell out the string (it may hold a
// password).
std::string DatabaseKey(const std::string& odbcConnectionString);

// Writes the answer to a new file (0600) in `directory` (a folder of ours,
// 0700, made when missing) for the database `databaseKey`, synced before it
// returns; returns the file. Throws std::system_error (or std::runtime_error)
// when it cannot be written, UnsafePath when the folder is not ours.
std::filesystem::path SetAnswerAside(const std::filesystem::path& directory, const std::string& databaseKey,
                                     const AnswerDelivery& delivery);

// The answers in `directory` that wait for `databaseKey`, oldest first;
// nothing when there is no such directory. Someone else could have put a
// file there, so a file is applied only when it is a regular file of ours
// (not a symbolic link), not writable by group or others, and at most 16 MiB;
// one that fails or cannot be read is left where it is and named with its
// reason in `unreadable`, as is a folder that is not ours (then nothing is
// read from it).
std::vector<SetAsideAnswer> AnswersSetAside(const std::filesystem::path& directory, const std::string& databaseKey,
                                            std::vector<std::string>& unreadable);

// An answer waiting in the spool directory with the key of its database.
struct SpooledAnswer {
  std::string databaseKey;
  SetAsideAnswer answer;
};

// Every answer in `directory`, whichever database it waits for, oldest
// first, under the same checks as AnswersSetAside; reads only.
std::vector<SpooledAnswer> EveryAnswerSetAside(const std::filesystem::path& directory,
                                               std::vector<std::string>& unreadable);

// Removes a file once the database holds its answer.
void RemoveSetAsideAnswer(const SetAsideAnswer& answer);

}  // namespace vardbro
