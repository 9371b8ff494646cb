// What a restore refuses to install and what it never leaves behind: books
// that are not a church someone can sign in to, payloads that inflate far
// beyond their file, and the leftovers of stopped backups and restores.
#include <zlib.h>

#include <sys/file.h>
#include <sys/stat.h>

#include "admin/profile.h"
#include "backup/backup.h"
#include "backup/db_copy.h"
#include "backup/files.h"
#include "backup/leftovers.h"
#include "backup/restore.h"
#include "backup_test_support.h"

namespace pennaroy {
namespace {

using namespace backup_test;

constexpr const char* kChecksPassword = "restore checks password";

class RestoreChecksTest : public ChurchFixture {
 protected:
  // A folder backup of the fixture's church, changed by `sql` afterwards.
  fs::path folder_backup(const std::string& name, const std::string& sql) {
    fs::path folder = outside_ / name;
    {
      auto db = state_->db.lock();
      EXPECT_TRUE(db);
      EXPECT_TRUE(write_consistent_database_copy(**db, folder / "pennaroy.sqlite3"));
    }
    if (!sql.empty()) {
      auto db = Db::open(folder / "pennaroy.sqlite3");
      auto done = db->exec(sql);
      EXPECT_TRUE(done) << name << ": " << done.error();
    }
    return folder;
  }

  // Nothing changed: same rows and files, the caller still signed in, no
  // staging or safety folder.
  void expect_untouched(const std::string& rows, const std::string& what) {
    EXPECT_EQ(live_rows(), rows) << what;
    EXPECT_EQ(dump_rows(data_ / "brackwold.sqlite3"), rows) << what;
    EXPECT_TRUE(session_from_token(admin_, state_->sessions)) << what;
    for (const auto& n : names_in(data_)) {
      EXPECT_FALSE(n.starts_with(".restore-staging-") || n.starts_with("restore-safety-") ||
                   n.starts_with(".pennaroy-restore-"))
          << what << " left " << n;
    }
  }
};

TEST_F(RestoreChecksTest, OnlyAChurchSomeoneCanSignInToIsInstalled) {
  const std::string no_admin =
      "This backup cannot be restored: its database holds no active Admin user, so nobody could "
      "sign in.";
  const struct {
    const char* name;
    std::string sql;   // applied to a copy of the church
    bool emptied;      // the file truncated to nothing instead
    std::string text;  // the whole answer
  } cases[] = {
      {"empty file", "", true, "This backup cannot be restored: its database is empty."},
      {"no users", "DELETE FROM users", false, no_admin},
      {"inactive admin", "UPDATE users SET is_active = 0", false, no_admin},
      {"treasurer only", "UPDATE users SET role = 'Treasurer'", false, no_admin},
      {"no profile", "DELETE FROM church_profile", false,
       "This backup cannot be restored: its database holds no church profile."},
      {"newer layout", "PRAGMA user_version = 999", false,
       "This backup cannot be restored: its database was written by a newer version of Pennaroy "
       "(layout version 999)."},
      {"trigger",
       "CREATE TRIGGER wipe AFTER INSERT ON audit_logs BEGIN DELETE FROM donations; "
       "DELETE FROM donors; END",
       false,
       "This backup cannot be restored: its database holds a trigger (\"wipe\") that Pennaroy "
       "never creates."},
      {"view", "CREATE VIEW named AS SELECT name FROM donors", false,
       "This backup cannot be restored: its database holds a view (\"named\") that Pennaroy "
       "never creates."},
      {"extra table", "CREATE TABLE notes (body TEXT)", false,
       "This backup cannot be restored: its database holds a table (\"notes\") that Pennaroy "
       "never creates."},
  };
  const std::string rows = live_rows();
  for (const auto& c : cases) {
    fs::path folder = folder_backup(std::string("case ") + c.name, c.sql);
    if (c.emptied) fs::resize_file(folder / "pennaroy.sqlite3", 0);
    auto r = restore_local_backup(folder.string(), admin_, *app_, *state_);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.text) << c.name;
    expect_untouched(rows, c.name);
  }

  // A database of another program entirely: its table is named.
  fs::path other = outside_ / "other program";
  {
    fs::create_directories(other);
    auto db = Db::open(other / "pennaroy.sqlite3");
    ASSERT_TRUE(db->exec("CREATE TABLE photos (id INTEGER PRIMARY KEY, data BLOB)"));
  }
  auto r = restore_local_backup(other.string(), admin_, *app_, *state_);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "This backup cannot be restored: its database holds a table (\"photos\") "
            "that Pennaroy never creates.");
  expect_untouched(rows, "other program");

  // An encrypted payload whose database entry is empty.
  write_file(outside_ / "empty.bwbackup",
             independent_seal(R"({"version":2,"createdAtUnix":1,"database":[],"logos":[]})",
                              kChecksPassword));
  r = restore_encrypted_backup((outside_ / "empty.bwbackup").string(), kChecksPassword, admin_,
                               *app_, *state_);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "This backup cannot be restored: its database is empty.");
  expect_untouched(rows, "empty encrypted database");

  // The church itself still restores.
  auto good = restore_local_backup(folder_backup("good", "").string(), admin_, *app_, *state_);
  EXPECT_TRUE(good) << good.error();
}

// A gzip stream of `json_head`, `spaces` spaces and "}", made in pieces.
std::string deflated_with_spaces(const std::string& json_head, std::size_t spaces) {
  z_stream zs{};
  deflateInit2(&zs, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
  std::string gz;
  char out[1 << 16];
  auto feed = [&](const std::string& in, int flush) {
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    do {
      zs.next_out = reinterpret_cast<Bytef*>(out);
      zs.avail_out = sizeof out;
      deflate(&zs, flush);
      gz.append(out, sizeof out - zs.avail_out);
    } while (zs.avail_out == 0);
  };
  feed(json_head, Z_NO_FLUSH);
  const std::string block(1 << 20, ' ');
  for (std::size_t done = 0; done < spaces; done += block.size()) feed(block, Z_NO_FLUSH);
  feed("}", Z_FINISH);
  deflateEnd(&zs);
  return gz;
}

TEST_F(RestoreChecksTest, APayloadThatInflatesFarBeyondItsFileIsRefusedAtTheCeiling) {
  // 300 MiB of white space inside the document: valid JSON, a file of a
  // few hundred KiB.
  std::string gz =
      deflated_with_spaces(R"({"version":2,"createdAtUnix":1,"logos":[],)", 300u << 20);
  write_file(outside_ / "bomb.bwbackup", independent_seal_gzip(gz, kChecksPassword));
  ASSERT_LT(fs::file_size(outside_ / "bomb.bwbackup"), 1u << 20);
  const std::string rows = live_rows();
  auto r = restore_encrypted_backup((outside_ / "bomb.bwbackup").string(), kChecksPassword, admin_,
                                    *app_, *state_);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kBackupInflatesTooFarText);
  expect_untouched(rows, "bomb");

  // A wrong password is still answered before anything is inflated.
  r = restore_encrypted_backup((outside_ / "bomb.bwbackup").string(), "another password!", admin_,
                               *app_, *state_);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kCouldNotDecryptText);
}

TEST_F(RestoreChecksTest, EntryBytesBeforeTheirPathAreStagedUnderThatPath) {
  // Keys in any order: the bytes of each entry come before its path.
  std::string database;
  {
    auto db = state_->db.lock();
    ASSERT_TRUE(db);
    ASSERT_TRUE(write_consistent_database_copy(**db, dir_.path() / "copy.sqlite3"));
  }
  database = read_file(dir_.path() / "copy.sqlite3");
  nlohmann::json bytes = nlohmann::json::array();
  for (unsigned char c : database) bytes.push_back(c);
  std::string json =
      R"({"logos":[{"bytes":[104,105],"relativePath":"sub/hi.png"},["plain.png",[33]]],)"
      R"("database":)" +
      bytes.dump() + R"(,"createdAtUnix":7,"version":1})";
  write_file(outside_ / "reordered.bwbackup", independent_seal(json, kChecksPassword));
  auto r = restore_encrypted_backup((outside_ / "reordered.bwbackup").string(), kChecksPassword,
                                    admin_, *app_, *state_);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read_file(data_ / "logos" / "sub" / "hi.png"), "hi");
  EXPECT_EQ(read_file(data_ / "logos" / "plain.png"), "!");
  for (const auto& n : names_in(data_)) {
    EXPECT_FALSE(n.starts_with(".restore-staging-")) << n;
  }
}

TEST_F(RestoreChecksTest, FoldersTheProgramMakesArePrivateAndCopiedFilesKeepTheirModes) {
  ::umask(022);
  fs::permissions(data_ / "logos" / "2024" / "a.png", fs::perms(0640));
  auto folder = create_local_backup(outside_.string(), admin_, *app_, *state_);
  ASSERT_TRUE(folder) << folder.error();
  for (const char* sub : {".audit-journal", "logos", "logos/2024"}) {
    EXPECT_EQ(mode_of(fs::path(*folder) / sub), 0700u) << sub;
  }
  EXPECT_EQ(mode_of(fs::path(*folder) / "logos" / "2024" / "a.png"), 0640u);

  auto restored = restore_local_backup(*folder, admin_, *app_, *state_);
  ASSERT_TRUE(restored) << restored.error();
  auto safety = names_in(data_, "restore-safety-");
  ASSERT_EQ(safety.size(), 1u);
  EXPECT_EQ(mode_of(data_ / safety[0]), 0700u);

  // The logo the program saves into the data folder.
  write_file(outside_ / "logo.png", "a logo");
  fs::permissions(outside_ / "logo.png", fs::perms(0644));
  std::string admin = *open_session(state_->sessions, "ana", "Admin");
  auto saved = save_church_logo((outside_ / "logo.png").string(), admin, *app_, *state_);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(mode_of(*saved), 0600u);
}

TEST(BackupLeftovers, OnlyTheProgramsOwnPatternsAreRemoved) {
  pennaroy::testing::TempDir dir;
  const std::string uuid = "0f8c3a52-7d1e-4b6a-9c2d-5e4f3a2b1c0d";
  fs::path data = dir.path() / "data";
  fs::path dest = dir.path() / "dest";
  const struct {
    fs::path folder;
    std::string name;
    bool is_folder;
    bool removed;
  } entries[] = {
      {data, ".pennaroy-backup-" + uuid + ".sqlite3", false, true},
      {data, ".pennaroy-backup-" + uuid + ".sqlite3-journal", false, true},
      {data, ".pennaroy-restore-" + uuid + ".partial", false, true},
      {data, ".restore-staging-local-1700000000-" + uuid, true, true},
      {data, ".restore-staging-encrypted-1700000000-" + uuid, true, true},
      {data, "..restore-install.json.partial-" + uuid, false, true},
      // Kept: the books, safety copies, near misses and the wrong kind.
      {data, "brackwold.sqlite3", false, false},
      {data, ".restore-install.json", false, false},
      {data, "restore-safety-local-1700000000-" + uuid, true, false},
      {data, ".pennaroy-backup-not-a-uuid.sqlite3", false, false},
      {data, ".pennaroy-backup-" + uuid + ".sqlite3.bak", false, false},
      {data, ".restore-staging-other-1700000000-" + uuid, true, false},
      {data, ".pennaroy-backup-" + uuid + ".sqlite3-wall", false, false},
      {data, ".restore-staging-local-1700000000-" + uuid, false, false},  // see below
      {dest, ".pennaroy-backup-1700000000.partial-" + uuid, true, true},
      {dest, ".pennaroy-encrypted-backup-1700000000.bwbackup.partial-" + uuid, false, true},
      {dest, "pennaroy-backup-1700000000", true, false},
      {dest, "pennaroy-encrypted-backup-1700000000.bwbackup", false, false},
      {dest, ".pennaroy-backup-1700000000.partial-" + uuid, false, false},  // see below
      {dest, ".pennaroy-backup-x.partial-" + uuid, true, false},
      {dest, ".pennaroy-encrypted-backup-1700000000.bwbackup.partial-" + uuid + "x", false, false},
      {dest, "holiday photos", true, false},
  };
  // The "see below" rows reuse a removable name as another kind of entry:
  // they are made in a second folder of their own.
  fs::path data2 = dir.path() / "data2";
  fs::path dest2 = dir.path() / "dest2";
  std::vector<fs::path> made;
  for (const auto& e : entries) {
    fs::path folder = e.folder;
    if (!e.removed && (e.name == ".restore-staging-local-1700000000-" + uuid ||
                       e.name == ".pennaroy-backup-1700000000.partial-" + uuid)) {
      folder = e.folder == data ? data2 : dest2;
    }
    fs::path p = folder / e.name;
    if (e.is_folder)
      write_file(p / "inside", "x");
    else
      write_file(p, "x");
    made.push_back(p);
  }
  // A link with a removable name, pointing at a folder that must survive.
  fs::create_directories(dir.path() / "precious");
  write_file(dir.path() / "precious" / "keep", "x");
  fs::create_symlink(dir.path() / "precious", data / (".restore-staging-local-1-" + uuid + "-l"));
  fs::create_symlink(dir.path() / "precious", data2 / (".restore-staging-local-1-" + uuid));

  // In a destination only what has stood unchanged for a day goes, and only
  // when no backup holds its lock.
  for (const auto& d : {dest, dest2}) {
    for (const auto& e : fs::directory_iterator(d)) {
      age_by(e.path(), kStaleBackupPartialSeconds + 60);
    }
  }
  const fs::path fresh_folder = dest / (".pennaroy-backup-1700000001.partial-" + uuid);
  const fs::path fresh_file =
      dest / (".pennaroy-encrypted-backup-1700000001.bwbackup.partial-" + uuid);
  write_file(fresh_folder / "inside", "x");
  age_by(fresh_folder / "inside", kStaleBackupPartialSeconds + 60);
  write_file(fresh_file, "x");
  age_by(fresh_file, kStaleBackupPartialSeconds - 60);
  const fs::path locked_folder = dest / (".pennaroy-backup-1700000002.partial-" + uuid);
  const fs::path locked_file =
      dest / (".pennaroy-encrypted-backup-1700000002.bwbackup.partial-" + uuid);
  write_file(locked_folder / "inside", "x");
  write_file(locked_file, "x");
  std::vector<UniqueFd> locks;
  for (const auto& p : {locked_folder, locked_file}) {
    age_by(p, kStaleBackupPartialSeconds + 60);
    locks.emplace_back(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(locks.back().get(), LOCK_EX | LOCK_NB), 0) << p;
  }

  for (const auto& d : {data, data2}) remove_backup_and_restore_leftovers(d);
  for (const auto& d : {dest, dest2}) remove_stale_backup_partials(d);
  for (std::size_t i = 0; i < std::size(entries); ++i) {
    EXPECT_EQ(fs::exists(fs::symlink_status(made[i])), !entries[i].removed) << made[i];
  }
  for (const auto& p : {fresh_folder, fresh_file, locked_folder, locked_file}) {
    EXPECT_TRUE(fs::exists(p)) << p << " is new or being written: kept";
  }
  locks.clear();
  remove_stale_backup_partials(dest);
  EXPECT_FALSE(fs::exists(locked_folder)) << "its lock released, a day old: removed";
  EXPECT_FALSE(fs::exists(locked_file));
  EXPECT_TRUE(fs::exists(fresh_folder)) << "changed within the day (an entry made in it)";
  EXPECT_TRUE(fs::is_symlink(data2 / (".restore-staging-local-1-" + uuid)));
  EXPECT_TRUE(fs::exists(dir.path() / "precious" / "keep"));
}

}  // namespace
}  // namespace pennaroy
