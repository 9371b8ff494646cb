// A journal append cut short by a full disk must not leave a fragment that
// blocks later appends: the partial line is taken back and the next append
// starts cleanly.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "audit/journal.h"
#include "audit_test_support.h"

namespace fs = std::filesystem;
using namespace pennaroy;
using audit_test::read_file;

TEST(AuditJournalFullDisk, PartialLineIsTakenBackAndLaterAppendsWork) {
  fs::path dir = fs::temp_directory_path() / ("pennaroy-full-disk-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  ASSERT_TRUE(append_audit_journal_event_to_dir_with_key(
      dir, "create", "fund", 1, "Fund created: A", "", "{\"name\":\"A\"}", std::nullopt));
  fs::path file = dir / "audit-journal.jsonl";
  std::string before = read_file(file);
  ASSERT_FALSE(before.empty());

  // In a child, limit the file size so the next line can only be half written.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim {};
    lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(before.size() + 40);
    ::setrlimit(RLIMIT_FSIZE, &lim);
    auto st = append_audit_journal_event_to_dir_with_key(
        dir, "create", "fund", 2, "Fund created: B", "", std::string(400, 'x'), std::nullopt);
    ::_exit(st ? 1 : 0);  // the append must fail
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "append under a full disk reported success";
  EXPECT_EQ(read_file(file), before) << "a fragment of the failed line was left behind";

  ASSERT_TRUE(append_audit_journal_event_to_dir_with_key(
      dir, "create", "fund", 2, "Fund created: B", "", "{\"name\":\"B\"}", std::nullopt));
  auto state = read_audit_journal_state(dir);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->sequence, 2u);
  fs::remove_all(dir);
}
