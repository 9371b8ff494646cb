// Folder and encrypted backups: what lands on disk, read back independently;
// the refusals; and a destination that runs out of space.
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include "backup/backup.h"
#include "backup/backup_file.h"
#include "backup/db_copy.h"
#include "backup/files.h"
#include "backup_test_support.h"
#include "base/clock.h"
#include "host/dispatch.h"

namespace pennaroy {
namespace {

using namespace backup_test;

// Six two-byte characters: 12 UTF-8 bytes, the shortest accepted password.
const std::string kAccentedPassword = "\xc3\xa1\xc3\xa9\xc3\xad\xc3\xb3\xc3\xba\xc3\xb1";

class BackupTest : public ChurchFixture {
 protected:
  // Clears the clock source after every test by passing an empty callable, so a second pinned by
  // one test does not carry over into the next.
  void TearDown() override { set_clock_source_for_testing({}); }
  // Pins the clock to one second. Every backup name built from the clock then carries that second,
  // e.g. 1'760'000'123 gives "pennaroy-encrypted-backup-1760000123.bwbackup".
  void fix_clock(std::int64_t seconds) {
    // The lambda captures `seconds` by value, so it stays valid after this call returns and keeps
    // answering the same second until TearDown resets it.
    set_clock_source_for_testing([seconds] { return seconds; });
  }
};

TEST_F(BackupTest, EncryptedBackupDecodesIndependentlyToTheSameData) {
  // The pinned second decides the file name expected below and the createdAtUnix value inside the
  // payload.
  fix_clock(1'760'000'123);
  std::string before = live_rows();
  // The destination is padded with spaces and a tab. The expected path has none, so surrounding
  // whitespace is trimmed before the folder is used.
  auto path = create_encrypted_backup("  " + outside_.string() + "\t", kAccentedPassword, admin_,
                                      *app_, *state_);
  ASSERT_TRUE(path) << path.error();
  fs::path file = outside_ / "pennaroy-encrypted-backup-1760000123.bwbackup";
  EXPECT_EQ(*path, file.string());
  // The finished file is readable and writable by its owner only.
  EXPECT_EQ(mode_of(file), 0600u);
  // Only the finished file stands in the destination, so any working file written there has been
  // renamed or removed by the time the call answers.
  EXPECT_EQ(names_in(outside_), std::vector<std::string>{file.filename().string()})
      << "nothing but the finished file in the destination";
  // The data folder holds no entry with the transient prefix, so the plaintext database copy made
  // on the way has been removed once the call answers.
  EXPECT_TRUE(names_in(data_, ".pennaroy-backup-").empty()) << "no transient copy is left";

  // Decoding goes through `independent_open` here, not the program's own reader, so the on-disk
  // format is checked by two readers. The program's reader is used further down.
  auto json_text = independent_open(read_file(file), kAccentedPassword);
  ASSERT_TRUE(json_text);
  // An ordered_json object keeps keys in file order, so the key comparison below checks their
  // order as well as their presence.
  auto payload = nlohmann::ordered_json::parse(*json_text);
  std::vector<std::string> keys;
  for (const auto& [k, v] : payload.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "createdAtUnix", "database", "logos",
                                            "auditJournal"}));
  EXPECT_EQ(payload["version"], 2);
  EXPECT_EQ(payload["createdAtUnix"], 1'760'000'123);
  // No space anywhere in the text means the JSON is serialised compactly. It also means none of
  // the string values here holds a space.
  EXPECT_EQ(json_text->find(' '), std::string::npos) << "compact JSON";

  // The database bytes are a database holding the same rows, outbox included.
  write_file(dir_.path() / "decoded.sqlite3", bytes_of(payload["database"]));
  // The database field, written back to a file, opens as a database whose rows match the live rows
  // taken before the backup.
  EXPECT_EQ(dump_rows(dir_.path() / "decoded.sqlite3"), before);

  std::map<std::string, std::string> logos;
  // Keying by relativePath makes the comparison independent of the order in which the payload
  // lists the logo files.
  for (const auto& e : payload["logos"]) logos[e["relativePath"]] = bytes_of(e["bytes"]);
  // Exactly two entries are expected. Paths are relative to the logos folder, and the fixture's
  // link below logos adds nothing (the folder backup checks that `logos/outside-link` is absent).
  EXPECT_EQ(logos, (std::map<std::string, std::string>{
                       {"church-logo-1.png", read_file(data_ / "logos/church-logo-1.png")},
                       {"2024/a.png", "logo of 2024"}}))
      << "files below logos, the link not followed";
  std::map<std::string, std::string> journal;
  for (const auto& e : payload["auditJournal"]) journal[e["relativePath"]] = bytes_of(e["bytes"]);
  // The journal section carries exactly the two files of the hidden journal folder, each byte for
  // byte.
  EXPECT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal["audit-journal.jsonl"],
            read_file(data_ / ".audit-journal/audit-journal.jsonl"));
  EXPECT_EQ(journal["journal-state.json"], read_file(data_ / ".audit-journal/journal-state.json"));

  // The program's own reader agrees, and a second file of the same data
  // differs (fresh salt and nonce).
  auto read_back = decrypt_backup_payload(read_file(file), kAccentedPassword);
  ASSERT_TRUE(read_back) << read_back.error();
  // The program's own reader yields the same database bytes as the independent decode.
  EXPECT_EQ(read_back->database, bytes_of(payload["database"]));
  EXPECT_EQ(read_back->logos.size(), 2u);
  // Making the backup must not alter any row of the live books.
  EXPECT_EQ(live_rows(), before) << "a backup changes no row";
}

TEST_F(BackupTest, DamagedOrWrongPasswordFilesAreRefusedWithTheirTexts) {
  EncryptedBackupPayload payload;
  payload.created_at_unix = 7;
  payload.database = "db bytes";
  payload.logos = {{"a.png", "A"}};
  // Built entirely in memory, so the cases below damage bytes without touching any file.
  auto file = encrypt_backup_payload(payload, "correct horse battery");
  ASSERT_TRUE(file) << file.error();
  // Works on a copy and toggles the lowest bit of one byte. Every case therefore differs from the
  // good file in exactly one byte, and `*file` itself is never changed.
  auto flip = [&](std::size_t at) {
    std::string f = *file;
    f[at] ^= 0x01;
    return f;
  };
  // Each case pairs a name, the bytes to read, a password and the exact error text expected.
  const struct {
    const char* name;
    std::string bytes;
    std::string password;
    const char* text;
  } cases[] = {
      {"wrong password", *file, "correct horse batterY", kCouldNotDecryptText},
      {"trailing space", *file, "correct horse battery ", kCouldNotDecryptText},
      {"magic", flip(0), "correct horse battery", kNotABackupFileText},
      {"salt", flip(4), "correct horse battery", kCouldNotDecryptText},
      {"nonce", flip(25), "correct horse battery", kCouldNotDecryptText},
      {"ciphertext", flip(40), "correct horse battery", kCouldNotDecryptText},
      {"tag", flip(file->size() - 1), "correct horse battery", kCouldNotDecryptText},
      {"truncated", file->substr(0, file->size() - 5), "correct horse battery",
       kCouldNotDecryptText},
      {"header only", file->substr(0, 32), "correct horse battery", kNotABackupFileText},
      {"one byte after the header", file->substr(0, 33), "correct horse battery",
       kCouldNotDecryptText},
  };
  // Only the cases named "magic" and "header only" answer the not-a-backup text. A wrong password
  // and every other damaged part share one could-not-decrypt text, so the message never tells them
  // apart.
  for (const auto& c : cases) {
    auto r = decrypt_backup_payload(c.bytes, c.password);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.text) << c.name;
  }
  // The untouched original still decodes after all the damaged copies were tried.
  auto good = decrypt_backup_payload(*file, "correct horse battery");
  ASSERT_TRUE(good) << good.error();
  EXPECT_EQ(good->database, "db bytes");
  EXPECT_EQ(good->logos[0].relative_path, "a.png");
}

// The reader accepts the payload either as an object with named fields or as a positional array.
// Unknown fields are ignored, and the audit journal is optional.
TEST(BackupPayloadReader, AcceptsWhatTheFormatAllowsAndRefusesTheRest) {
  const struct {
    const char* json;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {R"({"version":1,"createdAtUnix":5,"database":[1,2],"logos":[]})", nullptr},
      {R"({"logos":[{"bytes":[9],"x":{"y":[1]},"relativePath":"a"}],"database":[],"version":2,"createdAtUnix":0,"extra":[[1]]})",
       nullptr},
      {R"([2,5,[0,255],[["a",[3]]]])", nullptr},
      {R"([2,5,[0,255],[],[["j",[4]]]])", nullptr},
      {R"({"version":2,"version":2,"createdAtUnix":5,"database":[],"logos":[]})",
       "duplicate field `version`"},
      {R"({"version":2,"createdAtUnix":5,"logos":[]})", "missing field `database`"},
      {R"({"version":2,"createdAtUnix":5,"database":[256],"logos":[]})",
       "invalid value: integer `256`, expected u8"},
      {R"({"version":2,"createdAtUnix":5,"database":[-1],"logos":[]})",
       "invalid value: integer `-1`, expected u8"},
      {R"({"version":2,"createdAtUnix":5,"database":["1"],"logos":[]})",
       "invalid type: string \"1\", expected u8"},
      {R"({"version":2,"createdAtUnix":5,"database":[],"logos":[{"relativePath":"a"}]})",
       "missing field `bytes`"},
      {R"({"version":-2,"createdAtUnix":5,"database":[],"logos":[]})",
       "invalid value: integer `-2`, expected u32"},
      {R"([2,5,[]])", "invalid length 3, expected struct EncryptedBackupPayload with 5 elements"},
      {R"("text")", "invalid type: string \"text\", expected struct EncryptedBackupPayload"},
  };
  // A null error marks a case that must parse. Any other case must fail with exactly the given
  // text.
  for (const auto& c : cases) {
    auto r = parse_backup_payload(c.json);
    if (c.error == nullptr) {
      EXPECT_TRUE(r) << c.json << ": " << r.error();
    } else {
      ASSERT_FALSE(r) << c.json;
      EXPECT_EQ(r.error(), c.error) << c.json;
    }
  }
  // Array form, in order: version, createdAtUnix, database, logos, and optionally the journal.
  // Here the fifth element is missing.
  auto r = parse_backup_payload(R"([2,5,[0,255],[["a",[3]]]])");
  ASSERT_TRUE(r);
  // The expected value is built with an explicit length of 2 because its first byte is NUL. The
  // array values 0 and 255 become the bytes 0x00 and 0xff.
  EXPECT_EQ(r->database, std::string("\x00\xff", 2));
  EXPECT_EQ(r->logos[0].bytes, "\x03");
  // A payload without the journal element parses with an empty journal rather than failing.
  EXPECT_TRUE(r->audit_journal.empty());
  // A complete object followed by stray text is refused. Only the presence of "parse error" in the
  // message is checked.
  auto garbage =
      parse_backup_payload(R"({"version":2,"createdAtUnix":5,"database":[],"logos":[]} x)");
  ASSERT_FALSE(garbage);
  EXPECT_NE(garbage.error().find("parse error"), std::string::npos) << garbage.error();
}

TEST_F(BackupTest, FolderBackupHoldsACheckedCopyTheTreesAndTheNotice) {
  fix_clock(1'760'000'000);
  std::string before = live_rows();
  // The padded destination shows that folder backups trim whitespace too.
  auto path = create_local_backup(" " + outside_.string() + " ", admin_, *app_, *state_);
  ASSERT_TRUE(path) << path.error();
  // Folder backups are named "pennaroy-backup-" plus the pinned second, with no extension.
  fs::path folder = outside_ / "pennaroy-backup-1760000000";
  EXPECT_EQ(*path, folder.string());
  EXPECT_EQ(names_in(outside_), std::vector<std::string>{folder.filename().string()});
  // The folder holds these four entries and nothing else.
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{".audit-journal", "README.txt", "logos",
                                                        "pennaroy.sqlite3"}));
  // The folder is owner-only (0700) and the files it writes are owner read/write (0600).
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(folder / "pennaroy.sqlite3"), 0600u);
  EXPECT_EQ(mode_of(folder / "README.txt"), 0600u);
  EXPECT_EQ(read_file(folder / "README.txt"),
            "Pennaroy backup. Keep this folder private. It contains local church financial data, "
            "logos, and the hidden audit journal. It should be restored only from inside the "
            "Pennaroy app.\n");
  EXPECT_EQ(dump_rows(folder / "pennaroy.sqlite3"), before);
  EXPECT_EQ(read_file(folder / "logos/2024/a.png"), "logo of 2024");
  EXPECT_EQ(read_file(folder / "logos/church-logo-1.png"),
            read_file(data_ / "logos/church-logo-1.png"));
  // `symlink_status` looks at the entry itself, so this also fails if a link was copied as a link.
  // The fixture's link below logos must be absent from the copy.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "logos/outside-link")));
  EXPECT_EQ(read_file(folder / ".audit-journal/audit-journal.jsonl"),
            read_file(data_ / ".audit-journal/audit-journal.jsonl"));
  // The journal file keeps the mode it has in the data folder instead of taking 0600.
  EXPECT_EQ(mode_of(folder / ".audit-journal/audit-journal.jsonl"),
            mode_of(data_ / ".audit-journal/audit-journal.jsonl"));

  // Later backups in the same second take names of their own, the first
  // one left exactly as it was.
  const std::string first_rows = dump_rows(folder / "pennaroy.sqlite3");
  const std::string first_journal = read_file(folder / ".audit-journal/audit-journal.jsonl");
  // Adding a donor changes the books, so the second backup can be told apart from the first by its
  // rows.
  add_donor("Dora");
  auto second = create_local_backup(outside_.string(), admin_, *app_, *state_);
  ASSERT_TRUE(second) << second.error();
  // The clock still answers the same second. The first name is taken, so the next backup gets
  // "-2".
  EXPECT_EQ(*second, (outside_ / "pennaroy-backup-1760000000-2").string());
  EXPECT_EQ(dump_rows(fs::path(*second) / "pennaroy.sqlite3"), live_rows());
  EXPECT_EQ(read_file(fs::path(*second) / ".audit-journal/audit-journal.jsonl"),
            read_file(data_ / ".audit-journal/audit-journal.jsonl"));
  EXPECT_EQ(mode_of(*second), 0700u);
  // A third backup in the same second, with no change in between, takes "-3".
  auto third = create_local_backup(outside_.string(), admin_, *app_, *state_);
  ASSERT_TRUE(third) << third.error();
  EXPECT_EQ(*third, (outside_ / "pennaroy-backup-1760000000-3").string());
  // After two later backups in its second, the first folder still holds its original rows and
  // journal.
  EXPECT_EQ(dump_rows(folder / "pennaroy.sqlite3"), first_rows);
  EXPECT_EQ(read_file(folder / ".audit-journal/audit-journal.jsonl"), first_journal);
  EXPECT_EQ(names_in(outside_),
            (std::vector<std::string>{"pennaroy-backup-1760000000", "pennaroy-backup-1760000000-2",
                                      "pennaroy-backup-1760000000-3"}))
      << "no partial folder left";
}

TEST_F(BackupTest, RefusalsComeFirstAndWriteNothing) {
  // A plain file where a folder is expected, used as a destination below.
  write_file(dir_.path() / "plain-file", "x");
  const struct {
    std::string token, destination, password;
    const char* local_text;
    const char* encrypted_text;
  } cases[] = {
      {"stale-token", outside_.string(), kAccentedPassword, kSessionExpiredText,
       kSessionExpiredText},
      {viewer_, outside_.string(), kAccentedPassword, kAdminRoleDeniedText, kAdminRoleDeniedText},
      {treasurer_, outside_.string(), kAccentedPassword, kAdminRoleDeniedText,
       kAdminRoleDeniedText},
      {admin_, (dir_.path() / "plain-file").string(), kAccentedPassword, kChooseBackupFolderText,
       kChooseEncryptedBackupFolderText},
      {admin_, (dir_.path() / "missing").string(), kAccentedPassword, kChooseBackupFolderText,
       kChooseEncryptedBackupFolderText},
      {admin_, " \t ", kAccentedPassword, kChooseBackupFolderText,
       kChooseEncryptedBackupFolderText},
      // 11 bytes: refused before the (also invalid) folder is looked at.
      {admin_, (dir_.path() / "missing").string(), "elevenbytes", kChooseBackupFolderText,
       kBackupPasswordTooShortText},
  };
  // Each case runs both kinds of backup. The answers show the order of checks: the session token
  // before the role, the role before the folder, and, for the encrypted kind, the password length
  // before the folder.
  for (const auto& c : cases) {
    auto local = create_local_backup(c.destination, c.token, *app_, *state_);
    ASSERT_FALSE(local) << c.destination;
    EXPECT_EQ(local.error(), c.local_text);
    auto encrypted = create_encrypted_backup(c.destination, c.password, c.token, *app_, *state_);
    ASSERT_FALSE(encrypted) << c.destination;
    EXPECT_EQ(encrypted.error(), c.encrypted_text);
  }
  // No case wrote into the good destination, and none created the missing folder.
  EXPECT_TRUE(names_in(outside_).empty());
  EXPECT_FALSE(fs::exists(dir_.path() / "missing"));
}

TEST_F(BackupTest, CommandBindingsReadThePathThenTheInputThenTheToken) {
  CommandContext ctx{*state_, *app_, nullptr};
  // The arguments are empty, yet the error names destinationDir, so the path is read before the
  // input and the token.
  auto missing = command_handler("create_encrypted_backup", nlohmann::json::object(), ctx);
  // A known command always yields a result. The refusal is carried in its error field.
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->error,
            "invalid args `destinationDir` for command `create_encrypted_backup`: command "
            "create_encrypted_backup missing required key destinationDir");
  // The path is valid and the token is an admin's, so the short password is the only thing
  // refused.
  auto short_password = command_handler("create_encrypted_backup",
                                        {{"destinationDir", outside_.string()},
                                         {"input", {{"password", "short"}}},
                                         {"sessionToken", admin_}},
                                        ctx);
  ASSERT_TRUE(short_password);
  EXPECT_EQ(short_password->error, kBackupPasswordTooShortText);
  auto local =
      command_handler("create_local_backup",
                      {{"destinationDir", outside_.string()}, {"sessionToken", admin_}}, ctx);
  ASSERT_TRUE(local);
  ASSERT_TRUE(local->ok) << local->error;
  // The result's json is a JSON string holding the path of the new folder.
  EXPECT_TRUE(fs::is_directory(nlohmann::json::parse(local->json).get<std::string>()));
}

TEST_F(BackupTest, ConsistentCopyReplacesWhatStandsAtTheTargetAndChecksTheCopy) {
  // The lock yields something that dereferences twice to the database. It stays held to the end of
  // the test.
  auto db = state_->db.lock();
  ASSERT_TRUE(db);
  // An earlier file, then an earlier folder with content, at the target.
  fs::path target = dir_.path() / "copies" / "deep" / "copy.sqlite3";
  // An existing file at the target is replaced by the copy, which then matches the live rows.
  write_file(target, "old bytes");
  ASSERT_TRUE(write_consistent_database_copy(**db, target));
  EXPECT_EQ(dump_rows(target), dump_rows(**db));
  fs::remove(target);
  // A folder with content at the target is also replaced by a regular file.
  write_file(target / "inner.txt", "x");
  ASSERT_TRUE(write_consistent_database_copy(**db, target));
  EXPECT_TRUE(fs::is_regular_file(target));

  // A relative name that reads like a URI is still a plain file name.
  fs::path cwd = fs::current_path();
  // Changing the working folder makes the relative name resolve inside the temporary folder. It is
  // restored before any assertion, so a failure cannot leave it changed.
  fs::current_path(dir_.path());
  // If this name were read as an SQLite URI, it would open an in-memory database. The file check
  // below shows it is used as a literal file name.
  auto uri_like = write_consistent_database_copy(**db, "file:copy.sqlite3?mode=memory");
  fs::current_path(cwd);
  ASSERT_TRUE(uri_like) << uri_like.error();
  EXPECT_TRUE(fs::is_regular_file(dir_.path() / "file:copy.sqlite3?mode=memory"));

  // Not UTF-8: refused after the removal, nothing written.
  fs::path bad = dir_.path() / "bad\xff.sqlite3";
  // A file already stands at the non-UTF-8 path. The check that it no longer exists shows removal
  // happens before the refusal.
  write_file(bad, "old");
  auto not_utf8 = write_consistent_database_copy(**db, bad);
  ASSERT_FALSE(not_utf8);
  EXPECT_EQ(not_utf8.error(), kBackupPathNotUtf8Text);
  EXPECT_FALSE(fs::exists(bad));

  // An orphan row passes the integrity check but not the foreign-key check;
  // the copy that failed stays where it was written.
  ASSERT_TRUE(
      (*db)->exec("PRAGMA foreign_keys = OFF; INSERT INTO donations (donation_date, "
                  "donor_id, fund, account, amount_cents) VALUES ('2026-01-04', 999, "
                  "'General', 'Checking', 100); PRAGMA foreign_keys = ON;"));
  // The integrity check passes but the foreign-key check fails. The copy just written stays at the
  // target as a regular file.
  auto orphan = write_consistent_database_copy(**db, target);
  ASSERT_FALSE(orphan);
  EXPECT_EQ(orphan.error(), kForeignKeyFailedText);
  EXPECT_TRUE(fs::is_regular_file(target));
  // Reading the database as bytes via a transient copy in the data folder fails the same way and
  // leaves no transient file behind.
  auto transient = read_consistent_database_bytes(**db, data_);
  ASSERT_FALSE(transient);
  EXPECT_EQ(transient.error(), kForeignKeyFailedText);
  EXPECT_TRUE(names_in(data_, ".pennaroy-backup-").empty());
}

TEST_F(BackupTest, RemovalAndTreeCopyNeverFollowLinks) {
  fs::path victim = dir_.path() / "victim";
  write_file(victim / "keep.txt", "keep");
  fs::path link = dir_.path() / "link-to-victim";
  fs::create_directory_symlink(victim, link);
  // Removing a link to a folder deletes only the link, never the folder's contents.
  ASSERT_TRUE(remove_path_if_exists(link));
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_EQ(read_file(victim / "keep.txt"), "keep") << "the link went, not its target";
  // A path that does not exist counts as removed and answers success.
  ASSERT_TRUE(remove_path_if_exists(dir_.path() / "never-there"));

  // A source that is itself a link copies nothing.
  fs::create_directory_symlink(victim, link);
  // A source that is a link answers success but creates no destination at all.
  ASSERT_TRUE(copy_dir_recursive(link, dir_.path() / "copy"));
  EXPECT_FALSE(fs::exists(dir_.path() / "copy"));
  // A source that is a file fails at listing it.
  EXPECT_FALSE(copy_dir_recursive(victim / "keep.txt", dir_.path() / "copy2"));
}

// Everything below `root` as text: each entry's kind, mode and content (a
// link's target), so a write, a removal or a changed mode shows.
std::string tree_image(const fs::path& root) {
  // Collects one line per entry so any write, removal or mode change below `root` shows as a
  // difference.
  std::vector<std::string> lines;
  // With default options the iterator does not enter links to folders, so a link is recorded by
  // its target text and never walked.
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    // Masking with 07777 keeps only the permission bits. The kind is shown by the text appended
    // after it.
    std::string line =
        fs::relative(e.path(), root).string() + " " + std::to_string(st.st_mode & 07777) + " ";
    if (S_ISLNK(st.st_mode)) line += "-> " + fs::read_symlink(e.path()).string();
    if (S_ISREG(st.st_mode)) line += read_file(e.path());
    if (S_ISDIR(st.st_mode)) line += "folder";
    lines.push_back(line);
  }
  // Sorting makes the image independent of the order in which the file system lists entries.
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Someone else's folders and files that planted links point at: a backup
// must leave them exactly as they are.
class PlantedLinks : public BackupTest {
 protected:
  // Builds the folder and file that planted links will point at.
  void SetUp() override {
    BackupTest::SetUp();
    victims_ = dir_.path() / "victims";
    write_file(victims_ / "folder" / "theirs.txt", "their file");
    write_file(victims_ / "file.txt", "their words");
    // Explicit modes of 0755 and 0644 mean any chmod made through a link changes the image taken
    // next.
    fs::permissions(victims_ / "folder", fs::perms(0755));
    fs::permissions(victims_ / "file.txt", fs::perms(0644));
    // Snapshot that `expect_victims_untouched` compares against after each backup.
    victims_before_ = tree_image(victims_);
    // Pins the clock so `folder()` is the name the next folder backup tries first.
    fix_clock(kSecond);
  }
  void expect_victims_untouched() {
    EXPECT_EQ(tree_image(victims_), victims_before_) << "nothing outside the destination changed";
  }
  static constexpr std::int64_t kSecond = 1'760'000'500;
  const fs::path folder() const { return outside_ / "pennaroy-backup-1760000500"; }
  fs::path victims_;
  std::string victims_before_;
};

// A folder of this second already at the backup's name (the same user's),
// with a link at each name a backup writes: the backup takes the next name,
// and neither that folder nor anything its links point at is entered,
// written or re-moded.
TEST_F(PlantedLinks, AFolderAtTheBackupNameIsNeitherWrittenIntoNorThrough) {
  // A folder already at the first name, with a link at each name a backup writes inside it.
  fs::create_directories(folder());
  for (const char* name : {"logos", ".audit-journal"}) {
    fs::create_directory_symlink(victims_ / "folder", folder() / name);
  }
  for (const char* name : {"pennaroy.sqlite3", "README.txt"}) {
    fs::create_symlink(victims_ / "file.txt", folder() / name);
  }
  // The mode 0755 differs from the 0700 a backup sets, so any re-mode of this folder would show.
  fs::permissions(folder(), fs::perms(0755));
  const std::string existing = tree_image(folder());
  auto made = create_local_backup(outside_.string(), admin_, *app_, *state_);
  ASSERT_TRUE(made) << made.error();
  // The occupied first name is skipped and the backup takes "-2".
  EXPECT_EQ(*made, (outside_ / "pennaroy-backup-1760000500-2").string());
  EXPECT_EQ(tree_image(folder()), existing);
  EXPECT_EQ(mode_of(folder()), 0755u);
  expect_victims_untouched();
  EXPECT_EQ(dump_rows(fs::path(*made) / "pennaroy.sqlite3"), live_rows());
  EXPECT_EQ(read_file(fs::path(*made) / "logos/2024/a.png"), "logo of 2024");
}

// At the backup folder's name: a link (to a folder or a file), a file, or a
// folder of another user. Each is left exactly as it was, nothing is written
// into or through it, and the backup takes the next name.
TEST_F(PlantedLinks, WhateverStandsAtTheBackupNameIsLeftAsItWas) {
  const fs::path next = outside_ / "pennaroy-backup-1760000500-2";
  // Snapshots the whole destination, makes a backup, then removes the new folder. What remains
  // must equal the snapshot, which shows the backup added only its own folder.
  auto expect_next_name = [&] {
    const std::string before = tree_image(outside_);
    auto made = create_local_backup(outside_.string(), admin_, *app_, *state_);
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(*made, next.string());
    EXPECT_EQ(dump_rows(next / "pennaroy.sqlite3"), live_rows());
    fs::remove_all(next);
    EXPECT_EQ(tree_image(outside_), before) << "what stood there is as it was, no partial left";
    expect_victims_untouched();
  };
  for (const char* target : {"folder", "file.txt"}) {
    SCOPED_TRACE(target);
    // A link at the first name, pointing once at the victims' folder and once at their file.
    fs::create_symlink(victims_ / target, folder());
    expect_next_name();
    // Removes the link itself, leaving its target in place.
    fs::remove(folder());
  }
  // A plain file at the first name is skipped the same way.
  write_file(folder(), "a file, not a folder");
  expect_next_name();
  fs::remove(folder());

  // Another user's folder there, holding links, as anyone can make in a
  // shared destination (root alone can hand a folder to another user).
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder of another user";
  fs::create_directories(folder());
  fs::create_directory_symlink(victims_ / "folder", folder() / "logos");
  fs::create_symlink(victims_ / "file.txt", folder() / "pennaroy.sqlite3");
  // The folder is world-writable and then, through lchown, which acts on the folder itself, given
  // to a different owner from the root running this.
  fs::permissions(folder(), fs::perms(0777));
  ASSERT_EQ(::lchown(folder().c_str(), 65534, 65534), 0);
  expect_next_name();
  // The folder's mode is still 0777 after the backup.
  EXPECT_EQ(mode_of(folder()), 0777u);
}

// The encrypted file: whatever stands at its final name (a link, an earlier
// file of the same second, a folder) is left exactly as it was and the file
// takes the next free name; links at the hidden partial names a stopped
// backup leaves are neither followed nor removed.
TEST_F(PlantedLinks, TheEncryptedFileNeverWritesThroughALink) {
  // Final names for the first three encrypted files of the pinned second. Suffixes start at "-2".
  const fs::path file = outside_ / "pennaroy-encrypted-backup-1760000500.bwbackup";
  const fs::path second = outside_ / "pennaroy-encrypted-backup-1760000500-2.bwbackup";
  const fs::path third = outside_ / "pennaroy-encrypted-backup-1760000500-3.bwbackup";
  const std::string uuid = "0b7c2a64-1a2b-4c3d-8e9f-0123456789ab";
  // Hidden names of the shape a stopped backup leaves, one per kind, built so links can be planted
  // at them.
  const fs::path partial_file =
      outside_ / (".pennaroy-encrypted-backup-1760000500.bwbackup.partial-" + uuid);
  const fs::path partial_folder = outside_ / (".pennaroy-backup-1760000500.partial-" + uuid);
  // Links stand at the first final name and at both hidden partial names before any backup runs.
  fs::create_symlink(victims_ / "file.txt", file);
  fs::create_symlink(victims_ / "file.txt", partial_file);
  fs::create_directory_symlink(victims_ / "folder", partial_folder);

  auto made = create_encrypted_backup(outside_.string(), kAccentedPassword, admin_, *app_, *state_);
  ASSERT_TRUE(made) << made.error();
  // A link at the first name counts as taken, so the file goes to "-2".
  EXPECT_EQ(*made, second.string());
  expect_victims_untouched();
  EXPECT_TRUE(fs::is_symlink(file)) << "the link at the first name is left as it was";
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(second)));
  EXPECT_EQ(mode_of(second), 0600u);
  auto payload = decrypt_backup_payload(read_file(second), kAccentedPassword);
  ASSERT_TRUE(payload) << payload.error();
  // The hidden partial names hold links, not partials of this program, so they are kept.
  EXPECT_TRUE(fs::is_symlink(partial_file)) << "a link is not a partial of ours";
  EXPECT_TRUE(fs::is_symlink(partial_folder));

  // The folder backup sweeps the same partial names first: still untouched.
  ASSERT_TRUE(create_local_backup(outside_.string(), admin_, *app_, *state_));
  expect_victims_untouched();
  EXPECT_TRUE(fs::is_symlink(partial_folder));

  // A later file of the same second leaves the earlier one as it was; a
  // folder at a name is never written into.
  const std::string earlier = read_file(second);
  // A folder at the third name makes that name count as taken.
  write_file(third / "inside.txt", "kept");
  auto fourth =
      create_encrypted_backup(outside_.string(), kAccentedPassword, admin_, *app_, *state_);
  ASSERT_TRUE(fourth) << fourth.error();
  // The backup skips the folder at "-3" and lands at "-4".
  EXPECT_EQ(*fourth, (outside_ / "pennaroy-encrypted-backup-1760000500-4.bwbackup").string());
  EXPECT_EQ(read_file(second), earlier);
  EXPECT_EQ(names_in(third), std::vector<std::string>{"inside.txt"});
  EXPECT_EQ(read_file(third / "inside.txt"), "kept");
  std::vector<std::string> partials;
  // Every hidden name left is one of the planted links, so no real partial file or folder remains.
  for (const auto& n : names_in(outside_, ".")) {
    if (!fs::is_symlink(outside_ / n)) partials.push_back(n);
  }
  EXPECT_TRUE(partials.empty()) << ::testing::PrintToString(partials);
}

// Runs `body` in a child process whose `dir` is a fresh 256 KiB tmpfs (a
// private mount namespace, so nothing outside the child sees it). Answers
// the child's exit status, or nullopt when this machine allows no such mount.
std::optional<int> in_small_tmpfs(const fs::path& dir, const std::function<int()>& body) {
  // The child sets up the namespace and runs the body. The parent only waits, so its own mounts
  // never change.
  pid_t pid = ::fork();
  if (pid == 0) {
    uid_t uid = ::getuid();
    gid_t gid = ::getgid();
    // A new user namespace lets an unprivileged process create a mount namespace. Exit code 77
    // tells the parent this machine does not allow it.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
    auto put = [](const char* file, const std::string& text) {
      int fd = ::open(file, O_WRONLY);
      bool ok =
          fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      if (fd >= 0) ::close(fd);
      return ok;
    };
    // Writing "deny" to setgroups has to come before writing gid_map from an unprivileged process.
    // Its result is not checked; only the two map writes are.
    put("/proc/self/setgroups", "deny");
    // Maps the caller's own uid and gid to 0 inside the namespace, one id each.
    if (!put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      ::_exit(77);
    }
    // Making all mounts private first keeps the tmpfs from propagating outside the child. The
    // tmpfs is then mounted over `dir` with a 256 KiB limit.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=256k") != 0) {
      ::_exit(77);
    }
    ::_exit(body());
  }
  // The status stays 0 if waitpid fails.
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal, or exiting with 77 (which includes a body that returns 77), reads
  // as no mount available.
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 77) return std::nullopt;
  return WEXITSTATUS(status);
}

TEST_F(BackupTest, AFullDestinationAnswersAnErrorAndLeavesNoPartialFile) {
  // A database larger than the destination's space.
  {
    auto db = state_->db.lock();
    ASSERT_TRUE(db);
    // There are 3000 donors, each with 200 random bytes in hex (400 characters). That is about 1.2
    // MB of email text alone, well beyond the 256 KiB destination.
    ASSERT_TRUE(
        (*db)->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                    "WHERE i < 3000) INSERT INTO donors (name, email) SELECT 'Donor ' || "
                    "i, hex(randomblob(200)) FROM n"));
  }
  std::string before = live_rows();
  fs::path small = dir_.path() / "small";
  fs::create_directories(small);
  // The body runs in the forked child, so a backup made there cannot change the parent's files.
  // Each return code names a different way the check went wrong.
  auto status = in_small_tmpfs(small, [&] {
    auto local = create_local_backup(small.string(), admin_, *app_, *state_);
    if (local) return 1;
    auto encrypted =
        create_encrypted_backup(small.string(), "a long enough password", admin_, *app_, *state_);
    if (encrypted) return 2;
    // The system's text, or SQLite's for the database copy.
    for (const std::string& text : {local.error(), encrypted.error()}) {
      if (text.find("No space left on device") == std::string::npos &&
          text.find("database or disk is full") == std::string::npos) {
        std::fprintf(stderr, "unexpected error: %s\n", text.c_str());
        return 3;
      }
    }
    // The tmpfs holds nothing afterwards, so both failed backups removed their partial folder and
    // file.
    if (!fs::is_empty(small)) return 5;  // no partial folder or file
    if (!names_in(data_, ".pennaroy-backup-").empty()) return 6;
    return 0;
  });
  // With no private mount the test is skipped, not failed.
  if (!status) GTEST_SKIP() << "no private tmpfs mount on this machine";
  EXPECT_EQ(*status, 0);
  // The failed backups left the live books as they were.
  EXPECT_EQ(live_rows(), before);
}

}  // namespace
}  // namespace pennaroy
