#include "backup/install_record.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "audit/fault_point.h"
#include "backup/files.h"
#include "base/data_folder.h"
#include "base/error_text.h"
#include "base/file_io.h"
#include "base/json_write.h"
#include "base/log.h"

namespace fs = std::filesystem;

namespace pennaroy {

std::vector<std::string> restore_item_names() {
  const std::string db = kDatabaseFileName;
  // "-journal" is SQLite's rollback journal: a hot one belongs to the file
  // beside it and must never meet the other database.
  return {db + "-wal", db + "-shm", db + "-journal", db, kLogosDirName, kJournalDirName};
}

Status write_install_record(const fs::path& data_dir, const InstallRecord& record) {
  std::string text;
  JsonWriter w(text);
  w.begin_object();
  w.member("validated", record.validated);
  w.member("stagingDir", record.staging_name);
  w.member("safetyDir", record.safety_name);
  w.key("existed").begin_array();
  for (const auto& name : record.existed) w.value(name);
  w.end_array();
  w.end_object();
  return write_file_durably(data_dir / kInstallRecordFileName, text, 0600);
}

Status remove_install_record(const fs::path& data_dir) {
  PR_TRY(remove_path_if_exists(data_dir / kInstallRecordFileName));
  return sync_path(data_dir);
}

namespace {

Result<InstallRecord> read_install_record(const fs::path& path) {
  PR_ASSIGN(std::string text, read_whole_file(path));
  const std::string damaged = "The record of an interrupted restore is damaged: ";
  try {
    auto j = nlohmann::json::parse(text);
    InstallRecord record;
    record.validated = j.at("validated").get<bool>();
    record.staging_name = j.at("stagingDir").get<std::string>();
    record.safety_name = j.at("safetyDir").get<std::string>();
    record.existed = j.at("existed").get<std::vector<std::string>>();
    // Only plain names of this folder: the record never points elsewhere.
    for (const auto* name : {&record.staging_name, &record.safety_name}) {
      if (name->empty() || name->find('/') != std::string::npos || *name == "." || *name == "..") {
        return fail(damaged + "bad folder name");
      }
    }
    return record;
  } catch (const std::exception& e) {
    return fail(damaged + e.what());
  }
}

}  // namespace

Status roll_back_install(const fs::path& data_dir, const InstallRecord& record) {
  fs::path safety_dir = data_dir / record.safety_name;
  auto names = restore_item_names();
  Status first_failure;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    fs::path live = data_dir / *it;
    fs::path safety = safety_dir / *it;
    bool existed =
        std::find(record.existed.begin(), record.existed.end(), *it) != record.existed.end();
    Status step;
    if (exists_no_follow(safety)) {
      // The previous item was moved out: whatever stands at the live path now
      // came from the restore.
      step = remove_path_if_exists(live);
      if (step) step = rename_path(safety, live);
    } else if (!existed) {
      step = remove_path_if_exists(live);
    }
    // An existing item without a safety copy was never moved: left alone.
    if (!step && first_failure) first_failure = step;
  }
  (void)sync_path(data_dir);
  if (!first_failure) return first_failure;
  // Empty now; a folder that still holds anything is kept.
  ::rmdir(safety_dir.c_str());
  (void)sync_path(data_dir);
  return {};
}

Status recover_interrupted_restore(const fs::path& data_dir) {
  fs::path path = data_dir / kInstallRecordFileName;
  if (!exists_no_follow(path)) return {};
  PR_ASSIGN(InstallRecord record, read_install_record(path));
  if (!record.validated) {
    if (auto undone = roll_back_install(data_dir, record); !undone) {
      return fail("An interrupted restore could not be undone; the previous data is kept in " +
                  (data_dir / record.safety_name).string() + ": " + undone.error());
    }
    PENNAROY_FAULT_POINT("restore_recovery_before_record_removal");
    // The staging folder is left: it holds only a copy of the backup.
    return remove_install_record(data_dir);
  }
  // The restored data was installed and validated: keep it and finish.
  if (auto removed = remove_path_if_exists(data_dir / record.staging_name); !removed) {
    log_warn("Could not remove the restore staging folder: " + removed.error());
  }
  return remove_install_record(data_dir);
}

}  // namespace pennaroy
