// Restores: success of both kinds (data, restore row, journal, sessions,
// safety copy), refusals that touch nothing, and injected failures of the
// install, a double fault included.
#include "backup/restore.h"

#include <functional>

#include "audit/audit_log.h"
#include "audit/journal.h"
#include "backup/backup.h"
#include "backup/db_copy.h"
#include "backup/files.h"
#include "backup/install_record.h"
#include "backup_test_support.h"
#include "base/clock.h"
#include "base/log.h"

namespace pennaroy {
namespace {

using namespace backup_test;

constexpr const char* kRestorePassword = "restore password 1";

// Everything a restore may change, read from disk: database rows, and the
// bytes of every file below logos and .audit-journal.
struct DataImage {
  std::string rows;
  std::map<std::string, std::string> files;
  bool operator==(const DataImage&) const = default;
};

std::map<std::string, std::string> tree_files(const fs::path& root) {
  std::map<std::string, std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file())
      files[e.path().lexically_relative(root).string()] = read_file(e.path());
  }
  return files;
}

DataImage image_of(const fs::path& folder, const char* db_name = "brackwold.sqlite3") {
  DataImage image{dump_rows(folder / db_name), {}};
  for (const char* tree : {"logos", ".audit-journal"}) {
    for (auto& [k, v] : tree_files(folder / tree)) image.files[std::string(tree) + "/" + k] = v;
  }
  return image;
}

class RestoreTest : public ChurchFixture {
 protected:
  void TearDown() override {
    set_rename_fault_for_testing({});
    set_log_sink({});
    set_clock_source_for_testing({});
  }

  // The previous data: the fixture's church plus a change made after the backup.
  void change_after_backup() {
    add_donor("After the backup");
    write_file(data_ / "logos" / "church-logo-2.png", "newer logo");
  }

  bool session_alive(const std::string& token) {
    return static_cast<bool>(session_from_token(token, state_->sessions));
  }

  std::vector<std::string> restore_folders() {
    std::vector<std::string> out;
    for (const auto& n : names_in(data_)) {
      if ((n.starts_with(".restore-") || n.starts_with("restore-")) &&
          fs::is_directory(data_ / n)) {
        out.push_back(n);
      }
    }
    return out;
  }

  std::vector<nlohmann::json> journal_lines() {
    std::vector<nlohmann::json> lines;
    std::istringstream in(read_file(data_ / ".audit-journal/audit-journal.jsonl"));
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }

  void expect_journal_verifies() {
    auto check = check_audit_journal_integrity(data_ / ".audit-journal");
    ASSERT_TRUE(check) << check.error();
    EXPECT_TRUE(check->is_valid) << ::testing::PrintToString(check->problems);
  }

  // Refusals leave everything as it was.
  void expect_untouched(const DataImage& before) {
    EXPECT_EQ(image_of(data_), before);
    EXPECT_EQ(live_rows(), before.rows) << "the live connection still serves the same books";
    EXPECT_TRUE(session_alive(admin_));
    EXPECT_TRUE(restore_folders().empty()) << ::testing::PrintToString(restore_folders());
    EXPECT_FALSE(fs::exists(data_ / kInstallRecordFileName));
  }
};

TEST_F(RestoreTest, LocalRestoreInstallsTheBackupAndKeepsThePreviousDataAside) {
  auto folder = create_local_backup(outside_.string(), admin_, *app_, *state_);
  ASSERT_TRUE(folder) << folder.error();
  // An event the backup carries unwritten: it must follow the restore event.
  {
    auto backup_db = Db::open(fs::path(*folder) / "pennaroy.sqlite3");
    ASSERT_TRUE(backup_db);
    auto event = write_audit_row(*backup_db, {.action = "create",
                                              .entity_type = "donor",
                                              .entity_id = 77,
                                              .summary = "Pending in backup"});
    ASSERT_TRUE(event);
    ASSERT_TRUE(enqueue_audit_journal_event(*backup_db, *event));
  }
  const DataImage backup = image_of(*folder, "pennaroy.sqlite3");
  const std::size_t backup_lines = 3;
  change_after_backup();
  const DataImage previous = image_of(data_);

  auto answer = restore_local_backup("  " + *folder + "/ ", admin_, *app_, *state_);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, "Backup restored. Please log in again.");

  // The books are the backup's plus one restore row, served by the live connection.
  DataImage now = image_of(data_);
  EXPECT_EQ(now.files.at("logos/2024/a.png"), "logo of 2024");
  EXPECT_FALSE(now.files.contains("logos/church-logo-2.png"));
  EXPECT_EQ(live_rows(), now.rows);
  auto restored = Db::open(data_ / "brackwold.sqlite3");
  auto row = restored->prepare(
      "SELECT action, entity_type, entity_id, summary, before_json, "
      "after_json FROM audit_logs ORDER BY id DESC LIMIT 1");
  ASSERT_TRUE(row && *row->step());
  std::vector<std::string> safety = restore_folders();
  ASSERT_EQ(safety.size(), 1u) << "only the safety folder stays";
  EXPECT_TRUE(safety[0].starts_with("restore-safety-local-"));
  EXPECT_EQ(*row->col_text(0), "restore");
  EXPECT_EQ(*row->col_text(1), "backup");
  EXPECT_EQ(*row->col_i64(2), 0);
  EXPECT_EQ(*row->col_text(3), "Local backup restored");
  EXPECT_EQ(*row->col_text(4), "");
  const std::string expected_json =
      "{\"backupDatabaseFile\":\"pennaroy.sqlite3\",\"backupFolder\":\"" +
      fs::path(*folder).filename().string() +
      "\",\"restoreType\":\"local_folder\",\"safetyCopy\":\"" + (data_ / safety[0]).string() +
      "\"}";
  EXPECT_EQ(*row->col_text(5), expected_json);
  EXPECT_EQ(now.rows.substr(0, now.rows.find("audit\t")),
            backup.rows.substr(0, backup.rows.find("audit\t")))
      << "the donors are the backup's";

  // Journal: the backup's lines, the restore event, then the pending event.
  auto lines = journal_lines();
  ASSERT_EQ(lines.size(), backup_lines + 2);
  EXPECT_EQ(lines[backup_lines]["action"], "restore");
  EXPECT_EQ(lines[backup_lines]["afterJson"], expected_json);
  EXPECT_FALSE(lines[backup_lines].contains("eventKey"));
  EXPECT_EQ(lines[backup_lines + 1]["summary"], "Pending in backup");
  expect_journal_verifies();
  {
    auto db = state_->db.lock();
    ASSERT_TRUE(db);
    auto pending =
        (*db)->prepare("SELECT COUNT(*) FROM audit_journal_outbox WHERE exported_at IS NULL");
    ASSERT_TRUE(pending && *pending->step());
    EXPECT_EQ(*pending->col_i64(0), 0);
    EXPECT_EQ(**state_->journal.lock(), data_ / ".audit-journal");
  }

  // Every session ended; the previous data sits whole in the safety folder.
  EXPECT_FALSE(session_alive(admin_));
  EXPECT_FALSE(session_alive(viewer_));
  EXPECT_EQ(image_of(data_ / safety[0]), previous);
  EXPECT_EQ(read_file(data_ / safety[0] / "brackwold.sqlite3").size(),
            fs::file_size(data_ / safety[0] / "brackwold.sqlite3"));
  EXPECT_FALSE(fs::exists(data_ / kInstallRecordFileName));
}

TEST_F(RestoreTest, EncryptedRestoreOfVersionTwoAndOne) {
  auto file = create_encrypted_backup(outside_.string(), kRestorePassword, admin_, *app_, *state_);
  ASSERT_TRUE(file) << file.error();
  const std::string backup_rows = live_rows();
  change_after_backup();
  auto answer =
      restore_encrypted_backup(" " + *file + " ", kRestorePassword, admin_, *app_, *state_);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, "Encrypted backup restored. Please log in again.");
  EXPECT_FALSE(session_alive(admin_));
  std::string rows = live_rows();
  EXPECT_EQ(rows.substr(0, rows.find("audit\t")),
            backup_rows.substr(0, backup_rows.find("audit\t")));
  EXPECT_NE(rows.find("Encrypted backup restored"), std::string::npos);
  EXPECT_NE(rows.find("\"backupFile\":\"" + fs::path(*file).filename().string() +
                      "\",\"backupVersion\":2,\"restoreType\":\"encrypted_backup\""),
            std::string::npos);
  EXPECT_EQ(read_file(data_ / "logos/2024/a.png"), "logo of 2024");
  EXPECT_FALSE(fs::exists(data_ / "logos/church-logo-2.png"));
  auto lines = journal_lines();
  ASSERT_EQ(lines.size(), 4u) << "three backup lines and the restore event";
  EXPECT_EQ(lines[3]["summary"], "Encrypted backup restored");
  expect_journal_verifies();

  // Version 1 carries no journal: the restore event starts a new chain.
  std::string admin = *open_session(state_->sessions, "ana", "Admin");
  EncryptedBackupPayload v1;
  v1.version = 1;
  {
    auto db = state_->db.lock();
    ASSERT_TRUE(db);
    ASSERT_TRUE(write_consistent_database_copy(**db, dir_.path() / "v1.sqlite3"));
  }
  v1.database = read_file(dir_.path() / "v1.sqlite3");
  v1.logos = {{"only.png", "only"}};
  auto sealed = encrypt_backup_payload(v1, kRestorePassword);
  ASSERT_TRUE(sealed);
  write_file(outside_ / "v1.bwbackup", *sealed);
  auto again = restore_encrypted_backup((outside_ / "v1.bwbackup").string(), kRestorePassword,
                                        admin, *app_, *state_);
  ASSERT_TRUE(again) << again.error();
  lines = journal_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["sequence"], 1);
  EXPECT_EQ(lines[0]["previousHash"], "");
  EXPECT_NE(lines[0]["afterJson"].get<std::string>().find("\"backupVersion\":1"),
            std::string::npos);
  EXPECT_EQ(tree_files(data_ / "logos"),
            (std::map<std::string, std::string>{{"only.png", "only"}}));
  expect_journal_verifies();
  EXPECT_EQ(restore_folders().size(), 2u) << "each restore keeps its own safety folder";
}

TEST_F(RestoreTest, BadBackupsAreRefusedBeforeAnythingIsTouched) {
  // Folder backups that must be refused, each with its text.
  fs::path good = outside_ / "good";
  {
    auto db = state_->db.lock();
    ASSERT_TRUE(db);
    ASSERT_TRUE(write_consistent_database_copy(**db, good / "pennaroy.sqlite3"));
  }
  auto make_folder = [&](const std::string& name) {
    fs::path f = outside_ / name;
    fs::create_directories(f);
    return f;
  };
  fs::path garbage = make_folder("garbage");
  write_file(garbage / "pennaroy.sqlite3", std::string(4096, 'x'));
  fs::path orphan = make_folder("orphan");
  fs::copy_file(good / "pennaroy.sqlite3", orphan / "pennaroy.sqlite3");
  {
    auto db = Db::open(orphan / "pennaroy.sqlite3");
    ASSERT_TRUE(
        db->exec("INSERT INTO donations (donation_date, donor_id, fund, account, "
                 "amount_cents) VALUES ('2026-01-04', 999, 'General', 'Checking', 5)"));
  }
  fs::path unmigratable = make_folder("unmigratable");
  {
    auto db = Db::open(unmigratable / "pennaroy.sqlite3");
    ASSERT_TRUE(db->exec("CREATE VIEW funds AS SELECT 1 AS id"));
  }
  fs::path linked = make_folder("linked");
  fs::create_symlink(good / "pennaroy.sqlite3", linked / "pennaroy.sqlite3");
  fs::path empty = make_folder("empty");
  write_file(dir_.path() / "a-file", "x");

  const DataImage before = image_of(data_);
  const struct {
    std::string folder;
    std::string text;  // whole text, or the start of it when it ends with ": "
  } folder_cases[] = {
      {"", kChooseBackupDirText},
      {"   ", kChooseBackupDirText},
      {(dir_.path() / "missing").string(), kChooseBackupDirText},
      {(dir_.path() / "a-file").string(), kChooseBackupDirText},
      {empty.string(), kNoBackupDatabaseText},
      {linked.string(), kNoBackupDatabaseText},
      {garbage.string(), kStagedOpenFailedPrefix},
      {unmigratable.string(), kRestoreRefusedPrefix},
      {orphan.string(), kForeignKeyFailedText},
  };
  for (const auto& c : folder_cases) {
    auto r = restore_local_backup(c.folder, admin_, *app_, *state_);
    ASSERT_FALSE(r) << c.folder;
    EXPECT_TRUE(r.error().starts_with(c.text)) << c.folder << ": " << r.error();
    expect_untouched(before);
  }
  // Role gates.
  for (const auto& [token, text] :
       {std::pair{viewer_, kAdminRoleDeniedText}, std::pair{treasurer_, kAdminRoleDeniedText},
        std::pair{std::string("gone"), kSessionExpiredText}}) {
    auto local = restore_local_backup(good.string(), token, *app_, *state_);
    ASSERT_FALSE(local);
    EXPECT_EQ(local.error(), text);
    auto encrypted = restore_encrypted_backup("missing", kRestorePassword, token, *app_, *state_);
    ASSERT_FALSE(encrypted);
    EXPECT_EQ(encrypted.error(), text);
  }

  // Encrypted files that must be refused.
  auto seal = [&](const std::string& json) {
    fs::path f =
        outside_ / ("case-" + std::to_string(std::hash<std::string>{}(json)) + ".bwbackup");
    write_file(f, independent_seal(json, kRestorePassword));
    return f.string();
  };
  auto payload_with_logo = [&](const std::string& path) {
    return R"({"version":2,"createdAtUnix":1,"database":[],"logos":[{"relativePath":)" +
           nlohmann::json(path).dump() + R"(,"bytes":[1]}]})";
  };
  std::string valid = seal(R"({"version":2,"createdAtUnix":1,"database":[],"logos":[]})");
  std::string damaged = outside_ / "damaged.bwbackup";
  std::string bytes = read_file(valid);
  bytes[40] ^= 0x10;
  write_file(damaged, bytes);
  const struct {
    std::string file, password, text;
  } file_cases[] = {
      {(dir_.path() / "missing").string(), "elevenbytes", kBackupPasswordTooShortText},
      {"  ", kRestorePassword, kChooseBackupFileText},
      {outside_.string(), kRestorePassword, kChooseBackupFileText},
      {(dir_.path() / "a-file").string(), kRestorePassword, kNotABackupFileText},
      {valid, "restore password 2", kCouldNotDecryptText},
      {damaged, kRestorePassword, kCouldNotDecryptText},
      {seal(R"({"version":3,"createdAtUnix":1,"database":[],"logos":[]})"), kRestorePassword,
       kUnsupportedBackupVersionText},
      {seal(R"({"version":2,"createdAtUnix":1,"database":[1,2,3],"logos":[]})"), kRestorePassword,
       kStagedOpenFailedPrefix},
      {seal(payload_with_logo("/etc/passwd")), kRestorePassword, kUnsafeBackupPathText},
      {seal(payload_with_logo("../outside.png")), kRestorePassword, kUnsafeBackupPathText},
      {seal(payload_with_logo("2024/../../outside.png")), kRestorePassword, kUnsafeBackupPathText},
      {seal(payload_with_logo(std::string("a\0b", 3))), kRestorePassword, kUnsafeBackupPathText},
  };
  for (const auto& c : file_cases) {
    auto r = restore_encrypted_backup(c.file, c.password, admin_, *app_, *state_);
    ASSERT_FALSE(r) << c.file;
    EXPECT_TRUE(r.error().starts_with(c.text)) << c.file << ": " << r.error();
    expect_untouched(before);
  }
  EXPECT_FALSE(fs::exists(data_.parent_path() / "outside.png"));
  EXPECT_FALSE(fs::exists(data_ / "outside.png"));
}

// The database of one backup beside the journal of another (what a backup
// written into an earlier one's folder left), or a journal line that names
// an event the database lacks: refused with the reason, before anything is
// installed, from a folder and from an encrypted file alike.
TEST_F(RestoreTest, AJournalThatDoesNotBelongWithItsDatabaseIsRefused) {
  // Each backup in a second of its own (the clock stays near the real one,
  // where the sessions live).
  const auto now = static_cast<std::int64_t>(*current_unix_seconds());
  auto backup_at = [&](std::int64_t second) {
    set_clock_source_for_testing([second] { return second; });
    auto made = create_local_backup(outside_.string(), admin_, *app_, *state_);
    EXPECT_TRUE(made) << made.error();
    return fs::path(made ? *made : "");
  };
  // Three changes, backup A; two more, backup B.
  const fs::path a = backup_at(now);
  add_donor("Dora");
  add_donor("Eli");
  const fs::path b = backup_at(now + 1);
  auto mixed = [&](const std::string& name, const fs::path& database, const fs::path& journal) {
    fs::path folder = outside_ / name;
    fs::create_directories(folder);
    fs::copy_file(database / "pennaroy.sqlite3", folder / "pennaroy.sqlite3");
    fs::copy(journal / ".audit-journal", folder / ".audit-journal", fs::copy_options::recursive);
    return folder;
  };
  // A's books with A's journal and one restore line no restore row of A's
  // stands for (a journal of a later restore, its chain sound).
  const fs::path extra = mixed("a-extra-restore-line", a, a);
  ASSERT_TRUE(append_audit_journal_event_to_dir_with_key(
      extra / ".audit-journal", "restore", "backup", 0, "Local backup restored", "",
      R"({"backupDatabaseFile":"pennaroy.sqlite3","backupFolder":"x","restoreType":"local_folder","safetyCopy":"/x"})",
      std::nullopt));

  const std::string refused =
      "This backup cannot be restored: its audit journal does not belong with its database (";
  const std::string newer_books = refused +
                                  "the database records 2 later events as written to the journal "
                                  "that the journal does not hold).";
  const std::string unknown_line = refused +
                                   "journal line 4 records an event the database does "
                                   "not hold).";
  const struct {
    fs::path folder;
    std::string text;
  } cases[] = {
      {mixed("b-books-a-journal", b, a), newer_books},
      {mixed("a-books-b-journal", a, b), unknown_line},
      {extra, unknown_line},
  };
  const DataImage before = image_of(data_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder.filename().string());
    auto r = restore_local_backup(c.folder.string(), admin_, *app_, *state_);
    ASSERT_FALSE(r) << "restored";
    EXPECT_EQ(r.error(), c.text);
    expect_untouched(before);
  }

  // The same pairing sealed in an encrypted file.
  EncryptedBackupPayload payload;
  payload.database = read_file(b / "pennaroy.sqlite3");
  for (const char* name : {"audit-journal.jsonl", "journal-state.json"}) {
    payload.audit_journal.push_back({name, read_file(a / ".audit-journal" / name)});
  }
  auto sealed = encrypt_backup_payload(payload, kRestorePassword);
  ASSERT_TRUE(sealed) << sealed.error();
  write_file(outside_ / "mixed.bwbackup", *sealed);
  auto r = restore_encrypted_backup((outside_ / "mixed.bwbackup").string(), kRestorePassword,
                                    admin_, *app_, *state_);
  ASSERT_FALSE(r) << "restored";
  EXPECT_EQ(r.error(), newer_books);
  expect_untouched(before);

  // Backup B, whole, restores.
  auto whole = restore_local_backup(b.string(), admin_, *app_, *state_);
  ASSERT_TRUE(whole) << whole.error();
  expect_journal_verifies();
}

// A backup whose journal folder kept its state file but lost its journal
// (a damaged copy) is a backup without a journal: the restore's line begins
// a new chain, and the church's journal verifies after the restore, after a
// further change, and after a backup of that church is restored in turn.
TEST_F(RestoreTest, AJournalFolderWithoutItsJournalFileStartsANewChain) {
  auto made = create_local_backup(outside_.string(), admin_, *app_, *state_);
  ASSERT_TRUE(made) << made.error();
  const fs::path folder = *made;
  fs::remove(folder / ".audit-journal" / "audit-journal.jsonl");
  const std::string state_text = read_file(folder / ".audit-journal" / "journal-state.json");
  ASSERT_NE(state_text.find("\"sequence\": 3"), std::string::npos) << state_text;
  // The same in an encrypted file: a payload holding the state alone.
  EncryptedBackupPayload payload;
  payload.database = read_file(folder / "pennaroy.sqlite3");
  payload.audit_journal.push_back({"journal-state.json", state_text});
  auto sealed = encrypt_backup_payload(payload, kRestorePassword);
  ASSERT_TRUE(sealed) << sealed.error();
  const fs::path file = outside_ / "state-only.bwbackup";
  write_file(file, *sealed);

  auto sign_in_again = [&] { admin_ = *open_session(state_->sessions, "ana", "Admin"); };
  auto expect_chain_of = [&](std::size_t lines, const std::string& what) {
    SCOPED_TRACE(what);
    expect_journal_verifies();
    auto read = journal_lines();
    ASSERT_EQ(read.size(), lines);
    EXPECT_EQ(read[0]["sequence"], 1);
    EXPECT_EQ(read[0]["previousHash"], "");
    EXPECT_EQ(read[0]["action"], "restore");
  };
  const struct {
    const char* kind;
    std::function<Result<std::string>()> restore;
  } kinds[] = {
      {"folder", [&] { return restore_local_backup(folder.string(), admin_, *app_, *state_); }},
      {"encrypted",
       [&] {
         return restore_encrypted_backup(file.string(), kRestorePassword, admin_, *app_, *state_);
       }},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    auto restored = k.restore();
    ASSERT_TRUE(restored) << restored.error();
    expect_chain_of(1, "restored");
    sign_in_again();
    add_donor(std::string("After the ") + k.kind + " restore");
    expect_chain_of(2, "a change after it");

    auto again = create_local_backup(outside_.string(), admin_, *app_, *state_);
    ASSERT_TRUE(again) << again.error();
    auto second = restore_local_backup(*again, admin_, *app_, *state_);
    ASSERT_TRUE(second) << second.error();
    expect_chain_of(3, "its backup restored");
    sign_in_again();
  }
}

TEST_F(RestoreTest, StagedEntriesStayBelowTheirFolderAndArePrivate) {
  fs::path target = dir_.path() / "staged";
  ASSERT_TRUE(stage_backup_file_entries(target, {{"./a.png", "A"}, {"sub/b.png", "B"}}));
  EXPECT_EQ(tree_files(target),
            (std::map<std::string, std::string>{{"a.png", "A"}, {"sub/b.png", "B"}}));
  EXPECT_EQ(mode_of(target / "a.png"), 0600u);
  // The refused entry and those after it are not written; those before stay.
  fs::path second = dir_.path() / "staged2";
  auto refused =
      stage_backup_file_entries(second, {{"ok.png", "1"}, {"x/../../y", "2"}, {"z", "3"}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kUnsafeBackupPathText);
  EXPECT_EQ(tree_files(second), (std::map<std::string, std::string>{{"ok.png", "1"}}));
  auto empty_name = stage_backup_file_entries(dir_.path() / "staged3", {{"", "x"}});
  EXPECT_FALSE(empty_name) << "an empty path names the folder itself";
}

class InstallFaultTest : public RestoreTest {
 protected:
  void SetUp() override {
    RestoreTest::SetUp();
    auto folder = create_local_backup(outside_.string(), admin_, *app_, *state_);
    ASSERT_TRUE(folder) << folder.error();
    backup_ = *folder;
    change_after_backup();
    previous_ = image_of(data_);
    set_log_sink(
        [this](LogLevel, std::string_view, std::string_view m) { warnings_.emplace_back(m); });
  }
  static bool from_folder(const fs::path& from, const char* prefix) {
    return from.parent_path().filename().string().starts_with(prefix);
  }
  // Makes the rename of the staged `name` into the data folder fail with `err`,
  // and, when `back` is given, the move of that safety item back as well.
  void refuse_rename(const std::string& name, int err, const std::string& back = "") {
    set_rename_fault_for_testing([=, this](const fs::path& from, const fs::path& to) {
      if (to == data_ / name && from_folder(from, ".restore-staging")) return err;
      if (!back.empty() && to == data_ / back && from_folder(from, "restore-safety")) return err;
      return 0;
    });
  }
  void expect_previous_back() {
    EXPECT_EQ(image_of(data_), previous_);
    EXPECT_EQ(live_rows(), previous_.rows) << "the previous database is open again";
    EXPECT_TRUE(session_alive(admin_));
  }
  std::string backup_;
  DataImage previous_;
  std::vector<std::string> warnings_;
};

TEST_F(InstallFaultTest, ARefusedMoveOrAFailedValidationPutsThePreviousDataBack) {
  for (const char* name : {"brackwold.sqlite3", "logos", ".audit-journal"}) {
    SCOPED_TRACE(name);
    refuse_rename(name, EACCES);
    auto r = restore_local_backup(backup_, admin_, *app_, *state_);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), std::string(kInstallFailedPrefix) + "Permission denied (os error 13)");
    expect_previous_back();
    EXPECT_TRUE(restore_folders().empty());
  }
  // Validation: the new database fails to open after it has been moved in.
  set_rename_fault_for_testing([this](const fs::path& from, const fs::path& to) {
    if (to == data_ / "brackwold.sqlite3" && from_folder(from, ".restore-staging")) {
      write_file(from, std::string(8192, 'x'));
    }
    return 0;
  });
  auto r = restore_local_backup(backup_, admin_, *app_, *state_);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with(kValidationFailedPrefix)) << r.error();
  expect_previous_back();
  EXPECT_TRUE(restore_folders().empty());
}

TEST_F(InstallFaultTest, ADoubleFaultKeepsTheSafetyCopyUntilTheNextStartUpRestoresIt) {
  // The journal cannot move into place, and then the previous logos cannot
  // move back from the safety folder.
  refuse_rename(".audit-journal", EIO, "logos");
  auto r = restore_local_backup(backup_, admin_, *app_, *state_);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), std::string(kInstallFailedPrefix) + "Input/output error (os error 5)");
  // The database came back and is open; the logos wait in the safety folder.
  EXPECT_EQ(live_rows(), previous_.rows);
  auto safety = restore_folders();
  ASSERT_EQ(safety.size(), 2u) << "staging and safety folders are both kept";
  fs::path safety_logos = data_ / safety[1] / "logos";
  std::map<std::string, std::string> previous_logos;
  for (const auto& [k, v] : previous_.files) {
    if (k.starts_with("logos/")) previous_logos[k.substr(6)] = v;
  }
  EXPECT_EQ(tree_files(safety_logos), previous_logos);
  ASSERT_FALSE(warnings_.empty());
  EXPECT_NE(warnings_.back().find(safety_logos.parent_path().string()), std::string::npos)
      << warnings_.back();
  EXPECT_TRUE(fs::exists(data_ / kInstallRecordFileName));

  // The next start-up finishes the rollback from the record.
  set_rename_fault_for_testing({});
  ASSERT_TRUE(recover_interrupted_restore(data_));
  EXPECT_EQ(image_of(data_), previous_);
  EXPECT_FALSE(fs::exists(data_ / kInstallRecordFileName));
  EXPECT_FALSE(fs::exists(safety_logos.parent_path()));
}

TEST_F(InstallFaultTest, AFailedReopenLeavesNoDatabaseRatherThanAnEmptyOne) {
  // The previous database cannot be moved back: nothing may be opened in its place.
  refuse_rename("logos", EIO, "brackwold.sqlite3");
  auto r = restore_local_backup(backup_, admin_, *app_, *state_);
  ASSERT_FALSE(r);
  EXPECT_FALSE(fs::exists(data_ / "brackwold.sqlite3")) << "no empty database was created";
  {
    auto db = state_->db.lock();
    ASSERT_TRUE(db);
    auto st = (*db)->prepare("SELECT 1");
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error(), kDatabaseNotOpenText);
  }
  auto backup =
      create_encrypted_backup(outside_.string(), kRestorePassword, admin_, *app_, *state_);
  EXPECT_FALSE(backup) << "a backup of no database is refused";
  auto local = create_local_backup(outside_.string(), admin_, *app_, *state_);
  EXPECT_FALSE(local);
  set_rename_fault_for_testing({});
  ASSERT_TRUE(recover_interrupted_restore(data_));
  EXPECT_EQ(image_of(data_), previous_);
}

}  // namespace
}  // namespace pennaroy
