// Start-up: the private data folder and its modes, the database open, the
// lower-layer error texts and the refusal of a second copy on one folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error_text.h"
#include "base/guarded.h"
#include "host/startup.h"

// The current environment, copied into each child process by spawn_headless.
extern char** environ;

using namespace pennaroy;
namespace fs = std::filesystem;

namespace {

// Returns only the permission bits, including setuid, setgid and sticky. It returns 0xFFFFFFFF
// when stat fails, so a missing path never matches an expected mode. stat follows symbolic links.
unsigned mode_of(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0xFFFFFFFFu;
  return st.st_mode & 07777;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test gets a fresh mkdtemp folder. data_ sits at root_/xdg/kAppIdentifier, which is where
// the headless program's data folder lands when XDG_DATA_HOME is root_/xdg.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "pennaroy-startup-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in tmpl itself, so tmpl holds the created folder's name
    // afterwards.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    // Each test takes its own data folder: the folder lock taken by start-up
    // lasts as long as the process.
    data_ = root_ / "xdg" / kAppIdentifier;
  }
  void TearDown() override {
    // An empty source restores the real clock, so one test's fake clock cannot leak into later
    // tests.
    set_clock_source_for_testing({});
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing inside TearDown.
    fs::remove_all(root_, ec);
  }

  fs::path root_;
  fs::path data_;
};

// Starting from an empty folder must produce a 0700 data folder, a 0600 database file and a 0700
// journal folder, while leaving the logos folder uncreated.
TEST_F(StartupTest, FirstStartMakesPrivateFolderDatabaseAndJournal) {
  auto state = setup_app_state(data_);
  ASSERT_TRUE(state.has_value()) << state.error();

  EXPECT_EQ(mode_of(data_), 0700u);
  EXPECT_EQ(mode_of(data_ / "brackwold.sqlite3"), 0600u);
  EXPECT_EQ(mode_of(data_ / ".audit-journal"), 0700u);
  EXPECT_FALSE(fs::exists(data_ / "logos"));
  // Nothing else of start-up's own in the folder (SQLite's rollback journal
  // is gone once no transaction is open).
  std::vector<std::string> names;
  // directory_iterator never yields . or .., and its order is unspecified, hence the sort.
  for (const auto& e : fs::directory_iterator(data_)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".audit-journal", "brackwold.sqlite3"}));

  // The shared state holds the migrated connection and the journal folder.
  auto db = (*state)->db.lock();
  ASSERT_TRUE(db.has_value());
  auto stmt = (*db)->prepare("SELECT count(*) FROM departments");
  ASSERT_TRUE(stmt.has_value());
  ASSERT_TRUE(stmt->step().value_or(false));
  // Five department rows after start-up show that the connection held in the state has already
  // been migrated.
  EXPECT_EQ(stmt->col_i64(0).value_or(-1), 5);
  auto journal = (*state)->journal.lock();
  ASSERT_TRUE(journal.has_value());
  EXPECT_EQ(**journal, data_ / ".audit-journal");
  EXPECT_TRUE((*state)->sessions.lock().value()->empty());
  EXPECT_TRUE((*state)->auth_attempts.lock().value()->empty());
}

// Folders that already exist, logos included, are forced down to 0700, but only the folders
// themselves are changed.
TEST_F(StartupTest, ExistingFoldersAreMadePrivate) {
  fs::create_directories(data_ / "logos");
  fs::create_directories(data_ / ".audit-journal");
  ASSERT_EQ(::chmod(data_.c_str(), 0755), 0);
  ASSERT_EQ(::chmod((data_ / "logos").c_str(), 0755), 0);
  ASSERT_EQ(::chmod((data_ / ".audit-journal").c_str(), 0777), 0);
  { std::ofstream(data_ / "logos" / "logo.png") << "png"; }
  ASSERT_EQ(::chmod((data_ / "logos" / "logo.png").c_str(), 0644), 0);

  auto state = setup_app_state(data_);
  ASSERT_TRUE(state.has_value()) << state.error();
  EXPECT_EQ(mode_of(data_), 0700u);
  EXPECT_EQ(mode_of(data_ / "logos"), 0700u);
  EXPECT_EQ(mode_of(data_ / ".audit-journal"), 0700u);
  EXPECT_EQ(mode_of(data_ / "brackwold.sqlite3"), 0600u);
  // Files inside the logos folder keep their modes.
  EXPECT_EQ(mode_of(data_ / "logos" / "logo.png"), 0644u);
}

// A file SQLite cannot read stops start-up with SQLite's text. The file's contents and mode stay
// the same, and no journal folder is made, so the journal comes only after a successful open.
TEST_F(StartupTest, FileThatIsNotADatabaseEndsStartUpUntouched) {
  fs::create_directories(data_);
  const fs::path db_file = data_ / "brackwold.sqlite3";
  const std::string contents = "Offering notes for March\nnot a database at all\n";
  { std::ofstream(db_file, std::ios::binary) << contents; }
  ASSERT_EQ(::chmod(db_file.c_str(), 0644), 0);

  auto state = setup_app_state(data_);
  ASSERT_FALSE(state.has_value());
  EXPECT_EQ(state.error(), "file is not a database");
  EXPECT_EQ(read_file(db_file), contents);
  EXPECT_EQ(mode_of(db_file), 0644u);
  EXPECT_FALSE(fs::exists(data_ / ".audit-journal"));
}

// A missing path is not an error, and neither the file nor its parent folder is created.
TEST_F(StartupTest, SetPrivatePermissions) {
  const fs::path missing = root_ / "missing" / "file";
  EXPECT_TRUE(set_private_permissions(missing, 0600).has_value());
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_FALSE(fs::exists(root_ / "missing"));

  // Exactly the mode given: no other bit is kept.
  const fs::path file = root_ / "f";
  { std::ofstream(file) << "x"; }
  // 04755 includes setuid. Setting 0600 afterwards clears it along with every other bit.
  ASSERT_EQ(::chmod(file.c_str(), 04755), 0);
  ASSERT_TRUE(set_private_permissions(file, 0600).has_value());
  EXPECT_EQ(mode_of(file), 0600u);

  // Symbolic links are followed.
  const fs::path link = root_ / "link";
  fs::create_symlink(file, link);
  // The mode lands on the link's target.
  ASSERT_TRUE(set_private_permissions(link, 0640).has_value());
  EXPECT_EQ(mode_of(file), 0640u);
}

// The folder lock is held for the rest of the process, so a second setup on the same folder in
// this process is refused with kAlreadyRunningText.
TEST_F(StartupTest, SecondStartInTheSameProcessIsRefused) {
  auto first = setup_app_state(data_);
  ASSERT_TRUE(first.has_value()) << first.error();
  auto second = setup_app_state(data_);
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), kAlreadyRunningText);
}

// Any negative source gives clock_error_text. 9223372036 seconds times 10^9 is
// 9223372036000000000, which is still below INT64_MAX (9223372036854775807). 9223372037 times 10^9
// is larger, so it and INT64_MAX are refused.
TEST(StartupErrorTexts, ClockBefore1970AnswersTheClockError) {
  struct Case {
    std::int64_t source;
    bool ok;
    std::uint64_t value;
  } cases[] = {{-1, false, 0},
               {-86400 * 365, false, 0},
               {0, true, 0},
               {1700000000, true, 1700000000},
               // The last second 64-bit nanoseconds can count, and the one after it.
               {9223372036, true, 9223372036},
               {9223372037, false, 0},
               {INT64_MAX, false, 0}};
  for (const auto& c : cases) {
    set_clock_source_for_testing([&] { return c.source; });
    auto now = current_unix_seconds();
    ASSERT_EQ(now.has_value(), c.ok) << c.source;
    if (c.ok) {
      EXPECT_EQ(*now, c.value);
    } else {
      EXPECT_EQ(now.error(), clock_error_text());
      EXPECT_FALSE(now.error().empty());
    }
  }
  // With the real clock restored, the time must be later than a fixed past value.
  set_clock_source_for_testing({});
  auto real = current_unix_seconds();
  ASSERT_TRUE(real.has_value());
  EXPECT_GT(*real, 1700000000u);
}

// Leaving the block by exception while the guard is held poisons the value. The loop locks twice
// to show the failure does not clear itself after being reported.
TEST(StartupErrorTexts, PoisonedLockStaysPoisoned) {
  Guarded<int> value(std::in_place, 3);
  {
    auto ok = value.lock();
    ASSERT_TRUE(ok.has_value());
    **ok = 4;
  }
  // An ordinary release of the guard leaves the value unpoisoned.
  EXPECT_FALSE(value.is_poisoned());
  try {
    auto guard = value.lock();
    ASSERT_TRUE(guard.has_value());
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  for (int i = 0; i < 2; ++i) {
    auto again = value.lock();
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error(), "poisoned lock: another task failed inside");
  }
}

// io_error_text gives the same text for a raw errno and for a std::error_code with the same error.
TEST(StartupErrorTexts, MissingFolderGivesOsError2) {
  char tmpl[] = "/tmp/pennaroy-io-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const fs::path target = fs::path(tmpl) / "no-such-folder" / "export.csv";
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_LT(fd, 0);
  // errno is read right after the failed open, before any other call can change it.
  std::string text = io_error_text(errno);
  EXPECT_EQ(text, "No such file or directory (os error 2)");

  std::error_code ec;
  // create_directory makes no missing parents, so this fails with ENOENT.
  fs::create_directory(fs::path(tmpl) / "a" / "b", ec);
  ASSERT_TRUE(ec);
  EXPECT_EQ(io_error_text(ec), "No such file or directory (os error 2)");
  fs::remove_all(tmpl);
}

// A child process with pipes on its standard streams.
struct Child {
  pid_t pid = -1;
  int in = -1;
  int out = -1;
  int err = -1;
};

// Starts the headless program with stdin, stdout and stderr on pipes and with XDG_DATA_HOME
// replaced; the parent keeps the other ends. A pipe or spawn failure leaves pid at -1.
Child spawn_headless(const fs::path& xdg_data_home) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  Child child;
  // With close-on-exec set, only the dup2 copies reach the child. Otherwise each child would also
  // hold its own stdin write end, or another child's pipes, and closing the parent's end would
  // never give it end-of-file.
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0 ||
      ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    return child;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);

  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    // Any inherited XDG_DATA_HOME is dropped, so the one appended below is the only one.
    if (std::string_view(*e).starts_with("XDG_DATA_HOME=")) continue;
    env_text.emplace_back(*e);
  }
  env_text.push_back("XDG_DATA_HOME=" + xdg_data_home.string());
  std::vector<char*> env;
  for (auto& s : env_text) env.push_back(s.data());
  env.push_back(nullptr);
  // PENNAROY_HEADLESS_BIN is a macro naming the program to start.
  std::string bin = PENNAROY_HEADLESS_BIN;
  char* argv[] = {bin.data(), nullptr};

  if (::posix_spawn(&child.pid, bin.c_str(), &actions, nullptr, argv, env.data()) != 0) {
    child.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  // The parent keeps the write end of stdin and the read ends of the output pipes. Its copies of
  // the child's ends were closed above, so reads see end-of-file once the child exits.
  child.in = in_pipe[1];
  child.out = out_pipe[0];
  child.err = err_pipe[0];
  return child;
}

// Reads one line from `fd`, waiting at most `timeout`.
std::string read_line(int fd, std::chrono::milliseconds timeout) {
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The time left is recomputed on every byte, so the timeout bounds the whole line. A timeout,
    // end-of-file or read error returns whatever was gathered, which may be empty.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return line;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return line;
    char c;
    if (::read(fd, &c, 1) != 1) return line;
    if (c == '\n') return line;
    line += c;
  }
}

// Reads until end-of-file with no timeout, so it returns only once every write end of the pipe is
// closed, normally when the child exits.
std::string read_all(int fd) {
  std::string text;
  char buf[512];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  return text;
}

// Returns the exit code, 128 plus the signal number for a child killed by a signal, or -1 if
// waitpid fails.
int wait_status(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Uses a single write call and treats a short write as failure.
bool write_line(int fd, const std::string& line) {
  std::string text = line + "\n";
  return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

TEST_F(StartupTest, SecondCopyOnTheSameFolderExitsWhileTheFirstKeepsAnswering) {
  const fs::path xdg = root_ / "xdg";
  // An unknown command still gets an answer line, so any non-empty reply shows the first copy is
  // running and reading stdin.
  const std::string probe = R"({"cmd":"no_such_command","args":{}})";

  Child first = spawn_headless(xdg);
  ASSERT_GT(first.pid, 0);
  // An answer means the first copy finished start-up.
  ASSERT_TRUE(write_line(first.in, probe));
  std::string answer = read_line(first.out, std::chrono::seconds(60));
  ASSERT_FALSE(answer.empty()) << read_all(first.err);

  Child second = spawn_headless(xdg);
  ASSERT_GT(second.pid, 0);
  ::close(second.in);
  // The second copy's stdin is already closed, so it cannot wait for input. Reading stderr and
  // then stdout to end-of-file returns once it exits.
  std::string second_err = read_all(second.err);
  std::string second_out = read_all(second.out);
  // The refused copy exits with status 1, names the refusal on stderr and writes nothing to
  // stdout.
  EXPECT_EQ(wait_status(second.pid), 1);
  EXPECT_NE(second_err.find(kAlreadyRunningText), std::string::npos) << second_err;
  EXPECT_EQ(second_out, "");
  ::close(second.out);
  ::close(second.err);

  // The first copy still answers, the same way as before.
  ASSERT_TRUE(write_line(first.in, probe));
  // An unchanged answer shows the refused copy disturbed nothing in the first.
  EXPECT_EQ(read_line(first.out, std::chrono::seconds(60)), answer);
  ::close(first.in);
  // Closing its stdin lets the first copy end with status 0.
  EXPECT_EQ(wait_status(first.pid), 0);
  ::close(first.out);
  ::close(first.err);

  // Once the first copy has ended, a new one starts normally.
  Child third = spawn_headless(xdg);
  // The folder lock ends with the first process, so this third copy starts normally.
  ASSERT_GT(third.pid, 0);
  ASSERT_TRUE(write_line(third.in, probe));
  EXPECT_EQ(read_line(third.out, std::chrono::seconds(60)), answer);
  ::close(third.in);
  EXPECT_EQ(wait_status(third.pid), 0);
  ::close(third.out);
  ::close(third.err);
}

// The program reports the start-up failure on stderr, exits with 1 and leaves the unreadable file
// as it was.
TEST_F(StartupTest, ProgramWithAnUnreadableDatabaseExitsNamingTheCause) {
  fs::create_directories(data_);
  { std::ofstream(data_ / "brackwold.sqlite3") << "plain text\n"; }
  Child child = spawn_headless(root_ / "xdg");
  ASSERT_GT(child.pid, 0);
  ::close(child.in);
  std::string err = read_all(child.err);
  // stdout is drained so the child cannot block writing to it; its contents are not checked.
  read_all(child.out);
  EXPECT_EQ(wait_status(child.pid), 1);
  EXPECT_NE(err.find("file is not a database"), std::string::npos) << err;
  EXPECT_EQ(read_file(data_ / "brackwold.sqlite3"), "plain text\n");
  ::close(child.out);
  ::close(child.err);
}

}  // namespace
