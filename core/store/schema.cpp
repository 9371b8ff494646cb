#include "store/schema.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/registry.h"
#include "store/savepoint.h"

namespace pennaroy {

namespace {

// Step 1: every table (columns in their declared order), the outbox index and
// the seed departments. `logo_path` of church_profile is added by step 2.
// The seed skips names already present before inserting: an ignored insert
// into an AUTOINCREMENT table would still advance sqlite_sequence, so a plain
// INSERT OR IGNORE would change the file at every open.
constexpr std::string_view kSchemaBatch = R"SQL(
PRAGMA foreign_keys = ON;

CREATE TABLE IF NOT EXISTS church_profile (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  church_name TEXT NOT NULL,
  address TEXT NOT NULL,
  city TEXT NOT NULL,
  state TEXT NOT NULL,
  zip_code TEXT NOT NULL,
  phone TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '',
  default_language TEXT NOT NULL DEFAULT 'English',
  date_format TEXT NOT NULL DEFAULT 'Auto',
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  full_name TEXT NOT NULL,
  username TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  role TEXT NOT NULL DEFAULT 'Treasurer',
  is_active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS donors (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  email TEXT NOT NULL DEFAULT '',
  phone TEXT NOT NULL DEFAULT '',
  preferred_language TEXT NOT NULL DEFAULT 'English',
  is_active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS funds (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL UNIQUE,
  description TEXT NOT NULL DEFAULT '',
  is_default INTEGER NOT NULL DEFAULT 0,
  fund_scope TEXT NOT NULL DEFAULT 'local',
  is_active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS accounts (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL UNIQUE,
  account_type TEXT NOT NULL DEFAULT 'Checking',
  opening_balance_cents INTEGER NOT NULL DEFAULT 0,
  description TEXT NOT NULL DEFAULT '',
  is_active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS departments (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL UNIQUE,
  description TEXT NOT NULL DEFAULT '',
  is_active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS weekly_donation_batches (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  title TEXT NOT NULL,
  week_start_date TEXT NOT NULL,
  week_end_date TEXT NOT NULL,
  deposit_date TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT 'open',
  notes TEXT NOT NULL DEFAULT '',
  counted_total_cents INTEGER NOT NULL DEFAULT 0,
  close_notes TEXT NOT NULL DEFAULT '',
  reopened_reason TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  closed_at TEXT
);

CREATE TABLE IF NOT EXISTS monthly_closes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  year INTEGER NOT NULL,
  month INTEGER NOT NULL,
  status TEXT NOT NULL DEFAULT 'open',
  notes TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  closed_at TEXT,
  UNIQUE(year, month)
);

CREATE TABLE IF NOT EXISTS annual_closes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  year INTEGER NOT NULL UNIQUE,
  status TEXT NOT NULL DEFAULT 'open',
  notes TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  closed_at TEXT
);

CREATE TABLE IF NOT EXISTS board_reports (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  monthly_close_id INTEGER NOT NULL,
  title TEXT NOT NULL,
  language TEXT NOT NULL DEFAULT 'English',
  executive_summary TEXT NOT NULL DEFAULT '',
  treasurer_notes TEXT NOT NULL DEFAULT '',
  generated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  FOREIGN KEY (monthly_close_id) REFERENCES monthly_closes(id)
);

CREATE TABLE IF NOT EXISTS expenses (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  expense_date TEXT NOT NULL,
  payee TEXT NOT NULL,
  fund TEXT NOT NULL,
  fund_id INTEGER,
  account TEXT NOT NULL,
  account_id INTEGER,
  amount_cents INTEGER NOT NULL CHECK (amount_cents > 0),
  category TEXT NOT NULL DEFAULT '',
  reference TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT 'posted',
  void_reason TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  FOREIGN KEY (fund_id) REFERENCES funds(id),
  FOREIGN KEY (account_id) REFERENCES accounts(id)
);

CREATE TABLE IF NOT EXISTS internal_transfers (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  transfer_date TEXT NOT NULL,
  from_fund TEXT NOT NULL,
  from_fund_id INTEGER,
  to_fund TEXT NOT NULL,
  to_fund_id INTEGER,
  from_account TEXT NOT NULL,
  from_account_id INTEGER,
  to_account TEXT NOT NULL,
  to_account_id INTEGER,
  amount_cents INTEGER NOT NULL CHECK (amount_cents > 0),
  reference TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT 'posted',
  void_reason TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  FOREIGN KEY (from_fund_id) REFERENCES funds(id),
  FOREIGN KEY (to_fund_id) REFERENCES funds(id),
  FOREIGN KEY (from_account_id) REFERENCES accounts(id),
  FOREIGN KEY (to_account_id) REFERENCES accounts(id)
);

CREATE TABLE IF NOT EXISTS conference_remittance_batches (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  remittance_date TEXT NOT NULL,
  account TEXT NOT NULL,
  account_id INTEGER,
  total_cents INTEGER NOT NULL CHECK (total_cents > 0),
  recipient TEXT NOT NULL DEFAULT '',
  reference TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT 'posted',
  void_reason TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  FOREIGN KEY (account_id) REFERENCES accounts(id)
);

CREATE TABLE IF NOT EXISTS conference_remittances (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  batch_id INTEGER,
  remittance_date TEXT NOT NULL,
  fund TEXT NOT NULL,
  fund_id INTEGER,
  account TEXT NOT NULL,
  account_id INTEGER,
  amount_cents INTEGER NOT NULL CHECK (amount_cents > 0),
  recipient TEXT NOT NULL DEFAULT '',
  reference TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT 'posted',
  void_reason TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  FOREIGN KEY (fund_id) REFERENCES funds(id),
  FOREIGN KEY (account_id) REFERENCES accounts(id)
);

CREATE TABLE IF NOT EXISTS audit_logs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  action TEXT NOT NULL,
  entity_type TEXT NOT NULL,
  entity_id INTEGER NOT NULL,
  summary TEXT NOT NULL,
  before_json TEXT NOT NULL DEFAULT '',
  after_json TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS audit_journal_outbox (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  event_key TEXT NOT NULL UNIQUE,
  action TEXT NOT NULL,
  entity_type TEXT NOT NULL,
  entity_id INTEGER NOT NULL,
  summary TEXT NOT NULL,
  before_json TEXT NOT NULL DEFAULT '',
  after_json TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  exported_at TEXT
);

CREATE INDEX IF NOT EXISTS idx_audit_journal_outbox_pending
  ON audit_journal_outbox (exported_at, id);

CREATE TABLE IF NOT EXISTS legal_acceptances (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  terms_version TEXT NOT NULL,
  accepted_language TEXT NOT NULL DEFAULT '',
  accepted_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS password_recovery (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  recovery_key_hash TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  last_used_at TEXT
);

CREATE TABLE IF NOT EXISTS donations (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  donation_date TEXT NOT NULL,
  donor_id INTEGER NOT NULL,
  weekly_batch_id INTEGER,
  fund TEXT NOT NULL,
  fund_id INTEGER,
  account TEXT NOT NULL,
  account_id INTEGER,
  amount_cents INTEGER NOT NULL CHECK (amount_cents > 0),
  reference TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT 'posted',
  void_reason TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  FOREIGN KEY (donor_id) REFERENCES donors(id),
  FOREIGN KEY (weekly_batch_id) REFERENCES weekly_donation_batches(id),
  FOREIGN KEY (fund_id) REFERENCES funds(id),
  FOREIGN KEY (account_id) REFERENCES accounts(id)
);

INSERT OR IGNORE INTO departments (name, description)
  SELECT column1, column2 FROM (VALUES
    ('General', 'General church operations'),
    ('Missions', 'Missions department'),
    ('Youth', 'Youth department'),
    ('Children', 'Children department'),
    ('Building', 'Building and maintenance'))
  WHERE column1 NOT IN (SELECT name FROM departments);
)SQL";

// Step 2: columns of early builds. An error (normally "duplicate column
// name") is dropped and the next one runs.
constexpr std::string_view kLegacyAlters[] = {
    "ALTER TABLE church_profile ADD COLUMN logo_path TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE weekly_donation_batches ADD COLUMN counted_total_cents INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE weekly_donation_batches ADD COLUMN close_notes TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE weekly_donation_batches ADD COLUMN reopened_reason TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE donations ADD COLUMN weekly_batch_id INTEGER",
    "ALTER TABLE donations ADD COLUMN void_reason TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE expenses ADD COLUMN void_reason TEXT NOT NULL DEFAULT ''",
};

// Step 3: columns added only when missing.
struct AddedColumn {
  std::string_view table;
  // Compared exactly, case included, with the name column of each table_info row.
  std::string_view column;
  // Run only when `column` is missing; it must add exactly that column, or the check never sees it
  // and the next open's ALTER fails as a duplicate, which stops init_database.
  std::string_view alter_sql;
};

// Checked in this order after step 2; the `batch_id` and `account_id` entries must exist before
// step 4 reads and writes them, and every `*_id` entry before step 5 fills and indexes it.
constexpr AddedColumn kAddedColumns[] = {
    {"funds", "fund_scope",
     "ALTER TABLE funds ADD COLUMN fund_scope TEXT NOT NULL DEFAULT 'local'"},
    {"church_profile", "date_format",
     "ALTER TABLE church_profile ADD COLUMN date_format TEXT NOT NULL DEFAULT 'Auto'"},
    {"conference_remittances", "batch_id",
     "ALTER TABLE conference_remittances ADD COLUMN batch_id INTEGER"},
    {"donations", "fund_id", "ALTER TABLE donations ADD COLUMN fund_id INTEGER"},
    {"donations", "account_id", "ALTER TABLE donations ADD COLUMN account_id INTEGER"},
    {"expenses", "fund_id", "ALTER TABLE expenses ADD COLUMN fund_id INTEGER"},
    {"expenses", "account_id", "ALTER TABLE expenses ADD COLUMN account_id INTEGER"},
    {"internal_transfers", "from_fund_id",
     "ALTER TABLE internal_transfers ADD COLUMN from_fund_id INTEGER"},
    {"internal_transfers", "to_fund_id",
     "ALTER TABLE internal_transfers ADD COLUMN to_fund_id INTEGER"},
    {"internal_transfers", "from_account_id",
     "ALTER TABLE internal_transfers ADD COLUMN from_account_id INTEGER"},
    {"internal_transfers", "to_account_id",
     "ALTER TABLE internal_transfers ADD COLUMN to_account_id INTEGER"},
    {"conference_remittance_batches", "account_id",
     "ALTER TABLE conference_remittance_batches ADD COLUMN account_id INTEGER"},
    {"conference_remittances", "fund_id",
     "ALTER TABLE conference_remittances ADD COLUMN fund_id INTEGER"},
    {"conference_remittances", "account_id",
     "ALTER TABLE conference_remittances ADD COLUMN account_id INTEGER"},
};

// Step 5: ids filled from exact names, then the date indexes.
constexpr std::string_view kBackfillBatch = R"SQL(
UPDATE donations SET fund_id = (SELECT id FROM funds WHERE funds.name = donations.fund LIMIT 1)
  WHERE fund_id IS NULL AND fund <> '';
UPDATE donations SET account_id = (SELECT id FROM accounts WHERE accounts.name = donations.account LIMIT 1)
  WHERE account_id IS NULL AND account <> '';
UPDATE expenses SET fund_id = (SELECT id FROM funds WHERE funds.name = expenses.fund LIMIT 1)
  WHERE fund_id IS NULL AND fund <> '';
UPDATE expenses SET account_id = (SELECT id FROM accounts WHERE accounts.name = expenses.account LIMIT 1)
  WHERE account_id IS NULL AND account <> '';
UPDATE internal_transfers SET from_fund_id = (SELECT id FROM funds WHERE funds.name = internal_transfers.from_fund LIMIT 1)
  WHERE from_fund_id IS NULL AND from_fund <> '';
UPDATE internal_transfers SET to_fund_id = (SELECT id FROM funds WHERE funds.name = internal_transfers.to_fund LIMIT 1)
  WHERE to_fund_id IS NULL AND to_fund <> '';
UPDATE internal_transfers SET from_account_id = (SELECT id FROM accounts WHERE accounts.name = internal_transfers.from_account LIMIT 1)
  WHERE from_account_id IS NULL AND from_account <> '';
UPDATE internal_transfers SET to_account_id = (SELECT id FROM accounts WHERE accounts.name = internal_transfers.to_account LIMIT 1)
  WHERE to_account_id IS NULL AND to_account <> '';
UPDATE conference_remittance_batches SET account_id = (SELECT id FROM accounts WHERE accounts.name = conference_remittance_batches.account LIMIT 1)
  WHERE account_id IS NULL AND account <> '';
UPDATE conference_remittances SET fund_id = (SELECT id FROM funds WHERE funds.name = conference_remittances.fund LIMIT 1)
  WHERE fund_id IS NULL AND fund <> '';
UPDATE conference_remittances SET account_id = (SELECT id FROM accounts WHERE accounts.name = conference_remittances.account LIMIT 1)
  WHERE account_id IS NULL AND account <> '';

CREATE INDEX IF NOT EXISTS idx_donations_fund_id_date ON donations (fund_id, donation_date);
CREATE INDEX IF NOT EXISTS idx_donations_account_id_date ON donations (account_id, donation_date);
CREATE INDEX IF NOT EXISTS idx_expenses_fund_id_date ON expenses (fund_id, expense_date);
CREATE INDEX IF NOT EXISTS idx_expenses_account_id_date ON expenses (account_id, expense_date);
CREATE INDEX IF NOT EXISTS idx_internal_transfers_from_fund_id_date ON internal_transfers (from_fund_id, transfer_date);
CREATE INDEX IF NOT EXISTS idx_internal_transfers_to_fund_id_date ON internal_transfers (to_fund_id, transfer_date);
CREATE INDEX IF NOT EXISTS idx_internal_transfers_from_account_id_date ON internal_transfers (from_account_id, transfer_date);
CREATE INDEX IF NOT EXISTS idx_internal_transfers_to_account_id_date ON internal_transfers (to_account_id, transfer_date);
CREATE INDEX IF NOT EXISTS idx_conference_remittances_fund_id_date ON conference_remittances (fund_id, remittance_date);
CREATE INDEX IF NOT EXISTS idx_conference_remittances_account_id_date ON conference_remittances (account_id, remittance_date);

-- Indexes that serve the list loaders (sign-in reads every list). Without
-- them SQLite builds a temporary index for the donor and weekly batch totals
-- at every sign-in and sorts the movements in a temporary tree. The totals'
-- indexes carry the status and amount so that the totals are read from the
-- index alone.
CREATE INDEX IF NOT EXISTS idx_donations_donor_id_total ON donations (donor_id, status, amount_cents);
CREATE INDEX IF NOT EXISTS idx_donations_weekly_batch_id_total ON donations (weekly_batch_id, status, amount_cents);
CREATE INDEX IF NOT EXISTS idx_donations_date ON donations (donation_date);
CREATE INDEX IF NOT EXISTS idx_expenses_date ON expenses (expense_date);
CREATE INDEX IF NOT EXISTS idx_conference_remittances_batch_id ON conference_remittances (batch_id);
)SQL";

// One conference_remittances row read for step 4; the fields follow the SELECT's column order.
struct UnbatchedRemittance {
  std::int64_t id = 0;
  std::string date;
  std::string fund;
  std::string account;
  std::int64_t amount_cents = 0;
  std::string recipient;
  std::string reference;
  std::string notes;
  // Always 'posted', because the query selects nothing else; it is copied into the new batch's
  // status.
  std::string status;
};

// Reads every posted remittance still without a batch, oldest id first. The whole list is gathered
// before any batch is written, so the loop in wrap_unbatched_remittances never updates
// conference_remittances while a statement is still stepping over it.
Result<std::vector<UnbatchedRemittance>> read_unbatched_remittances(Db& db) {
  PR_ASSIGN(Stmt stmt,
            db.prepare("SELECT id, remittance_date, fund, account, amount_cents, recipient, "
                       "reference, notes, status FROM conference_remittances "
                       "WHERE batch_id IS NULL AND status = 'posted' ORDER BY id ASC"));
  // A column that cannot be read in the strict kind ends the read with that column's error, and
  // step 4 then writes nothing.
  return collect_rows<UnbatchedRemittance>(stmt,
                                           [](const Stmt& row) -> Result<UnbatchedRemittance> {
                                             UnbatchedRemittance r;
                                             // Positions 0 to 8 must match the SELECT list;
                                             // reordering one side without the other puts text
                                             // into the wrong field or fails the integer reads.
                                             PR_ASSIGN(r.id, row.col_i64(0));
                                             PR_ASSIGN(r.date, row.col_text(1));
                                             PR_ASSIGN(r.fund, row.col_text(2));
                                             PR_ASSIGN(r.account, row.col_text(3));
                                             PR_ASSIGN(r.amount_cents, row.col_i64(4));
                                             PR_ASSIGN(r.recipient, row.col_text(5));
                                             PR_ASSIGN(r.reference, row.col_text(6));
                                             PR_ASSIGN(r.notes, row.col_text(7));
                                             PR_ASSIGN(r.status, row.col_text(8));
                                             return r;
                                           });
}

// The batch of one remittance and the remittance's pointer to it.
Status insert_batch_for(Db& db, const UnbatchedRemittance& r) {
  // Set only after the insert below has run; the update must never run with its initial 0.
  std::int64_t batch_id = 0;
  {
    // `?2` is used twice: as the batch's account text and to look up its account_id by exact name,
    // which stays NULL when no account has that name. The batch holds this one line, so its total
    // is the line's amount; the line's own CHECK (amount_cents > 0) keeps the batch's CHECK
    // (total_cents > 0) satisfied. For example, remittance 7 of 2500 cents gets a new batch
    // totalling 2500, and remittance 7 then points to that batch.
    PR_ASSIGN(Stmt insert,
              db.prepare("INSERT INTO conference_remittance_batches (remittance_date, account, "
                         "account_id, total_cents, recipient, reference, notes, status) "
                         "VALUES (?1, ?2, (SELECT id FROM accounts WHERE name = ?2 LIMIT 1), "
                         "?3, ?4, ?5, ?6, ?7)"));
    PR_TRY(insert.bind_all(r.date, r.account, r.amount_cents, r.recipient, r.reference, r.notes,
                           r.status));
    PR_TRY(insert.run());
    // Read right after the insert, before any other insert on this connection can replace it.
    batch_id = db.last_insert_rowid();
  }
  // The inner scope above has already ended the insert statement before this one is prepared.
  PR_ASSIGN(Stmt update, db.prepare("UPDATE conference_remittances SET batch_id = ?1, "
                                    "updated_at = CURRENT_TIMESTAMP WHERE id = ?2"));
  PR_TRY(update.bind_all(batch_id, r.id));
  // Once batch_id is set, the row no longer matches read_unbatched_remittances, so a later open
  // does not wrap it again.
  PR_TRY(update.run());
  return {};
}

// Step 4: each posted remittance without a batch gets a batch of its own.
// The batch insert and the remittance update share one savepoint, so a
// failure between them never leaves a batch without its line.
Status wrap_unbatched_remittances(Db& db) {
  // An empty list (every posted remittance already batched, or none at all) makes this step do
  // nothing.
  PR_ASSIGN(std::vector<UnbatchedRemittance> rows, read_unbatched_remittances(db));
  for (const UnbatchedRemittance& r : rows) {
    // With no transaction open, each savepoint's release commits, so a failure partway keeps the
    // remittances already wrapped, and the next open finds only the rest. The name is a fixed
    // identifier, as with_savepoint requires.
    PR_TRY(with_savepoint(db, "wrap_single_remittance", [&] { return insert_batch_for(db, r); }));
  }
  return {};
}

// Files made before departments had updated_at get it here. SQLite refuses
// ADD COLUMN with a CURRENT_TIMESTAMP default, so the default is the time of
// this migration as a constant text (SQLite's own clock and format, as
// CURRENT_TIMESTAMP would give); existing rows take it.
Status ensure_departments_updated_at(Db& db) {
  // Asked of the database so the default matches what CURRENT_TIMESTAMP would store, in the form
  // YYYY-MM-DD HH:MM:SS.
  PR_ASSIGN(Stmt now, db.prepare("SELECT datetime('now')"));
  PR_ASSIGN(bool has_row, now.step());
  // A SELECT with no FROM always gives one row, so this only guards the call.
  if (!has_row) return fail("the database gave no current time");
  PR_ASSIGN(std::string stamp, now.col_text(0));
  // Only digits, '-', ':' and ' ' ever reach the statement text.
  if (stamp.empty() || stamp.find_first_not_of("0123456789-: ") != std::string::npos) {
    // The stamp is pasted between quotes in the ALTER text, so only the characters checked above
    // may reach it.
    return fail("the database gave an unexpected current time: " + stamp);
  }
  // On a file that already has the column, including every file that step 1 created, the stamp is
  // computed but the ALTER never runs.
  return ensure_column_exists(
      db, "departments", "updated_at",
      "ALTER TABLE departments ADD COLUMN updated_at TEXT NOT NULL DEFAULT '" + stamp + "'");
}

}  // namespace

// Answers success when `column` is already present, and otherwise the ALTER's own result. A
// missing table gives no table_info rows, so the ALTER runs and its failure is the answer.
Status ensure_column_exists(Db& db, std::string_view table, std::string_view column,
                            std::string_view alter_sql) {
  {
    PR_ASSIGN(Stmt info, db.prepare("PRAGMA table_info(" + std::string(table) + ")"));
    for (;;) {
      PR_ASSIGN(bool has_row, info.step());
      if (!has_row) break;
      PR_ASSIGN(std::string name, info.col_text(1));
      if (name == column) return {};
    }
  }
  return db.exec(alter_sql);
}

namespace {

// The fixed tables of step 1, in the order they are created.
constexpr std::string_view kFixedTables[] = {
    "church_profile",
    "users",
    "donors",
    "funds",
    "accounts",
    "departments",
    "weekly_donation_batches",
    "monthly_closes",
    "annual_closes",
    "board_reports",
    "expenses",
    "internal_transfers",
    "conference_remittance_batches",
    "conference_remittances",
    "audit_logs",
    "audit_journal_outbox",
    "legal_acceptances",
    "password_recovery",
    "donations",
};

}  // namespace

// The fixed tables come first in creation order, then each registered part's tables in
// registration order; nothing is sorted or de-duplicated. A restore checks a file against this
// list.
std::vector<std::string_view> program_table_names() {
  std::vector<std::string_view> names(std::begin(kFixedTables), std::end(kFixedTables));
  // The returned pointer keeps these parts alive while they are read, even if another registry is
  // installed meanwhile.
  auto parts = registered_parts();
  for (const TablePart& part : parts->tables) {
    names.insert(names.end(), part.tables.begin(), part.tables.end());
  }
  return names;
}

// The order matters: step 1 must create the tables before any ALTER, step 3 adds the columns that
// steps 4 and 5 use, and the registered parts come last. The first failure outside step 2 stops
// the function and leaves the later steps for the next open. Every step is written to be repeated,
// so reopening a file already up to date changes nothing.
Status init_database(Db& db) {
  PR_TRY(db.exec(kSchemaBatch));
  // On a file created by step 1, every column except `logo_path` is already declared, so those
  // ALTERs fail and are skipped.
  for (std::string_view alter : kLegacyAlters) {
    (void)db.exec(alter);
  }
  for (const AddedColumn& c : kAddedColumns) {
    PR_TRY(ensure_column_exists(db, c.table, c.column, c.alter_sql));
  }
  // Runs before the registered parts, which can therefore rely on departments having updated_at.
  PR_TRY(ensure_departments_updated_at(db));
  // Runs before the backfill, whose UPDATE of conference_remittance_batches then also covers the
  // batches made here.
  PR_TRY(wrap_unbatched_remittances(db));
  PR_TRY(db.exec(kBackfillBatch));
  // The subsystems' own tables come after the fixed ones, so a file written
  // before a subsystem existed gains its tables at the next open.
  auto parts = registered_parts();
  for (const TablePart& part : parts->tables) {
    // Each part's create runs at every open and is followed directly by its own migrate, before
    // the next part's tables exist.
    PR_TRY(db.exec(part.create_sql));
    if (part.migrate != nullptr) PR_TRY(part.migrate(db));
  }
  return {};
}

// The connection is returned only after every step of init_database has succeeded; on any failure
// the error is the answer and the opened connection is not handed out.
Result<Db> open_validated_app_connection(const std::filesystem::path& path) {
  PR_ASSIGN(Db db, Db::open(path));
  PR_TRY(init_database(db));
  return db;
}

}  // namespace pennaroy
