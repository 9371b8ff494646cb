// What a hand-written request can send that no page would: amounts beyond
// any church's books, dates no calendar has, and paths cut at a NUL or left
// relative. Each is refused before it is used and leaves the books untouched;
// and books that already hold such amounts stay readable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "admin_test_support.h"
#include "base/args.h"
#include "base/log.h"
#include "host/dispatch.h"
#include "period/period_lock.h"

using namespace pennaroy;
using namespace pennaroy::testing;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

class InputChecks : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    app_ = std::make_unique<FakeApp>(dir_.path());
    exec(R"(
      INSERT INTO funds (name) VALUES ('Tithe');
      INSERT INTO funds (name, fund_scope) VALUES ('Conference', 'conference');
      INSERT INTO accounts (name, opening_balance_cents) VALUES ('Checking', 500000);
      INSERT INTO accounts (name) VALUES ('Savings');
      INSERT INTO donors (name) VALUES ('Ana Ruiz'), ('Ben Cole');
      INSERT INTO weekly_donation_batches (title, week_start_date, week_end_date)
        VALUES ('Week 1', '2024-05-05', '2024-05-11');
    )");
  }

  json call(const std::string& name, json args) {
    if (!args.contains("sessionToken")) args["sessionToken"] = admin_token_;
    CommandContext ctx{state(), *app_, nullptr};
    auto answer = command_handler(name, args, ctx);
    EXPECT_TRUE(answer.has_value()) << name;
    if (!answer) return json{{"error", "not handled"}};
    if (!answer->ok) return json{{"error", answer->error}};
    return json{{"ok", json::parse(answer->json)}};
  }

  std::string error_of(const std::string& name, json args) {
    json answer = call(name, std::move(args));
    EXPECT_TRUE(answer.contains("error")) << name << " answered " << answer.dump();
    return answer.value("error", "");
  }

  json ok_of(const std::string& name, json args) {
    json answer = call(name, std::move(args));
    EXPECT_TRUE(answer.contains("ok")) << name << " answered " << answer.dump();
    return answer.value("ok", json());
  }

  // What a refusal must leave as it was: the rows of every table a money
  // command writes (each change also writes an audit row, an outbox row and
  // a journal line, so a changed row shows in their counts too).
  std::string books() {
    std::string out;
    for (const char* table :
         {"donations", "expenses", "internal_transfers", "conference_remittances",
          "conference_remittance_batches", "weekly_donation_batches", "accounts", "audit_logs",
          "audit_journal_outbox"}) {
      out += std::string(table) + " " +
             std::to_string(count(std::string("SELECT COUNT(*) FROM ") + table)) + "\n";
    }
    return out + "journal " + std::to_string(journal_line_count());
  }

  std::unique_ptr<FakeApp> app_;
};

// The same request shapes as the page sends, by position, with one amount.
json donation(std::int64_t cents, const char* date = "2024-05-06") {
  return json::array({date, 1, nullptr, "Tithe", "Checking", cents, "ref"});
}
json expense(std::int64_t cents, const char* date = "2024-05-06") {
  return json::array({date, "Payee", "Tithe", "Checking", cents, "Supplies", "", ""});
}
json transfer(std::int64_t cents, const char* date = "2024-05-06") {
  return json::array({date, "Tithe", "Tithe", "Checking", "Savings", cents, "", ""});
}

}  // namespace

// Every amount a command takes is refused above $1,000,000,000.00 either way,
// named in the text, before any rule that reads the books: the fund, the
// lock and the balance are never looked at, and nothing is written.
TEST_F(InputChecks, AmountsBeyondTheBoundAreRefusedAsTheyAreRead) {
  exec("INSERT INTO monthly_closes (year, month, status) VALUES (2024, 5, 'closed')");
  struct Case {
    const char* command;
    std::string field;
    std::function<json(std::int64_t)> args;
  };
  const std::vector<Case> cases = {
      {"create_donation", "amountCents",
       [](auto c) {
         return json{{"input", donation(c)}};
       }},
      {"update_donation", "amountCents",
       [](auto c) {
         json in = donation(c);
         in.insert(in.begin(), 1);
         return json{{"input", in}};
       }},
      {"create_expense", "amountCents",
       [](auto c) {
         return json{{"input", expense(c)}};
       }},
      {"update_expense", "amountCents",
       [](auto c) {
         json in = expense(c);
         in.insert(in.begin(), 1);
         return json{{"input", in}};
       }},
      {"create_internal_transfer", "amountCents",
       [](auto c) {
         return json{{"input", transfer(c)}};
       }},
      {"update_internal_transfer", "amountCents",
       [](auto c) {
         json in = transfer(c);
         in.insert(in.begin(), 1);
         return json{{"input", in}};
       }},
      {"create_conference_remittance", "amountCents",
       [](auto c) {
         return json{
             {"input", json::array({"2024-05-06", "Conference", "Checking", c, "Conf", "", ""})}};
       }},
      {"create_conference_remittance_batch", "amountCents",
       [](auto c) {
         json lines = json::array(
             {json::array({"Conference", 100, ""}), json::array({"Conference", c, "second line"})});
         return json{{"input", json::array({"2024-05-06", "Checking", "Conf", "", "", lines})}};
       }},
      {"create_account", "openingBalanceCents",
       [](auto c) {
         return json{{"input", json::array({"Vault", "Bank", c, ""})}};
       }},
      {"close_weekly_batch", "countedTotalCents",
       [](auto c) {
         return json{{"input", json::array({1, c, "counted"})}};
       }},
  };
  const std::string before = books();
  for (const Case& c : cases) {
    for (std::int64_t cents :
         {std::int64_t{100'000'000'001}, std::int64_t{-100'000'000'001},
          std::int64_t{5'000'000'000'000'000'000}, std::numeric_limits<std::int64_t>::min()}) {
      SCOPED_TRACE(std::string(c.command) + " " + std::to_string(cents));
      const std::string error = error_of(c.command, c.args(cents));
      EXPECT_NE(error.find("`" + c.field +
                           "` is too large: an amount may be at most "
                           "100000000000 cents ($1,000,000,000.00)"),
                std::string::npos)
          << error;
      EXPECT_NE(error.find(c.command), std::string::npos) << error;
    }
  }
  EXPECT_EQ(books(), before);

  // The bound itself is an amount like any other, either way.
  json account =
      ok_of("create_account", {{"input", json::array({"Vault", "Bank", -100'000'000'000, ""})}});
  exec("DELETE FROM monthly_closes");
  json lists = ok_of("create_donation", {{"input", donation(100'000'000'000)}});
  EXPECT_EQ(lists[1][0]["amountCents"], 100'000'000'000);
  expect_journal_sound();
}

// Books written before amounts were bounded: two gifts of 5e18 cents from
// one donor, and a second donor whose gifts come close to the bound. No
// list, summary, statement, balance or sign-in may fail on them; a total
// that fits is exact, and one beyond 64 bits is shown as the bound.
TEST_F(InputChecks, StoredSumsBeyondSixtyFourBitsNeverLockAnyoneOut) {
  exec(R"(
    INSERT INTO donations (donation_date, donor_id, weekly_batch_id, fund, fund_id, account,
                           account_id, amount_cents) VALUES
      ('2024-05-06', 1, 1, 'Tithe', 1, 'Checking', 1, 5000000000000000000),
      ('2024-05-07', 1, 1, 'Tithe', 1, 'Checking', 1, 5000000000000000000),
      ('2024-05-06', 2, NULL, 'Tithe', 1, 'Savings', 2, 5000000000000000000),
      ('2024-05-07', 2, NULL, 'Tithe', 1, 'Savings', 2, 4000000000000000000);
    INSERT INTO accounts (name, opening_balance_cents) VALUES
      ('Old Debt', -5000000000000000000), ('Older Debt', -5000000000000000000);
    INSERT INTO expenses (expense_date, payee, fund, fund_id, account, account_id, amount_cents)
      VALUES ('2024-05-09', 'X', 'Tithe', 1, 'Old Debt', 3, 5000000000000000000);
  )");
  // Ana: 1e19 does not fit; Ben: 5e18 + 4e18 = 9e18 does, exactly.
  json donors = ok_of("list_donors", json::object());
  ASSERT_EQ(donors.size(), 2u);
  EXPECT_EQ(donors[0]["name"], "Ana Ruiz");
  EXPECT_EQ(donors[0]["yearTotalCents"], kMax);
  EXPECT_EQ(donors[1]["yearTotalCents"], 9'000'000'000'000'000'000);

  json batches = ok_of("list_weekly_batches", json::object());
  EXPECT_EQ(batches[0]["totalCents"], kMax);
  EXPECT_EQ(batches[0]["differenceCents"], -kMax);

  json month = ok_of("get_monthly_summary", {{"input", json::array({2024, 5})}});
  // Income 1e19 + 9e18 clamps; the expense 5e18 is exact; net from the bound.
  EXPECT_EQ(month["totalIncomeCents"], kMax);
  EXPECT_EQ(month["totalExpenseCents"], 5'000'000'000'000'000'000);
  EXPECT_EQ(month["netCents"], kMax - 5'000'000'000'000'000'000);
  ok_of("get_annual_summary", {{"input", json::array({2024})}});
  json statements =
      ok_of("get_annual_donor_statements", {{"input", {{"year", 2024}, {"language", "English"}}}});
  ASSERT_EQ(statements.size(), 2u);
  EXPECT_EQ(statements[0]["totalCents"], kMax);
  ok_of("get_conference_report", {{"input", json::array({2024, 5})}});

  // Old Debt: -5e18 - 5e18 is below the range; the expense is refused by
  // the balance rule, which reads the nearest bound, not by an overflow.
  EXPECT_EQ(
      error_of("create_expense",
               {{"input", json::array({"2024-05-10", "Y", "Tithe", "Old Debt", 1, "", "", ""})}}),
      "Insufficient expense account balance for Old Debt. Available: "
      "-$92233720368547758.08. Requested: $0.01.");

  // A new gift from Ana is stored and answered: nothing after the commit fails.
  json lists = ok_of("create_donation", {{"input", donation(2500)}});
  EXPECT_EQ(lists[0][0]["yearTotalCents"], kMax);
  EXPECT_EQ(count("SELECT COUNT(*) FROM donations"), 5);

  auto token = sign_in("admin", kAdminPassword);
  ASSERT_TRUE(token) << token.error();
  expect_journal_sound();
}

// A date a command takes must be one a calendar has, checked after the
// lock's own reading (its texts first) and before the closed periods.
TEST_F(InputChecks, InputDatesMustBeCalendarDates) {
  struct Case {
    const char* date;
    const char* answer;  // "" when the date is taken
  };
  const std::vector<Case> cases = {
      {"2024-02-29", ""},
      {"2000-02-29", ""},
      {"2024-12-31", ""},
      {"2024-04-30", ""},
      {"2025-02-29", "Invalid date."},
      {"1900-02-29", "Invalid date."},
      {"2025-13-01", "Invalid date."},
      {"2025-00-05", "Invalid date."},
      {"2025-04-31", "Invalid date."},
      {"2025-01-00", "Invalid date."},
      {"2025/01/05", "Invalid date."},
      {"+024-05-01", "Invalid date."},
      {"2024-+5-01", "Invalid date."},
      {"2024-05-1x", "Invalid date."},
      {"2024-05-011", "Invalid date."},
      {"2024-05", "Invalid date."},
      // The lock's reading answers first, with its own texts.
      {"24-05-31", "Invalid year."},
      {"2024-5-31", "Invalid month."},
      {"abc", "Invalid date."},
      {"abcd", "Invalid year."},
  };
  auto conn = state().db.lock();
  ASSERT_TRUE(conn);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    auto st = ensure_input_date_editable(**conn, c.date);
    EXPECT_EQ(st ? std::string() : st.error(), c.answer);
  }
  // A stored date keeps the lenient reading: its row can still be voided.
  EXPECT_TRUE(ensure_month_editable(**conn, "2025-13-01"));
}

TEST_F(InputChecks, NoChangeLandsOnADateNoCalendarHas) {
  // Every month of 2025 closed, the year itself not: month 13 has no row.
  for (int m = 1; m <= 12; ++m) {
    exec("INSERT INTO monthly_closes (year, month, status) VALUES (2025, " + std::to_string(m) +
         ", 'closed')");
  }
  const std::string before = books();
  for (const char* date : {"2025-13-01", "2025-00-05", "2025-02-29"}) {
    SCOPED_TRACE(date);
    EXPECT_EQ(error_of("create_donation", {{"input", donation(100, date)}}), "Invalid date.");
    EXPECT_EQ(error_of("create_expense", {{"input", expense(100, date)}}), "Invalid date.");
    EXPECT_EQ(error_of("create_internal_transfer", {{"input", transfer(100, date)}}),
              "Invalid date.");
    EXPECT_EQ(error_of("create_conference_remittance",
                       {{"input", json::array({date, "Conference", "Checking", 1, "C", "", ""})}}),
              "Invalid date.");
    EXPECT_EQ(
        error_of("create_conference_remittance_batch",
                 {{"input", json::array({date, "Checking", "C", "", "",
                                         json::array({json::array({"Conference", 1, ""})})})}}),
        "Invalid date.");
    EXPECT_EQ(error_of("create_weekly_batch",
                       {{"input", json::array({"W", date, "2024-05-11", "", ""})}}),
              "Invalid date.");
  }
  // A correction may not move a stored row onto such a date either.
  exec(
      "INSERT INTO donations (donation_date, donor_id, fund, fund_id, account, account_id, "
      "amount_cents) VALUES ('2024-05-06', 1, 'Tithe', 1, 'Checking', 1, 100)");
  const std::string with_row = books();
  json moved = donation(100, "2024-02-30");
  moved.insert(moved.begin(), 1);
  EXPECT_EQ(error_of("update_donation", {{"input", moved}}), "Invalid date.");
  EXPECT_EQ(books(), with_row);
  exec("DELETE FROM donations");
  EXPECT_EQ(books(), before);

  // A weekly batch's end and deposit dates, which the lock does not read.
  for (json in : {json::array({"W", "2024-05-05", "2024-05-32", "", ""}),
                  json::array({"W", "2024-05-05", "2024-05-11", "2024-13-01", ""}),
                  json::array({"W", "2024-05-05", "next week", "", ""})}) {
    SCOPED_TRACE(in.dump());
    EXPECT_EQ(error_of("create_weekly_batch", {{"input", in}}), "Invalid date.");
  }
  EXPECT_EQ(books(), before);
  ok_of("create_weekly_batch", {{"input", json::array({"W", "2024-05-05", "2024-05-11", "", ""})}});
  ok_of("create_weekly_batch",
        {{"input", json::array({"W2", "2024-05-12", "2024-05-18", "2024-05-19", ""})}});

  // A row stored before this check, on a date no calendar has, can still be voided.
  exec(
      "INSERT INTO donations (donation_date, donor_id, fund, fund_id, account, account_id, "
      "amount_cents) VALUES ('2024-13-01', 1, 'Tithe', 1, 'Checking', 1, 100)");
  ok_of("void_donation",
        {{"input", json::array({count("SELECT MAX(id) FROM donations"), "wrong date"})}});
  expect_journal_sound();
}

// Every command that takes a path, with the path written four ways. A
// command that trims its path trims first and keeps the checks that come
// before it in its own order (the session gate, the password's length); then
// a path with a NUL, or a relative one, is refused before anything is looked
// at or touched; a blank one answers the command's own text. The text export
// uses its path exactly as given, so a space in front makes it relative.
TEST_F(InputChecks, PathsAreTrimmedThenRefusedWithANulOrRelative) {
  const fs::path folder = dir_.path() / "backups";
  fs::create_directories(folder / "older-backup");
  std::ofstream(folder / "older-backup" / "keep.txt") << "kept";
  std::ofstream(dir_.path() / "logo.png") << "png";
  std::ofstream(dir_.path() / "not-a-backup.bwbackup") << "plain words, no magic";
  fs::current_path(dir_.path());
  const std::string nul = std::string(1, '\0');
  const std::string password = "twelve-bytes";
  const std::string short_password = "eleven-byte";

  struct Command {
    const char* name;
    const char* key;
    fs::path absolute;       // a real path of the right kind, written around white space
    json trimmed_answer;     // {"ok": ...} or {"error": ...} for "  <absolute>\t"
    std::string blank_text;  // the command's own text for a blank path
  };
  const std::string kRelative = "a path must be absolute (start with \"/\")";
  const std::string kNul = "a path must not contain a NUL character";
  const std::vector<Command> commands = {
      {"create_local_backup",
       "destinationDir",
       folder,
       {{"ok", "made"}},
       "Please choose a valid folder for the backup."},
      {"create_encrypted_backup",
       "destinationDir",
       folder,
       {{"ok", "made"}},
       "Please choose a valid folder for the encrypted backup."},
      {"restore_local_backup",
       "backupDir",
       folder / "older-backup",
       {{"error", "This folder does not contain a Pennaroy backup database."}},
       "Please choose a valid backup folder."},
      {"restore_encrypted_backup",
       "backupFile",
       dir_.path() / "not-a-backup.bwbackup",
       {{"error", "This is not a valid encrypted Pennaroy backup file."}},
       "Please choose a valid encrypted backup file."},
      {"save_church_logo",
       "sourcePath",
       dir_.path() / "logo.png",
       {{"ok", "made"}},
       "Logo path is required."},
      {"save_text_file",
       "path",
       dir_.path() / "notes.txt",
       {{"error", "relative"}},
       "No file path selected."},
  };
  auto args_for = [&](const Command& c, const std::string& path, const std::string& pass) {
    return json{{c.key, path}, {"contents", "x"}, {"input", {{"password", pass}}}};
  };
  auto refusal = [](const Command& c, const std::string& fault) {
    return "invalid args `" + std::string(c.key) + "` for command `" + c.name + "`: " + fault;
  };

  const std::string before = books();
  for (const Command& c : commands) {
    SCOPED_TRACE(c.name);
    // Relative, NUL and blank: refused, nothing written anywhere.
    EXPECT_EQ(error_of(c.name, args_for(c, "backups/older-backup", password)),
              refusal(c, kRelative));
    EXPECT_EQ(error_of(c.name, args_for(c, c.absolute.string() + nul + "x", password)),
              refusal(c, kNul));
    EXPECT_EQ(error_of(c.name, args_for(c, " \t ", password)), c.blank_text);
    EXPECT_EQ(error_of(c.name, args_for(c, "", password)), c.blank_text);

    // White space around an absolute path.
    json answer = call(c.name, args_for(c, "  " + c.absolute.string() + "\t", password));
    if (c.trimmed_answer.contains("ok")) {
      ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    } else if (c.trimmed_answer["error"] == "relative") {
      EXPECT_EQ(answer.value("error", ""), refusal(c, kRelative));
    } else {
      EXPECT_EQ(answer.value("error", ""), c.trimmed_answer["error"]);
    }
  }
  EXPECT_EQ(books(), before);
  EXPECT_FALSE(fs::exists(dir_.path() / "notes.txt"));
  EXPECT_TRUE(fs::exists(folder / "older-backup" / "keep.txt"));
  // Exactly the two backups of the trimmed paths, inside the trimmed folder.
  std::vector<std::string> made;
  for (const auto& e : fs::directory_iterator(folder)) made.push_back(e.path().filename());
  std::sort(made.begin(), made.end());
  ASSERT_EQ(made.size(), 3u) << ::testing::PrintToString(made);
  EXPECT_EQ(made[0], "older-backup");
  EXPECT_TRUE(made[1].starts_with("pennaroy-backup-")) << made[1];
  EXPECT_TRUE(made[2].starts_with("pennaroy-encrypted-backup-")) << made[2];
  std::size_t logos = 0;
  for (const auto& e : fs::directory_iterator(dir_.path() / "logos")) {
    EXPECT_EQ(e.path().extension(), ".png");
    ++logos;
  }
  EXPECT_EQ(logos, 1u);

  // The checks the commands make before they look at the path keep their
  // place: the session first, then an encrypted command's password.
  for (const Command& c : commands) {
    if (std::string(c.name) == "save_text_file") continue;  // checked as it is read
    SCOPED_TRACE(c.name);
    json args = args_for(c, "backups", password);
    args["sessionToken"] = "stale-token";
    EXPECT_EQ(error_of(c.name, args), "Session expired. Please sign in again.");
  }
  for (const char* name : {"create_encrypted_backup", "restore_encrypted_backup"}) {
    SCOPED_TRACE(name);
    for (const std::string& path : {std::string("missing.bwbackup"), "/a" + nul + "b"}) {
      EXPECT_EQ(error_of(name, {{"destinationDir", path},
                                {"backupFile", path},
                                {"input", {{"password", short_password}}}}),
                "Backup password must be at least 12 characters.");
    }
  }
  // An absolute text export is written.
  ok_of("save_text_file", {{"path", (dir_.path() / "notes.txt").string()}, {"contents", "x"}});
  EXPECT_TRUE(fs::exists(dir_.path() / "notes.txt"));
}

TEST(LogLine, ARecordIsOneLineWithItsUtcTime) {
  EXPECT_EQ(log_line_text(1714564800, LogLevel::Warn, "app_lib", "rollback kept in /x"),
            "2024-05-01T12:00:00Z WARN app_lib: rollback kept in /x\n");
}

// The program's warnings reach its standard error: a start-up whose journal
// cannot take a pending event says so there, with the time.
TEST(LogLine, TheProgramWritesItsWarningsToStandardError) {
  TempDir home;
  auto run_host = [&](const fs::path& err_file) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int in = ::open("/dev/null", O_RDONLY);
      int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(in, 0);
      ::dup2(err, 2);
      ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
      ::execl(PENNAROY_HEADLESS_BIN, PENNAROY_HEADLESS_BIN, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  };
  run_host(home.path() / "first.txt");
  fs::path data_dir;
  for (const auto& e : fs::directory_iterator(home.path())) {
    if (e.is_directory()) data_dir = e.path();
  }
  ASSERT_FALSE(data_dir.empty());
  {
    auto db = Db::open(data_dir / "brackwold.sqlite3");
    ASSERT_TRUE(db);
    ASSERT_TRUE(
        db->exec("INSERT INTO audit_journal_outbox (event_key, action, entity_type, "
                 "entity_id, summary, before_json, after_json) VALUES ('k', 'create', "
                 "'fund', 1, 's', '', '')"));
  }
  std::ofstream(data_dir / ".audit-journal" / "audit-journal.jsonl") << "not json\n";
  run_host(home.path() / "second.txt");
  std::ifstream in(home.path() / "second.txt");
  std::string line;
  std::getline(in, line);
  // "2026-01-02T03:04:05Z WARN app_lib: Audit journal has committed ..."
  ASSERT_GT(line.size(), 21u) << line;
  EXPECT_EQ(line[4], '-');
  EXPECT_EQ(line[10], 'T');
  EXPECT_EQ(line.substr(19, 2), "Z ");
  EXPECT_EQ(line.substr(21, 75).rfind("WARN app_lib: Audit journal has committed events pending "
                                      "recovery: ",
                                      0),
            0u)
      << line;
}
