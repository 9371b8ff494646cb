#pragma once
// The record of a restore install under way. Before the first live item is
// moved, the install writes ".restore-install.json" in the data folder
// (synchronised), naming its staging and safety folders and which live items
// existed. When the new database has opened and validated, the record says so.
// The record is removed when the install has finished or been rolled back.
//
// At start-up, before the database is opened, a record still present means
// the program stopped inside an install: an unvalidated install is undone
// (each previous item moved back from the safety folder, each item that did
// not exist before removed); a validated one is kept and finished.
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace pennaroy {

inline constexpr const char* kInstallRecordFileName = ".restore-install.json";

// The live items a restore swaps, by name in the data folder, in the order
// they are moved out: the database's side files, the database, the logos
// folder, the journal folder. A rollback visits them in reverse.
std::vector<std::string> restore_item_names();

struct InstallRecord {
  bool validated = false;
  std::string staging_name;  // folder names in the data folder
  std::string safety_name;
  std::vector<std::string> existed;  // live items present before the install
};

Status write_install_record(const std::filesystem::path& data_dir, const InstallRecord& record);
Status remove_install_record(const std::filesystem::path& data_dir);

// Moves every item of an unvalidated install back (or removes it when it did
// not exist before); answers the first failure, leaving the record so that a
// later attempt starts again. The safety folder is removed only when empty.
Status roll_back_install(const std::filesystem::path& data_dir, const InstallRecord& record);

// Start-up: finishes or undoes an install the program did not finish. Runs
// before the database is opened; a failure must stop the start-up.
Status recover_interrupted_restore(const std::filesystem::path& data_dir);

}  // namespace pennaroy
