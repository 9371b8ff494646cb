/*
 * Holds the shared benchmark fixtures: a large church database, a synthetic audit journal, a
 * scratch folder and small timing helpers. build_large_church hands the database to Builder, which
 * fills the tables inside one transaction using a generator seeded with a fixed value.
 * write_journal writes hash-chained journal lines and, when given a database, the matching audit
 * and outbox rows, then records the last sequence and hash in the state file. run_sqlite3_floor
 * times the sqlite3 shell as a whole process so that benchmarks have a floor to compare against,
 * and check, ms_since and median serve each benchmark's main.
 */
#include "large_church.h"

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <utility>

#include "audit/journal.h"
#include "base/uuid.h"

using namespace pennaroy;

namespace bench {

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The vector is taken by value, so sorting it leaves the caller's figures in their original order.
// With an even count this returns the upper of the two middle values: for 30 changes it returns
// the 16th smallest (index 15).
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void check(const Status& st, const char* what) {
  if (!st) {
    std::cerr << what << ": " << st.error() << "\n";
    std::exit(1);
  }
}

// Days since 1970-01-01 to a YYYY-MM-DD text (proleptic Gregorian).
std::string date_text(std::int64_t days) {
  // Shifts the count onto a calendar whose years begin on March 1, so the leap day falls at the
  // end of a year. Worked example: days 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10,
  // which yields d 1, m 1 and y 1969+1, so the result is 1970-01-01.
  days += 719468;
  // 146097 is the number of days in a 400-year Gregorian cycle. Subtracting 146096 before dividing
  // makes the division round down for negative counts, so dates before the epoch land in the right
  // era.
  std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  std::int64_t doe = days - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = yoe + era * 400;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March, so 0 becomes 3 and 10 and 11 become January and February.
  std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the March-based year before, so they move on to the next civil
  // year.
  if (m <= 2) ++y;
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", static_cast<long long>(y),
                static_cast<long long>(m), static_cast<long long>(d));
  return buf;
}

namespace {

// Keeps one generator for the whole build. Each pick advances it, so the data depends on how many
// picks are made and in what order.
struct Builder {
  Db& db;
  int scale = 1;
  std::mt19937_64 rng{20240601};

  // Both bounds are inclusive, so pick(0, 99) == 0 holds about once in a hundred draws.
  std::int64_t pick(std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
  }

  Stmt prepare(const char* sql) {
    auto s = db.prepare(sql);
    if (!s) {
      std::cerr << "prepare: " << s.error() << "\n";
      std::exit(1);
    }
    return std::move(*s);
  }

  // The statement is reset before each use so that one prepared statement can insert many rows.
  // Any failure ends the program through check.
  template <class... A>
  void insert(Stmt& s, const A&... args) {
    check(s.reset(), "reset");
    check(s.bind_all(args...), "bind");
    check(s.run(), "insert");
  }

  void build() {
    // Everything down to the COMMIT runs in this one transaction, so the rows are written together
    // instead of one commit per row.
    check(db.exec("BEGIN"), "begin");
    check(db.exec("INSERT INTO church_profile (id, church_name, address, city, state, zip_code, "
                  "phone, email) VALUES (1, 'Iglesia Adventista \"El Buen Pastor\"', "
                  "'1200 Main Street', 'Springfield', 'IL', '62701', '555-0100', "
                  "'treasurer@example.org');"
                  "INSERT INTO users (full_name, username, password_hash, role) VALUES "
                  "('Ada Treasurer', 'ada', 'not-a-hash', 'Admin');"),
          "profile");
    const char* funds[] = {"Tithe", "General Offering", "Missions", "Building Fund",
                           "Youth", "Pathfinders",      "Welfare",  "Camp Meeting"};
    const char* scopes[] = {"conference", "local",  "conference", "local",
                            "local",      "custom", "local",      "conference"};
    Stmt fund = prepare("INSERT INTO funds (name, description, fund_scope) VALUES (?1, ?2, ?3)");
    // Later rows store fund_id as index + 1, so ids and names match only when these eight funds
    // get ids 1 to 8 in this order. The same holds for the four accounts.
    for (int i = 0; i < 8; ++i) {
      insert(fund, funds[i], std::string("Money set apart for ") + funds[i], scopes[i]);
    }
    const char* accounts[] = {"Main Checking", "Savings", "Cash Box", "Conference Account"};
    const char* types[] = {"Checking", "Savings", "Cash", "External"};
    Stmt account = prepare(
        "INSERT INTO accounts (name, account_type, opening_balance_cents, description) "
        "VALUES (?1, ?2, ?3, ?4)");
    for (int i = 0; i < 4; ++i) insert(account, accounts[i], types[i], pick(0, 5'000'000), "");

    const char* first[] = {"María", "John",  "Ana",  "Peter", "Lucía",
                           "David", "Grace", "José", "Ruth",  "Samuel"};
    const char* last[] = {"García",  "Smith", "O'Brien", "Nguyen", "Müller",
                          "Johnson", "Pérez", "Brown",   "Okafor", "Kim"};
    Stmt donor = prepare(
        "INSERT INTO donors (name, email, phone, preferred_language, is_active) VALUES "
        "(?1, ?2, ?3, ?4, ?5)");
    // Names combine first[i % 10] with last[(i / 10) % 10] and then append i + 1, so all 300 are
    // distinct. Every third donor prefers Spanish, and donors 1, 26, 51 and so on (i % 25 == 0)
    // are inactive, which is 12 of the 300.
    for (int i = 0; i < kDonors; ++i) {
      std::string name =
          std::string(first[i % 10]) + " " + last[(i / 10) % 10] + " " + std::to_string(i + 1);
      insert(donor, name, "donor" + std::to_string(i + 1) + "@example.org",
             "555-" + std::to_string(1000 + i), i % 3 == 0 ? "Spanish" : "English",
             std::int64_t{i % 25 == 0 ? 0 : 1});
    }

    Stmt batch = prepare(
        "INSERT INTO weekly_donation_batches (title, week_start_date, week_end_date, "
        "deposit_date, status, notes, counted_total_cents, close_notes, closed_at) VALUES "
        "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    Stmt donation = prepare(
        "INSERT INTO donations (donation_date, donor_id, weekly_batch_id, fund, fund_id, "
        "account, account_id, amount_cents, reference, status) VALUES (?1, ?2, ?3, ?4, ?5, "
        "?6, ?7, ?8, ?9, ?10)");
    int next_donation = 0;
    for (int w = 0; w < kWeeklyBatches; ++w) {
      std::int64_t start = kFirstSunday + 7 * w;
      // The cumulative split makes the batches add up to exactly kDonations * scale. At scale 1,
      // week 0 ends at 240 and week 1 at 480, giving about 240 donations a week. The product is
      // done in 64 bits because at scale 16 it reaches about 4.16 billion, which is more than an
      // int can hold.
      int end_donation = static_cast<int>(static_cast<std::int64_t>(kDonations) * scale * (w + 1) /
                                          kWeeklyBatches);
      std::int64_t total = 0;
      std::vector<std::array<std::int64_t, 5>> rows;
      for (; next_donation < end_donation; ++next_donation) {
        // Amounts run from 500 to 200,000 cents in steps of 500. Voided rows stay out of the batch
        // total, which matches the snapshot query's sum of posted amounts only.
        std::int64_t amount = pick(1, 400) * 500;
        bool voided = pick(0, 99) == 0;
        if (!voided) total += amount;
        // A braced list evaluates its elements left to right, so the four picks in each row are
        // always drawn in this order.
        rows.push_back({pick(1, kDonors), pick(0, 7), pick(0, 1), amount, voided ? 1 : 0});
      }
      // Only the last two weeks are open. Those have a counted total of 0 and no closing time, and
      // the empty optional binds as NULL.
      bool open = w >= kWeeklyBatches - 2;
      // About one closed week in ten is counted 500 cents short, which is why its close note reads
      // "Short 5.00".
      std::int64_t counted = open ? 0 : total - (pick(0, 9) == 0 ? 500 : 0);
      insert(batch, "Week of " + date_text(start), date_text(start), date_text(start + 6),
             date_text(start + 1), open ? "open" : "closed",
             w % 10 == 0 ? "Communion Sabbath \u2014 special offering" : "", counted,
             open ? "" : (counted == total ? "Matches" : "Short 5.00"),
             open ? std::optional<std::string>{}
                  : std::optional<std::string>{date_text(start + 1) + " 18:30:00"});
      // The id is read right after the batch insert, before any donation insert can move
      // last_insert_rowid.
      std::int64_t batch_id = db.last_insert_rowid();
      for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto& r = rows[k];
        // Donation dates alternate between the week's first day and the day after. Every third row
        // has an empty reference.
        insert(donation, date_text(start + static_cast<std::int64_t>(k % 2)), r[0], batch_id,
               funds[r[1]], r[1] + 1, accounts[r[2]], r[2] + 1, r[3],
               k % 3 == 0 ? std::string() : "CHK " + std::to_string(1000 + k),
               r[4] ? "voided" : "posted");
      }
    }

    const char* payees[] = {"City Power & Light", "Springfield Water", "Office \"Depot\"",
                            "Grünwald Hardware",  "Pastor's Fund",     "Conference Camp"};
    const char* categories[] = {"Utilities", "Supplies", "Maintenance", "Ministry", ""};
    Stmt expense = prepare(
        "INSERT INTO expenses (expense_date, payee, fund, fund_id, account, account_id, "
        "amount_cents, category, reference, notes, status) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
        "?8, ?9, ?10, ?11)");
    // Dates fall anywhere in the 1,040 weeks. Amounts run from 100 to 250,000 cents, every fourth
    // expense has a two-line note, and about one in fifty is voided.
    for (int i = 0; i < kExpenses; ++i) {
      std::int64_t f = pick(0, 7), a = pick(0, 1);
      insert(expense, date_text(kFirstSunday + pick(0, 7 * kWeeklyBatches - 1)), payees[i % 6],
             funds[f], f + 1, accounts[a], a + 1, pick(100, 250'000), categories[i % 5],
             "INV-" + std::to_string(10'000 + i), i % 4 == 0 ? "Paid by check\nsee receipt" : "",
             pick(0, 49) == 0 ? "voided" : "posted");
    }

    Stmt transfer = prepare(
        "INSERT INTO internal_transfers (transfer_date, from_fund, from_fund_id, to_fund, "
        "to_fund_id, from_account, from_account_id, to_account, to_account_id, amount_cents, "
        "reference, notes) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    for (int i = 0; i < kTransfers; ++i) {
      // Adding 1 to 7 modulo 8 never returns f1, so a transfer never goes from a fund to itself.
      // For example, f1 = 6 with a pick of 3 gives 9 % 8 = 1. a2 = (a1 + 1) % 3 likewise always
      // differs from a1 among the first three accounts.
      std::int64_t f1 = pick(0, 7), f2 = (f1 + pick(1, 7)) % 8, a1 = pick(0, 2), a2 = (a1 + 1) % 3;
      insert(transfer, date_text(kFirstSunday + pick(0, 7 * kWeeklyBatches - 1)), funds[f1], f1 + 1,
             funds[f2], f2 + 1, accounts[a1], a1 + 1, accounts[a2], a2 + 1, pick(1000, 500'000),
             "TR-" + std::to_string(i + 1), "Board vote");
    }

    Stmt rbatch = prepare(
        "INSERT INTO conference_remittance_batches (remittance_date, account, account_id, "
        "total_cents, recipient, reference, notes) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    Stmt remittance = prepare(
        "INSERT INTO conference_remittances (batch_id, remittance_date, fund, fund_id, account, "
        "account_id, amount_cents, recipient, reference, notes) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
        "?7, ?8, ?9, ?10)");
    int next_line = 0;
    for (int m = 0; m < kRemittanceBatches; ++m) {
      // Batches are spaced by (m * 7300) / 240 days from kFirstSunday + 27, so about 30.4 days
      // apart: m = 1 adds 30 days and m = 239 adds 7269.
      std::string date = date_text(kFirstSunday + 27 + m * 365 * kYears / kRemittanceBatches);
      // Same cumulative split as the donations: 3000 / 240 = 12.5, so the batches alternate 12 and
      // 13 lines (m = 0 ends at 12, m = 1 at 25).
      int end_line =
          static_cast<int>(static_cast<std::int64_t>(kRemittances) * (m + 1) / kRemittanceBatches);
      std::vector<std::pair<std::int64_t, std::int64_t>> lines;
      std::int64_t total = 0;
      for (; next_line < end_line; ++next_line) {
        std::int64_t f = pick(0, 7), amount = pick(1000, 900'000);
        lines.push_back({f, amount});
        total += amount;
      }
      // The batch total is the sum of its own lines. It always uses the fourth account, whose id
      // is written as 4.
      insert(rbatch, date, accounts[3], std::int64_t{4}, total, "Illinois Conference",
             "REM-" + std::to_string(m + 1), "Monthly remittance");
      std::int64_t batch_id = db.last_insert_rowid();
      for (const auto& [f, amount] : lines) {
        insert(remittance, batch_id, date, funds[f], f + 1, accounts[3], std::int64_t{4}, amount,
               "Illinois Conference", "REM-" + std::to_string(m + 1), "");
      }
    }
    check(db.exec("COMMIT"), "commit");
  }
};

}  // namespace

// The same rows as the snapshot (remittance lines in one query), as the
// sqlite3 shell prints them with -json.
const char* const kSnapshotFloorSql = R"SQL(
SELECT church_name, address, city, state, zip_code, phone, email, default_language, COALESCE(date_format, 'Auto'), COALESCE(logo_path, '') FROM church_profile WHERE id = 1;
SELECT full_name, username, role FROM users WHERE username = 'ada' AND is_active = 1;
SELECT donors.id, donors.name, donors.email, donors.phone, donors.preferred_language, COALESCE(SUM(CASE WHEN donations.status = 'posted' THEN donations.amount_cents ELSE 0 END), 0) AS year_total_cents, CASE WHEN donors.is_active = 1 THEN 'Active' ELSE 'Inactive' END AS status FROM donors LEFT JOIN donations ON donations.donor_id = donors.id GROUP BY donors.id ORDER BY donors.name COLLATE NOCASE;
SELECT donations.id, donations.donation_date, donations.donor_id, donations.weekly_batch_id, donors.name, donations.fund, donations.fund_id, donations.account, donations.account_id, donations.amount_cents, donations.reference FROM donations INNER JOIN donors ON donors.id = donations.donor_id WHERE donations.status = 'posted' ORDER BY donations.donation_date DESC, donations.id DESC;
SELECT id, expense_date, payee, fund, fund_id, account, account_id, amount_cents, category, reference, notes FROM expenses WHERE status = 'posted' ORDER BY expense_date DESC, id DESC;
SELECT id, transfer_date, from_fund, from_fund_id, to_fund, to_fund_id, from_account, from_account_id, to_account, to_account_id, amount_cents, reference, notes FROM internal_transfers WHERE status = 'posted' ORDER BY transfer_date DESC, id DESC;
SELECT id, remittance_date, fund, fund_id, account, account_id, amount_cents, recipient, reference, notes, status FROM conference_remittances WHERE status = 'posted' ORDER BY remittance_date DESC, id DESC;
SELECT id, remittance_date, account, account_id, total_cents, recipient, reference, notes, status FROM conference_remittance_batches WHERE status = 'posted' ORDER BY remittance_date DESC, id DESC;
SELECT batch_id, id, remittance_date, fund, fund_id, account, account_id, amount_cents, recipient, reference, notes, status FROM conference_remittances WHERE status = 'posted' AND batch_id IS NOT NULL ORDER BY batch_id, id;
SELECT id, name, description, is_default, fund_scope, CASE WHEN is_active = 1 THEN 'Active' ELSE 'Inactive' END FROM funds ORDER BY name COLLATE NOCASE;
SELECT id, name, account_type, opening_balance_cents, CASE WHEN is_active = 1 THEN 'Active' ELSE 'Inactive' END, description FROM accounts ORDER BY name COLLATE NOCASE;
SELECT weekly_donation_batches.id, weekly_donation_batches.title, weekly_donation_batches.week_start_date, weekly_donation_batches.week_end_date, weekly_donation_batches.deposit_date, weekly_donation_batches.status, weekly_donation_batches.notes, COALESCE(weekly_donation_batches.counted_total_cents, 0) AS counted_total_cents, COALESCE(weekly_donation_batches.closed_at, '') AS closed_at, COALESCE(weekly_donation_batches.close_notes, '') AS close_notes, COALESCE(SUM(CASE WHEN donations.status = 'posted' THEN donations.amount_cents ELSE 0 END), 0) AS total_cents FROM weekly_donation_batches LEFT JOIN donations ON donations.weekly_batch_id = weekly_donation_batches.id GROUP BY weekly_donation_batches.id ORDER BY weekly_donation_batches.week_start_date DESC, weekly_donation_batches.id DESC;
SELECT id, name, description, CASE WHEN is_active = 1 THEN 'Active' ELSE 'Inactive' END FROM departments ORDER BY name COLLATE NOCASE;
)SQL";

SqliteFloorRun run_sqlite3_floor(const std::filesystem::path& db_path,
                                 const std::filesystem::path& script) {
  // The measured time includes starting the shell process, opening the database and printing, so
  // it compares like with like against a whole headless sign-in.
  std::string cmd = "sqlite3 -json '" + db_path.string() + "' < '" + script.string() + "'";
  auto start = Clock::now();
  FILE* pipe = popen(cmd.c_str(), "r");
  // When no process can be started, the result is all zero, which callers read as a failed shell.
  if (pipe == nullptr) return {};
  std::array<char, 1 << 16> buf;
  std::size_t bytes = 0;
  for (;;) {
    // The output is only counted, never kept. The buffer is reused for each read.
    std::size_t n = fread(buf.data(), 1, buf.size(), pipe);
    if (n == 0) break;
    bytes += n;
  }
  int rc = pclose(pipe);
  SqliteFloorRun run{ms_since(start), bytes};
  if (rc != 0) {
    std::cerr << "sqlite3 shell failed (status " << rc << ")\n";
    // A non-zero exit status clears bytes, because callers treat bytes == 0 as the sign that no
    // floor figure exists.
    run.bytes = 0;
  }
  return run;
}

void build_large_church(Db& db, int scale) { Builder{db, scale}.build(); }

// An empty keep means a temporary folder. A kept folder is created if missing and is never
// removed.
BenchFolder::BenchFolder(const std::filesystem::path& keep) : dir_(keep), temporary_(keep.empty()) {
  if (!temporary_) {
    std::filesystem::create_directories(dir_);
    return;
  }
  std::string templ = (std::filesystem::temp_directory_path() / "pennaroy-bench-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the string's own buffer, so templ then holds the created
  // folder's path.
  if (mkdtemp(templ.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  dir_ = templ;
}

BenchFolder::~BenchFolder() {
  if (!temporary_) return;
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(dir_, ec);
}

void write_journal(const std::filesystem::path& journal_dir, int lines, pennaroy::Db* church) {
  using namespace pennaroy;
  std::filesystem::create_directories(journal_dir);
  std::FILE* f = std::fopen((journal_dir / kJournalFileName).c_str(), "wb");
  if (f == nullptr) {
    std::perror("journal");
    std::exit(1);
  }
  std::optional<Stmt> audit_row, outbox_row;
  if (church != nullptr) {
    // When a church is given, all of its audit and outbox rows are written in one transaction,
    // which is committed only after the journal file is closed.
    check(church->exec("BEGIN"), "begin");
    auto prepared_audit = church->prepare(
        "INSERT INTO audit_logs (action, entity_type, entity_id, summary, after_json) "
        "VALUES (?1, ?2, ?3, ?4, ?5)");
    auto prepared_outbox = church->prepare(
        "INSERT INTO audit_journal_outbox (event_key, action, entity_type, entity_id, summary, "
        "after_json, exported_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, CURRENT_TIMESTAMP)");
    check(prepared_audit ? Status{} : fail(prepared_audit.error()), "prepare");
    check(prepared_outbox ? Status{} : fail(prepared_outbox.error()), "prepare");
    audit_row.emplace(std::move(*prepared_audit));
    outbox_row.emplace(std::move(*prepared_outbox));
  }
  AuditJournalEntry e;
  for (int i = 1; i <= lines; ++i) {
    e.sequence = static_cast<std::uint64_t>(i);
    // Timestamps rise by one second per line. The summary amount cycles through 25 to 424 dollars,
    // and the JSON carries an escaped dash and quotes.
    e.created_at_unix = 1'700'000'000 + static_cast<std::uint64_t>(i);
    e.action = "create";
    e.entity_type = "donation";
    e.entity_id = i;
    e.summary = "Donation created: $" + std::to_string(25 + i % 400) + ".00";
    e.before_json.clear();
    e.after_json = "{\"account\":\"Main Checking\",\"amountCents\":" + std::to_string(2500 + i) +
                   ",\"date\":\"2024-06-0" + std::to_string(1 + i % 9) +
                   "\",\"donorId\":" + std::to_string(1 + i % 300) +
                   ",\"fund\":\"Tithe\",\"reference\":\"CHK " + std::to_string(1000 + i) +
                   "\",\"status\":\"posted\",\"weeklyBatchId\":" + std::to_string(1 + i / 240) +
                   ",\"notes\":\"Sabbath offering \\u2014 \\\"main\\\" service\"}";
    // The previous entry's hash is copied before the new one is computed, so each line chains to
    // the one before it. The first line takes whatever entry_hash the entry held when constructed.
    e.previous_hash = e.entry_hash;
    // A fresh event key is set before the hash is computed, and the same key goes into the outbox
    // row.
    e.event_key = random_uuid_v4();
    e.entry_hash = audit_journal_entry_hash(e);
    if (church != nullptr) {
      check(audit_row->reset(), "reset");
      check(audit_row->bind_all(e.action, e.entity_type, e.entity_id, e.summary, e.after_json),
            "bind");
      check(audit_row->run(), "audit row");
      check(outbox_row->reset(), "reset");
      check(outbox_row->bind_all(*e.event_key, e.action, e.entity_type, e.entity_id, e.summary,
                                 e.after_json),
            "bind");
      check(outbox_row->run(), "outbox row");
    }
    std::string line = audit_journal_line_text(e);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), f);
  }
  std::fclose(f);
  if (church != nullptr) check(church->exec("COMMIT"), "commit");
  // The state file records the last line's sequence and hash, so it must be written after the loop
  // has finished the chain.
  check(write_audit_journal_state(journal_dir, {e.sequence, e.entry_hash}), "state file");
}

}  // namespace bench
