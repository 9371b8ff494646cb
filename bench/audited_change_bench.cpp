// Audited-change benchmark: opens the database of a large church after
// twenty years of use and records donations with create_donation, the most
// frequent write of the program, through the same code path as the
// dispatcher (gate, lock, checks, audited change, journal flush, reloads,
// answer). Prints the median time per call, where the time goes, and beside
// it a floor measured in the same run: the durable steps of one audited
// change done bare (the change's SQLite commit with the same settings, one
// appended journal line with its sync, the state file's write, sync and
// rename with the folder's sync, and the commit that marks the outbox row
// exported).
//
//   pennaroy-bench-audited-change [--calls N] [--keep DIR]
//
// Prints figures only; it checks nothing.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "access/sessions.h"
#include "audit/fault_point.h"
#include "audit/mutation.h"
#include "base/uuid.h"
#include "donations/donations.h"
#include "host/dispatch.h"
#include "large_church.h"
#include "store/schema.h"

namespace fs = std::filesystem;
using namespace pennaroy;
using namespace bench;

// The audit code of this program is compiled with its crash points switched
// on; here they only note when each step was reached.
namespace {
std::map<std::string, Clock::time_point>& reached() {
  static std::map<std::string, Clock::time_point> at;
  return at;
}
}  // namespace

namespace pennaroy {
void audit_fault_point(const char* name) { reached()[name] = Clock::now(); }
}  // namespace pennaroy

namespace {

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

Clock::time_point at(const char* point) {
  auto it = reached().find(point);
  if (it == reached().end()) {
    std::cerr << "crash point " << point << " was not reached\n";
    std::exit(1);
  }
  return it->second;
}

// The i-th donation: into the last (open) weekly batch, dated in its week.
nlohmann::json donation_input(int i) {
  const std::int64_t week_start = kFirstSunday + 7 * (kWeeklyBatches - 1);
  return {{"date", date_text(week_start + i % 7)},
          {"donorId", 1 + i % kDonors},
          {"weeklyBatchId", kWeeklyBatches},
          {"fund", "Tithe"},
          {"account", "Main Checking"},
          {"amountCents", 2500 + i},
          {"reference", "CHK " + std::to_string(5000 + i)}};
}

// One call through the dispatcher, in milliseconds, split at the audit
// code's steps.
struct Call {
  double before_commit = 0;  // binding, gate, lock, checks, savepoint, the change's rows
  double commit = 0;         // the savepoint's release: the SQLite commit
  double find = 0;           // flush: pending events and the journal's event keys
  double line = 0;           // flush: the journal line and its sync
  double state = 0;          // flush: the state file, its sync, rename and folder sync
  double mark = 0;           // flush: the commit marking the outbox row exported
  double after_flush = 0;    // reloads and the answer's JSON text
  double flush() const { return find + line + state + mark; }
  double durable_part() const { return before_commit + commit + flush(); }
  double whole() const { return durable_part() + after_flush; }
};

Call dispatched_call(CommandContext& ctx, const std::string& token, int i,
                     std::size_t& answer_bytes) {
  const nlohmann::json args = {{"input", donation_input(i)}, {"sessionToken", token}};
  const auto start = Clock::now();
  auto answer = command_handler("create_donation", args, ctx);
  const auto end = Clock::now();
  if (!answer || !answer->ok) {
    std::cerr << "create_donation: " << (answer ? answer->error : "not found") << "\n";
    std::exit(1);
  }
  answer_bytes = answer->json.size();
  Call c;
  c.before_commit = ms_between(start, at("before_commit"));
  c.commit = ms_between(at("before_commit"), at("after_commit"));
  c.find = ms_between(at("after_commit"), at("before_line_write"));
  c.line = ms_between(at("before_line_write"), at("after_line_write"));
  c.state = ms_between(at("after_line_write"), at("before_mark"));
  c.mark = ms_between(at("before_mark"), at("after_mark"));
  c.after_flush = ms_between(at("after_mark"), end);
  return c;
}

// The parts a dispatched call cannot split: the same command's steps run
// one by one as create_donation runs them.
struct Steps {
  double checks = 0;   // gate, lock, period lock, lookups, batch rule
  double rows = 0;     // savepoint, donation row, audit row, outbox row
  double reloads = 0;  // donors, donations, weekly batches
  double answer = 0;   // the answer's JSON text
};

Steps timed_steps(AppState& state, const std::string& token, int i) {
  auto input = Args(nlohmann::json{{"input", donation_input(i)}}, "create_donation")
                   .input<NewDonationInput>();
  check(input ? Status{} : Status(fail(input.error())), "input");
  const auto t0 = Clock::now();
  check(require_money_session(token, state.sessions) ? Status{} : Status(fail("gate")), "gate");
  auto db = state.db.lock();
  check(db ? Status{} : Status(fail(db.error())), "lock");
  auto checked = check_new_donation(**db, *input);
  check(checked ? Status{} : Status(fail(checked.error())), "checks");
  const auto t1 = Clock::now();
  check(record_new_donation(**db, state.journal, *checked), "record_new_donation");
  const auto t2 = Clock::now();
  auto lists = load_donation_lists(**db);
  check(lists ? Status{} : Status(fail(lists.error())), "reloads");
  const auto t3 = Clock::now();
  const std::string answer = to_json_text(*lists);
  const auto t4 = Clock::now();
  return {ms_between(t0, t1), ms_between(t1, at("before_commit")), ms_between(t2, t3),
          ms_between(t3, t4)};
}

// One floor run's steps, in milliseconds.
struct FloorTimes {
  double commit = 0, line = 0, state = 0, mark = 0;
  double whole() const { return commit + line + state + mark; }
};

// The floor: the same durable steps, done bare on a copy of the database.
struct Floor {
  Db db;
  fs::path journal_dir;
  Stmt donation, audit, outbox, mark;
  std::string line;

  void open(const fs::path& db_path, fs::path dir) {
    journal_dir = std::move(dir);
    fs::create_directories(journal_dir);
    auto opened = Db::open(db_path);
    check(opened ? Status{} : fail(opened.error()), "floor open");
    db = std::move(*opened);
    check(db.exec("PRAGMA foreign_keys = ON"), "floor pragma");
    donation = prepare(
        "INSERT INTO donations (donation_date, donor_id, weekly_batch_id, fund, fund_id, "
        "account, account_id, amount_cents, reference) VALUES (?1, ?2, ?3, 'Tithe', 1, "
        "'Main Checking', 1, ?4, ?5)");
    audit = prepare(
        "INSERT INTO audit_logs (action, entity_type, entity_id, summary, after_json) VALUES "
        "('create', 'donation', ?1, ?2, ?3)");
    outbox = prepare(
        "INSERT INTO audit_journal_outbox (event_key, action, entity_type, entity_id, summary, "
        "before_json, after_json) VALUES (?1, 'create', 'donation', ?2, ?3, '', ?4)");
    mark = prepare("UPDATE audit_journal_outbox SET exported_at = CURRENT_TIMESTAMP WHERE id = ?1");
    // A journal line of the program's length for such a donation.
    line = std::string(560, 'x') + "\n";
  }

  Stmt prepare(const char* sql) {
    auto s = db.prepare(sql);
    check(s ? Status{} : fail(s.error()), sql);
    return std::move(*s);
  }

  static void sync_or_die(int fd, bool data_only, const char* what) {
    if ((data_only ? ::fdatasync(fd) : ::fsync(fd)) != 0) {
      std::perror(what);
      std::exit(1);
    }
  }

  FloorTimes run_once(int i) {
    const std::string after(180, 'a');
    auto t0 = Clock::now();
    check(db.exec("BEGIN"), "floor begin");
    check(donation.reset(), "reset");
    check(donation.bind_all(date_text(kFirstSunday + 7 * (kWeeklyBatches - 1)),
                            std::int64_t{1 + i % kDonors}, std::int64_t{kWeeklyBatches},
                            std::int64_t{2500 + i}, "CHK"),
          "bind");
    check(donation.run(), "floor donation");
    const std::int64_t id = db.last_insert_rowid();
    check(audit.reset(), "reset");
    check(audit.bind_all(id, "Donation created: 2500", after), "bind");
    check(audit.run(), "floor audit row");
    check(outbox.reset(), "reset");
    check(outbox.bind_all(random_uuid_v4(), id, "Donation created: 2500", after), "bind");
    check(outbox.run(), "floor outbox row");
    const std::int64_t outbox_id = db.last_insert_rowid();
    check(db.exec("COMMIT"), "floor commit");
    auto t1 = Clock::now();

    int fd = ::open((journal_dir / "audit-journal.jsonl").c_str(),
                    O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      std::perror("floor line");
      std::exit(1);
    }
    sync_or_die(fd, true, "floor line sync");
    ::close(fd);
    auto t2 = Clock::now();

    const fs::path temp = journal_dir / ".journal-state.tmp";
    const std::string state_text = "{\n  \"sequence\": " + std::to_string(i + 1) +
                                   ",\n  \"lastHash\": \"" + std::string(64, '0') + "\"\n}";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, state_text.data(), state_text.size()) < 0) {
      std::perror("floor state");
      std::exit(1);
    }
    sync_or_die(fd, false, "floor state sync");
    ::close(fd);
    if (::rename(temp.c_str(), (journal_dir / "journal-state.json").c_str()) != 0) {
      std::perror("floor rename");
      std::exit(1);
    }
    int dir_fd = ::open(journal_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    sync_or_die(dir_fd, false, "floor folder sync");
    ::close(dir_fd);
    auto t3 = Clock::now();

    check(mark.reset(), "reset");
    check(mark.bind(1, outbox_id), "bind");
    check(mark.run(), "floor mark");
    auto t4 = Clock::now();
    return {ms_between(t0, t1), ms_between(t1, t2), ms_between(t2, t3), ms_between(t3, t4)};
  }
};

template <class T, class F>
double median_of(const std::vector<T>& runs, F field) {
  std::vector<double> v;
  for (const auto& r : runs) v.push_back(field(r));
  return median(v);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path keep;
  int calls = 300;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--keep" && i + 1 < argc)
      keep = argv[++i];
    else if (a == "--calls" && i + 1 < argc)
      calls = std::max(1, std::atoi(argv[++i]));
    else {
      std::cerr << "usage: pennaroy-bench-audited-change [--calls N] [--keep DIR]\n";
      return 2;
    }
  }
  BenchFolder folder(keep);
  const fs::path& dir = folder.path();
  // A kept folder starts empty: the floor copies the database afresh.
  fs::remove_all(dir / "floor");
  fs::remove_all(dir / ".audit-journal");
  fs::remove(dir / "brackwold.sqlite3");
  const fs::path db_path = dir / "brackwold.sqlite3";
  const fs::path journal_dir = dir / ".audit-journal";
  fs::create_directories(journal_dir);
  {
    auto opened = Db::open(db_path);
    check(opened ? Status{} : fail(opened.error()), "open");
    check(init_database(*opened), "init_database");
    auto start = Clock::now();
    build_large_church(*opened);
    std::cout << "database: " << db_path.string() << " (" << fs::file_size(db_path) / 1024
              << " KiB, built in " << static_cast<long>(ms_since(start)) << " ms)\n";
  }
  fs::create_directories(dir / "floor");
  fs::copy_file(db_path, dir / "floor" / "brackwold.sqlite3");

  // The program's way in: open, migrate, shared state, a signed-in Admin.
  auto opened = Db::open(db_path);
  check(opened ? Status{} : fail(opened.error()), "open");
  check(init_database(*opened), "init_database");
  AppState state(std::move(*opened), journal_dir);
  auto token = open_session(state.sessions, "ada", "Admin");
  check(token ? Status{} : fail(token.error()), "session");
  BenchApp app(dir);
  CommandContext ctx{state, app, nullptr};

  Floor floor;
  floor.open(dir / "floor" / "brackwold.sqlite3", dir / "floor" / ".audit-journal");

  int serial = 0;
  for (int i = 0; i < 3; ++i) {  // warm the page cache and the statements
    auto answer = command_handler(
        "create_donation", {{"input", donation_input(serial++)}, {"sessionToken", *token}}, ctx);
    if (!answer || !answer->ok) {
      std::cerr << "create_donation: " << (answer ? answer->error : "not found") << "\n";
      return 1;
    }
    floor.run_once(i);
  }

  // Whole calls through the dispatcher, each followed by one floor run.
  std::vector<Call> dispatched;
  std::vector<FloorTimes> floors;
  std::size_t answer_bytes = 0;
  for (int i = 0; i < calls; ++i) {
    dispatched.push_back(dispatched_call(ctx, *token, serial++, answer_bytes));
    floors.push_back(floor.run_once(i + 3));
  }
  // A few calls step by step, for what the dispatched calls cannot split.
  std::vector<Steps> steps;
  for (int i = 0; i < std::min(calls, 20); ++i)
    steps.push_back(timed_steps(state, *token, serial++));

  auto call = [&](auto field) { return median_of(dispatched, field); };
  auto step = [&](double Steps::*field) {
    return median_of(steps, [&](const Steps& s) { return s.*field; });
  };
  auto fm = [&](double FloorTimes::*field) {
    return median_of(floors, [&](const FloorTimes& f) { return f.*field; });
  };
  const double durable = call([](const Call& c) { return c.durable_part(); });
  const double floor_ms = median_of(floors, [](const FloorTimes& f) { return f.whole(); });

  // One figure per line: the label indented by its depth, the milliseconds
  // in one column.
  auto row = [](int depth, const std::string& label, double ms, const std::string& note = "") {
    std::printf("%*s%-*s %9.2f%s%s\n", 2 * depth, "", 50 - 2 * depth, label.c_str(), ms,
                note.empty() ? "" : "  ", note.c_str());
  };
  const std::string stepwise = "(" + std::to_string(steps.size()) + " calls step by step)";
  std::printf("\ncreate_donation through the dispatcher, %d calls (medians, ms)\n", calls);
  row(1, "whole call", call([](const Call& c) { return c.whole(); }),
      "(answer " + std::to_string(answer_bytes) + " bytes)");
  row(2, "up to the commit", call([](const Call& c) { return c.before_commit; }));
  row(3, "checks (gate, lock, period, lookups, batch)", step(&Steps::checks), stepwise);
  row(3, "change rows (savepoint, 3 inserts)", step(&Steps::rows), stepwise);
  row(2, "commit", call([](const Call& c) { return c.commit; }));
  row(2, "flush", call([](const Call& c) { return c.flush(); }));
  row(3, "find pending, journal event keys", call([](const Call& c) { return c.find; }));
  row(3, "journal line + sync", call([](const Call& c) { return c.line; }));
  row(3, "state file + sync + rename + folder sync", call([](const Call& c) { return c.state; }));
  row(3, "mark exported (commit)", call([](const Call& c) { return c.mark; }));
  row(2, "reloads + answer", call([](const Call& c) { return c.after_flush; }));
  row(3, "reloads (donors, donations, batches)", step(&Steps::reloads), stepwise);
  row(3, "answer JSON", step(&Steps::answer), stepwise);
  std::printf("\nfloor: the bare durable steps, one run after each call (medians, ms)\n");
  row(1, "whole", floor_ms);
  row(2, "commit of the change's 3 rows", fm(&FloorTimes::commit));
  row(2, "journal line + sync", fm(&FloorTimes::line));
  row(2, "state file + sync + rename + folder sync", fm(&FloorTimes::state));
  row(2, "mark exported (commit)", fm(&FloorTimes::mark));
  std::printf(
      "\nchecks + change + commit + flush: %.2f ms = %.2fx the floor (goal: at most 1.30x)\n",
      durable, durable / floor_ms);
  std::printf("reloads + answer, apart (the full lists the command answers): %.2f ms\n",
              call([](const Call& c) { return c.after_flush; }));

  return 0;
}
