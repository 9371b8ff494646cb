// The database layout of a new file, and the in-place migration of files
// written by earlier builds.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "added_subsystems.h"
#include "store/db.h"
#include "store/schema.h"

using namespace pennaroy;
namespace fs = std::filesystem;

namespace {

// Fixture giving each test its own temporary directory that holds one database file. The file is
// created by whichever connection opens it first, and TearDown deletes the whole directory, so no
// test sees a file left by another. The raw and validated openers both point at the same path, so
// a test can write a layout one way and reopen it the other way.
class SchemaTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the trailing six X characters in place, which is why the buffer is passed
  // through data() rather than as a copy. A null return fails the test in SetUp, and gtest then
  // skips the test body, so dir_ is only used once it names a real directory.
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "pennaroy-schema-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  // The error_code overload of remove_all keeps cleanup from throwing if the directory is already
  // gone or partly unreadable. Any failure here is ignored on purpose so it cannot mask the test's
  // own result.
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Every helper below opens this single path, so a raw connection and a validated connection in
  // the same test look at the same file.
  fs::path db_path() const { return dir_ / "brackwold.sqlite3"; }

  // Opens the file with no schema work at all. Tests use this to plant an old layout before the
  // validated open, or to look at a file whose validated open has failed. A failed open is
  // recorded through EXPECT_TRUE together with the error text.
  Db open_raw() {
    auto db = Db::open(db_path());
    EXPECT_TRUE(db.has_value()) << db.error();
    return std::move(*db);
  }

  // Opens through the application's validated entry point. The tests below expect this call to
  // create the full schema on an empty file, to migrate an old layout in place, and to return
  // SQLite's own error text when the file cannot be used.
  Db open_validated() {
    auto db = open_validated_app_connection(db_path());
    EXPECT_TRUE(db.has_value()) << db.error();
    return std::move(*db);
  }

  // Set once in SetUp from the mkdtemp result and read by db_path and TearDown.
  fs::path dir_;
};

// Because ASSERT_TRUE sits inside a void helper, a failing statement ends only this helper. The
// calling test keeps running, with the failure and the SQL text recorded.
void exec_ok(Db& db, const std::string& sql) {
  auto st = db.exec(sql);
  ASSERT_TRUE(st.has_value()) << st.error() << "\n" << sql;
}

// Every row of the first column-set of a query, each value rendered with its
// storage class so that 1 and '1' differ.
std::vector<std::vector<std::string>> query(Db& db, const std::string& sql) {
  // Each value is rendered by its SQLite storage class: integer 1 becomes "1", text '1' becomes
  // "'1'", NULL becomes "NULL", and a float becomes "real:" followed by its value. Expected rows
  // in the tests are written in this same form.
  std::vector<std::vector<std::string>> rows;
  auto stmt = db.prepare(sql);
  EXPECT_TRUE(stmt.has_value()) << stmt.error() << "\n" << sql;
  // A statement that fails to prepare yields no rows, so the caller's comparison fails visibly
  // instead of stepping a missing statement.
  if (!stmt) return rows;
  for (;;) {
    // step returns true while a row is available and false once the statement is done. Both an
    // error and the end of the rows leave the loop; the error has already been recorded just
    // above.
    auto more = stmt->step();
    EXPECT_TRUE(more.has_value()) << more.error();
    if (!more || !*more) break;
    std::vector<std::string> row;
    for (int i = 0; i < stmt->column_count(); ++i) {
      sqlite3_stmt* h = stmt->handle();
      // The default branch covers TEXT and BLOB alike and wraps them in single quotes. Type names
      // such as INTEGER in table_info output therefore come back as "'INTEGER'", and callers strip
      // those quotes.
      switch (sqlite3_column_type(h, i)) {
        case SQLITE_NULL: row.push_back("NULL"); break;
        case SQLITE_INTEGER: row.push_back(std::to_string(sqlite3_column_int64(h, i))); break;
        case SQLITE_FLOAT:
          row.push_back("real:" + std::to_string(sqlite3_column_double(h, i)));
          break;
        default: {
          const unsigned char* p = sqlite3_column_text(h, i);
          // The length comes from sqlite3_column_bytes rather than from a terminating NUL, so
          // values with embedded NUL bytes keep their full length.
          row.push_back("'" +
                        std::string(reinterpret_cast<const char*>(p),
                                    static_cast<std::size_t>(sqlite3_column_bytes(h, i))) +
                        "'");
        }
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Returns a fixed placeholder unless the query gives exactly one row of one column. A query that
// returns nothing, or more than one value, then fails the caller's comparison instead of indexing
// past the end of the rows.
std::string scalar(Db& db, const std::string& sql) {
  auto rows = query(db, sql);
  if (rows.size() != 1 || rows[0].size() != 1) return "<no single value>";
  return rows[0][0];
}

// sqlite_master rowid follows creation order, which is what the new-file test compares against.
// sqlite_sequence is left out because SQLite creates it by itself for AUTOINCREMENT tables.
std::vector<std::string> table_names(Db& db) {
  std::vector<std::string> names;
  for (auto& row : query(db,
                         "SELECT name FROM sqlite_master WHERE type = 'table' "
                         "AND name <> 'sqlite_sequence' ORDER BY rowid")) {
    // Removes the single quotes that query adds around text values, so a row of "'users'" becomes
    // users.
    names.push_back(row[0].substr(1, row[0].size() - 2));
  }
  return names;
}

// Columns as "name TYPE [NOT NULL] [DEFAULT x] [PK]", in physical order.
std::vector<std::string> columns_of(Db& db, const std::string& table) {
  std::vector<std::string> out;
  for (auto& r : query(db, "PRAGMA table_info(" + table + ")")) {
    auto unquote = [](const std::string& s) { return s.substr(1, s.size() - 2); };
    std::string c = unquote(r[1]) + " " + unquote(r[2]);
    if (r[3] == "1") c += " NOT NULL";
    // dflt_value is the default's SQL text. A text default arrives as "''English''": unquote
    // removes query's outer pair and leaves 'English' with its own quotes, while CURRENT_TIMESTAMP
    // arrives bare. This is why kColumns spells the two kinds of default differently.
    if (r[4] != "NULL") c += " DEFAULT " + unquote(r[4]);
    // pk is the column's position within the primary key, so any nonzero value marks a key column.
    if (r[5] != "0") c += " PK";
    out.push_back(c);
  }
  return out;
}

// Everything a file holds: the schema entries and every row of every table.
std::string dump(Db& db) {
  // The first pass lists every schema entry, including indexes and triggers, with its SQL text.
  // The second pass prints every row of every table, sqlite_sequence included, so even a moved
  // AUTOINCREMENT counter makes two dumps differ.
  std::string out;
  for (auto& row :
       query(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid")) {
    for (auto& v : row) out += v + "|";
    out += "\n";
  }
  for (auto& row : query(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
    std::string table = row[0].substr(1, row[0].size() - 2);
    out += "== " + table + "\n";
    // Rows are ordered by rowid, so the dump is stable across opens as long as the rows themselves
    // do not change.
    for (auto& r : query(db, "SELECT * FROM " + table + " ORDER BY rowid")) {
      for (auto& v : r) out += v + "|";
      out += "\n";
    }
  }
  return out;
}

// Fixed tables in the creation order a new file is expected to have. The list also drives the
// per-table checks, and it keeps tables added by other subsystems out of the index,
// unique-constraint and empty-table checks.
const std::vector<std::string> kTables = {"church_profile",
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
                                          "donations"};

// Expected columns per table in the exact string form columns_of produces, in physical order. The
// keys cover every entry of kTables, and the new-file test looks each one up with at(), which
// throws on a missing key.
const std::map<std::string, std::vector<std::string>> kColumns = {
    {"church_profile",
     {"id INTEGER PK", "church_name TEXT NOT NULL", "address TEXT NOT NULL", "city TEXT NOT NULL",
      "state TEXT NOT NULL", "zip_code TEXT NOT NULL", "phone TEXT NOT NULL DEFAULT ''",
      "email TEXT NOT NULL DEFAULT ''", "default_language TEXT NOT NULL DEFAULT 'English'",
      "date_format TEXT NOT NULL DEFAULT 'Auto'",
      "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP",
      "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP", "logo_path TEXT NOT NULL DEFAULT ''"}},
    {"users",
     {"id INTEGER PK", "full_name TEXT NOT NULL", "username TEXT NOT NULL",
      "password_hash TEXT NOT NULL", "role TEXT NOT NULL DEFAULT 'Treasurer'",
      "is_active INTEGER NOT NULL DEFAULT 1", "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP",
      "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"}},
    {"donors",
     {"id INTEGER PK", "name TEXT NOT NULL", "email TEXT NOT NULL DEFAULT ''",
      "phone TEXT NOT NULL DEFAULT ''", "preferred_language TEXT NOT NULL DEFAULT 'English'",
      "is_active INTEGER NOT NULL DEFAULT 1", "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP",
      "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"}},
    {"funds",
     {"id INTEGER PK", "name TEXT NOT NULL", "description TEXT NOT NULL DEFAULT ''",
      "is_default INTEGER NOT NULL DEFAULT 0", "fund_scope TEXT NOT NULL DEFAULT 'local'",
      "is_active INTEGER NOT NULL DEFAULT 1", "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP",
      "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"}},
    {"accounts",
     {"id INTEGER PK", "name TEXT NOT NULL", "account_type TEXT NOT NULL DEFAULT 'Checking'",
      "opening_balance_cents INTEGER NOT NULL DEFAULT 0", "description TEXT NOT NULL DEFAULT ''",
      "is_active INTEGER NOT NULL DEFAULT 1", "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP",
      "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"}},
    {"departments",
     {"id INTEGER PK", "name TEXT NOT NULL", "description TEXT NOT NULL DEFAULT ''",
      "is_active INTEGER NOT NULL DEFAULT 1", "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP",
      "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"}},
    {"weekly_donation_batches",
     {"id INTEGER PK", "title TEXT NOT NULL", "week_start_date TEXT NOT NULL",
      "week_end_date TEXT NOT NULL", "deposit_date TEXT NOT NULL DEFAULT ''",
      "status TEXT NOT NULL DEFAULT 'open'", "notes TEXT NOT NULL DEFAULT ''",
      "counted_total_cents INTEGER NOT NULL DEFAULT 0", "close_notes TEXT NOT NULL DEFAULT ''",
      "reopened_reason TEXT NOT NULL DEFAULT ''",
      "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP", "closed_at TEXT"}},
    {"monthly_closes",
     {"id INTEGER PK", "year INTEGER NOT NULL", "month INTEGER NOT NULL",
      "status TEXT NOT NULL DEFAULT 'open'", "notes TEXT NOT NULL DEFAULT ''",
      "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP", "closed_at TEXT"}},
    {"annual_closes",
     {"id INTEGER PK", "year INTEGER NOT NULL", "status TEXT NOT NULL DEFAULT 'open'",
      "notes TEXT NOT NULL DEFAULT ''", "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP",
      "closed_at TEXT"}},
    {"board_reports",
     {"id INTEGER PK", "monthly_close_id INTEGER NOT NULL", "title TEXT NOT NULL",
      "language TEXT NOT NULL DEFAULT 'English'", "executive_summary TEXT NOT NULL DEFAULT ''",
      "treasurer_notes TEXT NOT NULL DEFAULT ''",
      "generated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"}},
    {"expenses",
     {"id INTEGER PK", "expense_date TEXT NOT NULL", "payee TEXT NOT NULL", "fund TEXT NOT NULL",
      "fund_id INTEGER", "account TEXT NOT NULL", "account_id INTEGER",
      "amount_cents INTEGER NOT NULL", "category TEXT NOT NULL DEFAULT ''",
      "reference TEXT NOT NULL DEFAULT ''", "notes TEXT NOT NULL DEFAULT ''",
      "status TEXT NOT NULL DEFAULT 'posted'", "void_reason TEXT NOT NULL DEFAULT ''",
      "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"}},
    {"internal_transfers",
     {"id INTEGER PK", "transfer_date TEXT NOT NULL", "from_fund TEXT NOT NULL",
      "from_fund_id INTEGER", "to_fund TEXT NOT NULL", "to_fund_id INTEGER",
      "from_account TEXT NOT NULL", "from_account_id INTEGER", "to_account TEXT NOT NULL",
      "to_account_id INTEGER", "amount_cents INTEGER NOT NULL",
      "reference TEXT NOT NULL DEFAULT ''", "notes TEXT NOT NULL DEFAULT ''",
      "status TEXT NOT NULL DEFAULT 'posted'", "void_reason TEXT NOT NULL DEFAULT ''",
      "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"}},
    {"conference_remittance_batches",
     {"id INTEGER PK", "remittance_date TEXT NOT NULL", "account TEXT NOT NULL",
      "account_id INTEGER", "total_cents INTEGER NOT NULL", "recipient TEXT NOT NULL DEFAULT ''",
      "reference TEXT NOT NULL DEFAULT ''", "notes TEXT NOT NULL DEFAULT ''",
      "status TEXT NOT NULL DEFAULT 'posted'", "void_reason TEXT NOT NULL DEFAULT ''",
      "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP",
      "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"}},
    {"conference_remittances",
     {"id INTEGER PK", "batch_id INTEGER", "remittance_date TEXT NOT NULL", "fund TEXT NOT NULL",
      "fund_id INTEGER", "account TEXT NOT NULL", "account_id INTEGER",
      "amount_cents INTEGER NOT NULL", "recipient TEXT NOT NULL DEFAULT ''",
      "reference TEXT NOT NULL DEFAULT ''", "notes TEXT NOT NULL DEFAULT ''",
      "status TEXT NOT NULL DEFAULT 'posted'", "void_reason TEXT NOT NULL DEFAULT ''",
      "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP",
      "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"}},
    {"audit_logs",
     {"id INTEGER PK", "action TEXT NOT NULL", "entity_type TEXT NOT NULL",
      "entity_id INTEGER NOT NULL", "summary TEXT NOT NULL", "before_json TEXT NOT NULL DEFAULT ''",
      "after_json TEXT NOT NULL DEFAULT ''", "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"}},
    {"audit_journal_outbox",
     {"id INTEGER PK", "event_key TEXT NOT NULL", "action TEXT NOT NULL",
      "entity_type TEXT NOT NULL", "entity_id INTEGER NOT NULL", "summary TEXT NOT NULL",
      "before_json TEXT NOT NULL DEFAULT ''", "after_json TEXT NOT NULL DEFAULT ''",
      "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP", "exported_at TEXT"}},
    {"legal_acceptances",
     {"id INTEGER PK", "terms_version TEXT NOT NULL", "accepted_language TEXT NOT NULL DEFAULT ''",
      "accepted_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"}},
    {"password_recovery",
     {"id INTEGER PK", "recovery_key_hash TEXT NOT NULL",
      "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP",
      "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP", "last_used_at TEXT"}},
    {"donations",
     {"id INTEGER PK", "donation_date TEXT NOT NULL", "donor_id INTEGER NOT NULL",
      "weekly_batch_id INTEGER", "fund TEXT NOT NULL", "fund_id INTEGER", "account TEXT NOT NULL",
      "account_id INTEGER", "amount_cents INTEGER NOT NULL", "reference TEXT NOT NULL DEFAULT ''",
      "status TEXT NOT NULL DEFAULT 'posted'", "void_reason TEXT NOT NULL DEFAULT ''",
      "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"}},
};

// Foreign keys as "column->table(id)", sorted.
std::vector<std::string> foreign_keys_of(Db& db, const std::string& table) {
  // The column names from, table and to are SQL keywords, hence the double quotes. Sorting by the
  // local column gives a stable order; donations, for example, yields account_id, donor_id,
  // fund_id, weekly_batch_id.
  std::vector<std::string> out;
  for (auto& r : query(db, "SELECT \"from\", \"table\", \"to\" FROM pragma_foreign_key_list('" +
                               table + "') ORDER BY \"from\"")) {
    auto u = [](const std::string& s) { return s.substr(1, s.size() - 2); };
    out.push_back(u(r[0]) + "->" + u(r[1]) + "(" + u(r[2]) + ")");
  }
  return out;
}

// Tables not listed here are expected to have no foreign keys at all. Each list is written already
// sorted, matching what foreign_keys_of returns.
const std::map<std::string, std::vector<std::string>> kForeignKeys = {
    {"board_reports", {"monthly_close_id->monthly_closes(id)"}},
    {"expenses", {"account_id->accounts(id)", "fund_id->funds(id)"}},
    {"internal_transfers",
     {"from_account_id->accounts(id)", "from_fund_id->funds(id)", "to_account_id->accounts(id)",
      "to_fund_id->funds(id)"}},
    {"conference_remittance_batches", {"account_id->accounts(id)"}},
    {"conference_remittances", {"account_id->accounts(id)", "fund_id->funds(id)"}},
    {"donations",
     {"account_id->accounts(id)", "donor_id->donors(id)", "fund_id->funds(id)",
      "weekly_batch_id->weekly_donation_batches(id)"}},
};

// Unique constraints as "table(col,col)".
std::vector<std::string> unique_constraints(Db& db) {
  // origin 'u' selects indexes made by a UNIQUE constraint and skips those from CREATE INDEX ('c')
  // and from a primary key ('pk'). The result is ordered by kTables first and then by index name,
  // which gives the order the new-file test expects.
  std::vector<std::string> out;
  for (const auto& table : kTables) {
    for (auto& idx : query(db, "SELECT name FROM pragma_index_list('" + table +
                                   "') WHERE \"unique\" = 1 AND origin = 'u' ORDER BY name")) {
      std::string cols;
      for (auto& c :
           query(db, "SELECT name FROM pragma_index_info(" + idx[0] + ") ORDER BY seqno")) {
        cols += (cols.empty() ? "" : ",") + c[0].substr(1, c[0].size() - 2);
      }
      out.push_back(table + "(" + cols + ")");
    }
  }
  return out;
}

TEST_F(SchemaTest, NewFileGetsExactlyTheSchema) {
  Db db = open_validated();

  // The fixed tables, then those of subsystems added to the list since.
  std::vector<std::string> tables = kTables;
  // Tables from added subsystems are expected after all the fixed ones. Only the fixed tables get
  // the detailed checks below.
  for (const std::string& added : pennaroy::testing::added_table_names()) tables.push_back(added);
  EXPECT_EQ(table_names(db), tables);
  for (const auto& table : kTables) {
    EXPECT_EQ(columns_of(db, table), kColumns.at(table)) << table;
    auto fk = kForeignKeys.find(table);
    EXPECT_EQ(foreign_keys_of(db, table),
              fk == kForeignKeys.end() ? std::vector<std::string>{} : fk->second)
        << table;
    // The stored CREATE statement is searched as text, because the CHECK and AUTOINCREMENT clauses
    // cannot be read back through table_info.
    std::string sql = scalar(db, "SELECT sql FROM sqlite_master WHERE name = '" + table + "'");
    // These three tables hold at most one row, so their key is pinned to 1 by a CHECK instead of
    // counting up with AUTOINCREMENT.
    bool singleton =
        table == "church_profile" || table == "legal_acceptances" || table == "password_recovery";
    EXPECT_NE(sql.find(singleton ? "id INTEGER PRIMARY KEY CHECK (id = 1)"
                                 : "id INTEGER PRIMARY KEY AUTOINCREMENT"),
              std::string::npos)
        << sql;
  }

  // Exactly these seven unique constraints are expected and no others. The order follows kTables:
  // users comes before funds, and monthly_closes comes before annual_closes.
  EXPECT_EQ(unique_constraints(db),
            (std::vector<std::string>{"users(username)", "funds(name)", "accounts(name)",
                                      "departments(name)", "monthly_closes(year,month)",
                                      "annual_closes(year)", "audit_journal_outbox(event_key)"}));

  // Named indexes in creation order, plain, with their columns.
  std::vector<std::string> indexes;
  // Automatic indexes from UNIQUE constraints are excluded by name. Ordering by rowid gives
  // creation order, so the expected list also checks the order in which indexes are made.
  for (auto& r : query(db,
                       "SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' "
                       "AND name NOT LIKE 'sqlite_autoindex_%' ORDER BY rowid")) {
    std::string cols;
    for (auto& c : query(db, "SELECT name FROM pragma_index_info(" + r[0] + ") ORDER BY seqno")) {
      cols += (cols.empty() ? "" : ",") + c[0].substr(1, c[0].size() - 2);
    }
    std::string table = r[1].substr(1, r[1].size() - 2);
    // Indexes on tables of added subsystems are skipped, so those subsystems cannot change this
    // list.
    if (std::find(kTables.begin(), kTables.end(), table) == kTables.end()) continue;
    // Each named index must be non-unique. r[0] is already quoted, so it works directly as the
    // literal in the WHERE clause, and the flag renders as a bare "0" because it is an integer.
    EXPECT_EQ(scalar(db, "SELECT \"unique\" FROM pragma_index_list('" + table +
                             "') WHERE name = " + r[0]),
              "0")
        << r[0];
    indexes.push_back(r[0].substr(1, r[0].size() - 2) + " " + table + "(" + cols + ")");
  }
  // Sixteen entries; the old-layout test counts idx_ indexes on the fixed tables and expects the
  // same number.
  EXPECT_EQ(
      indexes,
      (std::vector<std::string>{
          "idx_audit_journal_outbox_pending audit_journal_outbox(exported_at,id)",
          "idx_donations_fund_id_date donations(fund_id,donation_date)",
          "idx_donations_account_id_date donations(account_id,donation_date)",
          "idx_expenses_fund_id_date expenses(fund_id,expense_date)",
          "idx_expenses_account_id_date expenses(account_id,expense_date)",
          "idx_internal_transfers_from_fund_id_date internal_transfers(from_fund_id,transfer_date)",
          "idx_internal_transfers_to_fund_id_date internal_transfers(to_fund_id,transfer_date)",
          "idx_internal_transfers_from_account_id_date "
          "internal_transfers(from_account_id,transfer_date)",
          "idx_internal_transfers_to_account_id_date "
          "internal_transfers(to_account_id,transfer_date)",
          "idx_conference_remittances_fund_id_date "
          "conference_remittances(fund_id,remittance_date)",
          "idx_conference_remittances_account_id_date "
          "conference_remittances(account_id,remittance_date)",
          "idx_donations_donor_id_total donations(donor_id,status,amount_cents)",
          "idx_donations_weekly_batch_id_total "
          "donations(weekly_batch_id,status,amount_cents)",
          "idx_donations_date donations(donation_date)", "idx_expenses_date expenses(expense_date)",
          "idx_conference_remittances_batch_id conference_remittances(batch_id)"}));

  // The five seed departments, in order, and no other seeded row.
  EXPECT_EQ(query(db, "SELECT id, name, description, is_active FROM departments ORDER BY id"),
            (std::vector<std::vector<std::string>>{
                {"1", "'General'", "'General church operations'", "1"},
                {"2", "'Missions'", "'Missions department'", "1"},
                {"3", "'Youth'", "'Youth department'", "1"},
                {"4", "'Children'", "'Children department'", "1"},
                {"5", "'Building'", "'Building and maintenance'", "1"}}));
  // Apart from the five departments, every fixed table must start out empty.
  for (const auto& table : kTables) {
    if (table == "departments") continue;
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM " + table), "0") << table;
  }

  // foreign_keys is a per-connection setting, so this checks that the validated connection
  // switched it on. journal_mode comes back as text, hence the quotes in the expected value.
  EXPECT_EQ(scalar(db, "PRAGMA foreign_keys"), "1");
  EXPECT_EQ(scalar(db, "PRAGMA journal_mode"), "'delete'");
}

// Two validated opens in a row must leave the file byte-for-byte the same as far as dump can see:
// schema text, rows and AUTOINCREMENT counters alike.
TEST_F(SchemaTest, SecondOpenChangesNothing) {
  std::string first;
  {
    // The inner scope closes the first connection before the second one opens.
    Db db = open_validated();
    first = dump(db);
  }
  {
    Db db = open_validated();
    EXPECT_EQ(dump(db), first);
    // Running the migration again on the same connection is harmless too.
    ASSERT_TRUE(init_database(db).has_value());
    EXPECT_EQ(dump(db), first);
  }
}

// One donor, one fund and one account are inserted first, so that id 1 is valid in each table and
// each refused case fails for exactly the reason it names.
TEST_F(SchemaTest, ConstraintsHoldOnValidatedConnections) {
  Db db = open_validated();
  exec_ok(db,
          "INSERT INTO donors (name) VALUES ('Ana');"
          "INSERT INTO funds (name) VALUES ('General Fund');"
          "INSERT INTO accounts (name) VALUES ('Checking');");

  // Each case pairs a label with a statement and the exact error text SQLite must report. Foreign
  // key, CHECK and UNIQUE failures each have their own message shape; a UNIQUE failure, for
  // instance, names the column as table.column.
  struct Case {
    const char* what;
    const char* sql;
    const char* error;
  } refused[] = {
      {"unknown donor",
       "INSERT INTO donations (donation_date, donor_id, fund, account, amount_cents) "
       "VALUES ('2024-01-07', 99, 'General Fund', 'Checking', 100)",
       "FOREIGN KEY constraint failed"},
      {"unknown fund id",
       "INSERT INTO expenses (expense_date, payee, fund, fund_id, account, amount_cents) "
       "VALUES ('2024-01-07', 'X', 'General Fund', 42, 'Checking', 100)",
       "FOREIGN KEY constraint failed"},
      {"zero donation",
       "INSERT INTO donations (donation_date, donor_id, fund, account, amount_cents) "
       "VALUES ('2024-01-07', 1, 'General Fund', 'Checking', 0)",
       "CHECK constraint failed: amount_cents > 0"},
      {"negative expense",
       "INSERT INTO expenses (expense_date, payee, fund, account, amount_cents) "
       "VALUES ('2024-01-07', 'X', 'General Fund', 'Checking', -5)",
       "CHECK constraint failed: amount_cents > 0"},
      {"zero transfer",
       "INSERT INTO internal_transfers (transfer_date, from_fund, to_fund, "
       "from_account, to_account, amount_cents) VALUES ('2024-01-07', 'a', 'b', 'c', 'd', 0)",
       "CHECK constraint failed: amount_cents > 0"},
      {"zero remittance",
       "INSERT INTO conference_remittances (remittance_date, fund, account, amount_cents) "
       "VALUES ('2024-01-07', 'a', 'b', 0)",
       "CHECK constraint failed: amount_cents > 0"},
      {"zero remittance batch",
       "INSERT INTO conference_remittance_batches (remittance_date, account, total_cents) "
       "VALUES ('2024-01-07', 'b', 0)",
       "CHECK constraint failed: total_cents > 0"},
      {"profile id 2",
       "INSERT INTO church_profile (id, church_name, address, city, state, zip_code) "
       "VALUES (2, 'a', 'b', 'c', 'd', 'e')",
       "CHECK constraint failed: id = 1"},
      {"legal acceptance id 2",
       "INSERT INTO legal_acceptances (id, terms_version) VALUES (2, 'v1')",
       "CHECK constraint failed: id = 1"},
      {"recovery id 2", "INSERT INTO password_recovery (id, recovery_key_hash) VALUES (2, 'h')",
       "CHECK constraint failed: id = 1"},
      {"duplicate fund", "INSERT INTO funds (name) VALUES ('General Fund')",
       "UNIQUE constraint failed: funds.name"},
  };
  // ASSERT_FALSE stops the test when a statement is accepted, since reading error() from a
  // successful result would not be valid. The error text is then compared exactly.
  for (const auto& c : refused) {
    auto st = db.exec(c.sql);
    ASSERT_FALSE(st.has_value()) << c.what;
    EXPECT_EQ(st.error(), c.error) << c.what;
  }
  // The singletons take id 1.
  exec_ok(db, "INSERT INTO legal_acceptances (id, terms_version) VALUES (1, 'v1')");
}

// From the cases below, ensure_column_exists takes a table, a column name and the SQL to run when
// that column is absent. It reports success without running anything when the column is found, and
// otherwise runs the given SQL exactly as written.
TEST_F(SchemaTest, EnsureColumnExistsAddsOnlyMissingColumns) {
  Db db = open_raw();
  // The column "b c" contains a space, so the table must be handled even when a column name needs
  // quoting.
  exec_ok(db, "CREATE TABLE t (a TEXT, \"b c\" TEXT); INSERT INTO t (a) VALUES ('x')");
  // Present (compared byte for byte): nothing is executed, not even a broken statement.
  EXPECT_TRUE(ensure_column_exists(db, "t", "a", "this is not sql").has_value());
  // "A" does not match the existing "a" byte for byte, so the statement runs. It adds A2, which
  // shows that the function runs the given SQL rather than adding the column it was asked about.
  auto missing_case = ensure_column_exists(db, "t", "A", "ALTER TABLE t ADD COLUMN A2 INTEGER");
  EXPECT_TRUE(missing_case.has_value());
  EXPECT_EQ(columns_of(db, "t"), (std::vector<std::string>{"a TEXT", "b c TEXT", "A2 INTEGER"}));
  ASSERT_TRUE(
      ensure_column_exists(db, "t", "d", "ALTER TABLE t ADD COLUMN d TEXT NOT NULL DEFAULT 'z'")
          .has_value());
  // The single existing row takes the new column's default 'z'.
  EXPECT_EQ(scalar(db, "SELECT d FROM t"), "'z'");
  // The ALTER's own error is the answer.
  auto bad = ensure_column_exists(db, "nope", "x", "ALTER TABLE nope ADD COLUMN x INTEGER");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), "no such table: nope");
}

// A plain text file at the database path must make the validated open fail with SQLite's own
// message, rather than being overwritten or turned into a database.
TEST_F(SchemaTest, FileThatIsNotADatabaseIsRefused) {
  {
    // The file is written and closed inside its own scope, before the open is attempted.
    FILE* f = std::fopen(db_path().c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("church notes, not a database\n", f);
    std::fclose(f);
  }
  auto db = open_validated_app_connection(db_path());
  ASSERT_FALSE(db.has_value());
  EXPECT_EQ(db.error(), "file is not a database");
}

// A file written by an early build: tables lacking every column added since,
// movements without ids, single remittances without a batch (one voided).
constexpr const char* kOldLayout = R"SQL(
CREATE TABLE church_profile (
  id INTEGER PRIMARY KEY CHECK (id = 1), church_name TEXT NOT NULL, address TEXT NOT NULL,
  city TEXT NOT NULL, state TEXT NOT NULL, zip_code TEXT NOT NULL,
  phone TEXT NOT NULL DEFAULT '', email TEXT NOT NULL DEFAULT '',
  default_language TEXT NOT NULL DEFAULT 'English',
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE donors (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL);
CREATE TABLE funds (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE,
  description TEXT NOT NULL DEFAULT '', is_default INTEGER NOT NULL DEFAULT 0,
  is_active INTEGER NOT NULL DEFAULT 1);
CREATE TABLE accounts (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE);
CREATE TABLE weekly_donation_batches (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL,
  week_start_date TEXT NOT NULL, week_end_date TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'open');
CREATE TABLE donations (id INTEGER PRIMARY KEY AUTOINCREMENT, donation_date TEXT NOT NULL,
  donor_id INTEGER NOT NULL, fund TEXT NOT NULL, account TEXT NOT NULL,
  amount_cents INTEGER NOT NULL CHECK (amount_cents > 0), reference TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT 'posted');
CREATE TABLE expenses (id INTEGER PRIMARY KEY AUTOINCREMENT, expense_date TEXT NOT NULL,
  payee TEXT NOT NULL, fund TEXT NOT NULL, account TEXT NOT NULL,
  amount_cents INTEGER NOT NULL CHECK (amount_cents > 0), status TEXT NOT NULL DEFAULT 'posted');
CREATE TABLE internal_transfers (id INTEGER PRIMARY KEY AUTOINCREMENT, transfer_date TEXT NOT NULL,
  from_fund TEXT NOT NULL, to_fund TEXT NOT NULL, from_account TEXT NOT NULL,
  to_account TEXT NOT NULL, amount_cents INTEGER NOT NULL CHECK (amount_cents > 0));
CREATE TABLE conference_remittance_batches (id INTEGER PRIMARY KEY AUTOINCREMENT,
  remittance_date TEXT NOT NULL, account TEXT NOT NULL,
  total_cents INTEGER NOT NULL CHECK (total_cents > 0), recipient TEXT NOT NULL DEFAULT '',
  reference TEXT NOT NULL DEFAULT '', notes TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT 'posted', void_reason TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE conference_remittances (id INTEGER PRIMARY KEY AUTOINCREMENT,
  remittance_date TEXT NOT NULL, fund TEXT NOT NULL, account TEXT NOT NULL,
  amount_cents INTEGER NOT NULL CHECK (amount_cents > 0), recipient TEXT NOT NULL DEFAULT '',
  reference TEXT NOT NULL DEFAULT '', notes TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT 'posted', void_reason TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT '2020-01-01 00:00:00');

INSERT INTO church_profile (id, church_name, address, city, state, zip_code)
  VALUES (1, 'Grace Chapel', '1 Main St', 'Springfield', 'IL', '62701');
INSERT INTO donors (name) VALUES ('Ana');
INSERT INTO funds (name) VALUES ('General Fund'), ('Missions');
INSERT INTO accounts (name) VALUES ('Checking'), ('Cash');
INSERT INTO weekly_donation_batches (title, week_start_date, week_end_date)
  VALUES ('Week 1', '2023-01-01', '2023-01-07');
INSERT INTO donations (donation_date, donor_id, fund, account, amount_cents) VALUES
  ('2023-01-01', 1, 'General Fund', 'Checking', 1000),
  ('2023-01-02', 1, 'general fund', 'CHECKING', 2000),
  ('2023-01-03', 1, '', '', 3000);
INSERT INTO expenses (expense_date, payee, fund, account, amount_cents)
  VALUES ('2023-01-04', 'Power Co', 'Missions', 'Cash', 500);
INSERT INTO internal_transfers (transfer_date, from_fund, to_fund, from_account, to_account, amount_cents)
  VALUES ('2023-01-05', 'General Fund', 'Retired Fund', 'Checking', 'Cash', 700);
INSERT INTO conference_remittance_batches (remittance_date, account, total_cents, recipient)
  VALUES ('2023-01-06', 'Cash', 400, 'Conference');
INSERT INTO conference_remittances (id, remittance_date, fund, account, amount_cents, recipient,
  reference, notes, status) VALUES
  (7, '2023-02-01', 'Missions', 'Checking', 1500, 'Conference', 'R-7', 'first', 'posted'),
  (8, '2023-02-01', 'Missions', 'Checking', 1600, 'Conference', 'R-8', 'voided one', 'voided'),
  (9, '2023-02-01', 'General Fund', 'Checking', 1700, 'Conference', 'R-9', 'second', 'posted'),
  (10, '2023-02-02', 'Missions', 'Savings', 1800, 'Union', 'R-10', '', 'posted');
)SQL";

// Plants the old layout on a raw connection, then reopens through the validated path. The test
// then checks appended columns, their defaults, id backfill by exact name, wrapping of single
// remittances into batches, creation of missing tables, the seed rows and indexes, and a stable
// file on the next open.
TEST_F(SchemaTest, OldLayoutMigratesInPlace) {
  {
    // The raw connection is closed at the end of this scope, so the validated open sees an
    // existing file and not a connection still holding it.
    Db db = open_raw();
    exec_ok(db, kOldLayout);
  }
  Db db = open_validated();

  // Added columns are appended at the end of their tables.
  auto tail = [&](const std::string& table, std::size_t n) {
    auto cols = columns_of(db, table);
    return std::vector<std::string>(cols.end() - static_cast<std::ptrdiff_t>(n), cols.end());
  };
  EXPECT_EQ(tail("church_profile", 2),
            (std::vector<std::string>{"logo_path TEXT NOT NULL DEFAULT ''",
                                      "date_format TEXT NOT NULL DEFAULT 'Auto'"}));
  EXPECT_EQ(tail("weekly_donation_batches", 3),
            (std::vector<std::string>{"counted_total_cents INTEGER NOT NULL DEFAULT 0",
                                      "close_notes TEXT NOT NULL DEFAULT ''",
                                      "reopened_reason TEXT NOT NULL DEFAULT ''"}));
  EXPECT_EQ(
      tail("donations", 4),
      (std::vector<std::string>{"weekly_batch_id INTEGER", "void_reason TEXT NOT NULL DEFAULT ''",
                                "fund_id INTEGER", "account_id INTEGER"}));
  EXPECT_EQ(tail("expenses", 3),
            (std::vector<std::string>{"void_reason TEXT NOT NULL DEFAULT ''", "fund_id INTEGER",
                                      "account_id INTEGER"}));
  EXPECT_EQ(tail("funds", 1),
            (std::vector<std::string>{"fund_scope TEXT NOT NULL DEFAULT 'local'"}));
  EXPECT_EQ(tail("internal_transfers", 4),
            (std::vector<std::string>{"from_fund_id INTEGER", "to_fund_id INTEGER",
                                      "from_account_id INTEGER", "to_account_id INTEGER"}));
  EXPECT_EQ(tail("conference_remittance_batches", 1),
            (std::vector<std::string>{"account_id INTEGER"}));
  EXPECT_EQ(
      tail("conference_remittances", 3),
      (std::vector<std::string>{"batch_id INTEGER", "fund_id INTEGER", "account_id INTEGER"}));
  // Added columns carry no foreign key.
  EXPECT_TRUE(foreign_keys_of(db, "donations").empty());

  // Existing rows take the defaults.
  EXPECT_EQ(query(db, "SELECT logo_path, date_format FROM church_profile"),
            (std::vector<std::vector<std::string>>{{"''", "'Auto'"}}));
  // Columns added with a constant default give that default to the row written before the
  // migration.
  EXPECT_EQ(
      query(
          db,
          "SELECT counted_total_cents, close_notes, reopened_reason FROM weekly_donation_batches"),
      (std::vector<std::vector<std::string>>{{"0", "''", "''"}}));
  // Both old funds take fund_scope 'local' from the added column's default.
  EXPECT_EQ(query(db, "SELECT name, fund_scope FROM funds ORDER BY id"),
            (std::vector<std::vector<std::string>>{{"'General Fund'", "'local'"},
                                                   {"'Missions'", "'local'"}}));

  // Ids filled by exact name only: different letter case or '' stays NULL.
  EXPECT_EQ(
      query(db,
            "SELECT fund_id, account_id, weekly_batch_id, void_reason FROM donations ORDER BY id"),
      (std::vector<std::vector<std::string>>{{"1", "1", "NULL", "''"},
                                             {"NULL", "NULL", "NULL", "''"},
                                             {"NULL", "NULL", "NULL", "''"}}));
  // 'Missions' and 'Cash' were each inserted second, so both map to id 2.
  EXPECT_EQ(query(db, "SELECT fund_id, account_id, void_reason FROM expenses"),
            (std::vector<std::vector<std::string>>{{"2", "2", "''"}}));
  // The transfer names a fund that does not exist, so only to_fund_id stays NULL. The other names
  // resolve to General Fund 1, Checking 1 and Cash 2.
  EXPECT_EQ(query(db,
                  "SELECT from_fund_id, to_fund_id, from_account_id, to_account_id FROM "
                  "internal_transfers"),
            (std::vector<std::vector<std::string>>{{"1", "NULL", "1", "2"}}));

  // Each posted single remittance gets its own batch, in id order; the voided
  // one is left alone; an unknown account name leaves the batch's id NULL.
  EXPECT_EQ(
      query(db,
            "SELECT id, remittance_date, account, account_id, total_cents, recipient, "
            "reference, notes, status, void_reason FROM conference_remittance_batches ORDER BY id"),
      (std::vector<std::vector<std::string>>{
          {"1", "'2023-01-06'", "'Cash'", "2", "400", "'Conference'", "''", "''", "'posted'", "''"},
          {"2", "'2023-02-01'", "'Checking'", "1", "1500", "'Conference'", "'R-7'", "'first'",
           "'posted'", "''"},
          {"3", "'2023-02-01'", "'Checking'", "1", "1700", "'Conference'", "'R-9'", "'second'",
           "'posted'", "''"},
          {"4", "'2023-02-02'", "'Savings'", "NULL", "1800", "'Union'", "'R-10'", "''", "'posted'",
           "''"}}));
  // The old batch keeps id 1, so new batches continue from 2 in remittance-id order: 7 gets 2, 9
  // gets 3 and 10 gets 4. The voided remittance 8 gets no batch, but its fund and account ids are
  // still filled. Each new batch copies its remittance's date, account, recipient, reference and
  // notes, and takes the amount as its total.
  EXPECT_EQ(query(db,
                  "SELECT id, batch_id, fund_id, account_id, status FROM conference_remittances "
                  "ORDER BY id"),
            (std::vector<std::vector<std::string>>{{"7", "2", "2", "1", "'posted'"},
                                                   {"8", "NULL", "2", "1", "'voided'"},
                                                   {"9", "3", "1", "1", "'posted'"},
                                                   {"10", "4", "2", "NULL", "'posted'"}}));
  // The wrapped remittances were touched; the voided one was not.
  EXPECT_EQ(query(db,
                  "SELECT id FROM conference_remittances WHERE updated_at <> '2020-01-01 00:00:00' "
                  "ORDER BY id"),
            (std::vector<std::vector<std::string>>{{"7"}, {"9"}, {"10"}}));

  // Missing tables are created, the seed departments added, and every date index made.
  EXPECT_EQ(table_names(db).size(), kTables.size() + pennaroy::testing::added_table_names().size());
  // Five seed departments are added to the newly created departments table.
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM departments"), "5");
  // Builds a quoted IN list such as 'church_profile', 'users' so the index count covers only the
  // fixed tables.
  std::string fixed_tables;
  for (const auto& table : kTables)
    fixed_tables += (fixed_tables.empty() ? "'" : ", '") + table + "'";
  // Sixteen matches the length of the named-index list checked for a new file.
  EXPECT_EQ(scalar(db,
                   "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE "
                   "'idx_%' AND tbl_name IN (" +
                       fixed_tables + ")"),
            "16");

  // Reopening the migrated file changes nothing more.
  std::string migrated = dump(db);
  // The migrated connection is closed before the reopen, so the comparison sees only what was
  // written to the file.
  db.close();
  Db again = open_validated();
  EXPECT_EQ(dump(again), migrated);

  // A name that appears later is picked up at the next open.
  exec_ok(again, "INSERT INTO accounts (name) VALUES ('Savings')");
  // Backfill runs again on each init and fills ids that are still NULL. Savings gets id 3 after
  // Checking 1 and Cash 2, so remittance 10 and its batch 4 both pick up 3.
  ASSERT_TRUE(init_database(again).has_value());
  EXPECT_EQ(scalar(again, "SELECT account_id FROM conference_remittances WHERE id = 10"), "3");
  EXPECT_EQ(scalar(again, "SELECT account_id FROM conference_remittance_batches WHERE id = 4"),
            "3");
}

// Departments tables of earlier builds lack updated_at; SQLite cannot add it
// with the CURRENT_TIMESTAMP default, so it comes with the migration's time
// as a constant default, which the existing rows take.
TEST_F(SchemaTest, DepartmentsOfEarlierBuildsGetUpdatedAt) {
  {
    // Builds a departments table without updated_at, holding one row, on a raw connection that
    // closes at the end of the scope.
    Db db = open_raw();
    exec_ok(db, R"SQL(
CREATE TABLE departments (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL UNIQUE,
  description TEXT NOT NULL DEFAULT '',
  is_active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);
INSERT INTO departments (name, created_at) VALUES ('Youth Choir', '2020-01-01 00:00:00');
)SQL");
  }
  // Timestamps are taken just before and just after the validated open. datetime('now') returns
  // text of the form YYYY-MM-DD HH:MM:SS, so plain string comparison orders them correctly, and
  // equality is allowed because the resolution is one second.
  Db raw = open_raw();
  std::string before = scalar(raw, "SELECT datetime('now')");
  raw.close();
  Db db = open_validated();
  std::string after = scalar(db, "SELECT datetime('now')");

  // The appended column is the last one in physical order.
  std::string column = columns_of(db, "departments").back();
  const std::string prefix = "updated_at TEXT NOT NULL DEFAULT '";
  // rfind with position 0 can only match at the start, so this checks that the column begins with
  // the prefix.
  ASSERT_EQ(column.rfind(prefix, 0), 0u) << column;
  // What follows the prefix is the stamp plus its closing quote. Adding an opening quote gives the
  // same quoted form that query uses for text values, so it compares directly with before, after
  // and the DISTINCT row.
  std::string stamp = "'" + column.substr(prefix.size());
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
  // The old row and the seed rows added at this open all carry it.
  EXPECT_EQ(query(db, "SELECT DISTINCT updated_at FROM departments"),
            (std::vector<std::vector<std::string>>{{stamp}}));
  // Six rows: the old 'Youth Choir' plus the five seeds. Its name differs from the seed 'Youth',
  // so the UNIQUE name constraint allows all six.
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM departments"), "6");

  // The next open adds nothing and changes nothing.
  std::string migrated = dump(db);
  db.close();
  Db again = open_validated();
  EXPECT_EQ(dump(again), migrated);
}

// A remittance recorded on a migrated file with batch_id left NULL is wrapped by the next
// init_database into batch 1, with total 900 and account_id copied from the remittance.
TEST_F(SchemaTest, SingleRemittancesRecordedSinceLastOpenAreWrappedAtNextOpen) {
  Db db = open_validated();
  exec_ok(db,
          "INSERT INTO funds (name) VALUES ('Missions');"
          "INSERT INTO accounts (name) VALUES ('Checking');"
          "INSERT INTO conference_remittances (remittance_date, fund, fund_id, account, "
          "account_id, amount_cents) VALUES ('2024-03-01', 'Missions', 1, 'Checking', 1, 900);");
  ASSERT_TRUE(init_database(db).has_value());
  EXPECT_EQ(query(db, "SELECT id, account_id, total_cents FROM conference_remittance_batches"),
            (std::vector<std::vector<std::string>>{{"1", "1", "900"}}));
  EXPECT_EQ(scalar(db, "SELECT batch_id FROM conference_remittances"), "1");
}

// A failure between a batch's insert and its remittance's update must not
// leave a batch without its line; the next open finishes the work cleanly.
TEST_F(SchemaTest, FaultWhileWrappingLeavesNoBatchWithoutItsLine) {
  {
    // Creates three unbatched remittances and a trigger that aborts any batch_id update for id 9,
    // so the wrapping pass fails partway through.
    Db db = open_validated();
    exec_ok(db, R"SQL(
      INSERT INTO accounts (name) VALUES ('Checking');
      INSERT INTO conference_remittances (id, remittance_date, fund, account, amount_cents)
        VALUES (7, '2024-02-01', 'Missions', 'Checking', 100),
               (9, '2024-02-01', 'Missions', 'Checking', 200),
               (11, '2024-02-02', 'Missions', 'Checking', 300);
      CREATE TRIGGER injected_fault BEFORE UPDATE OF batch_id ON conference_remittances
        WHEN NEW.id = 9 BEGIN SELECT RAISE(ABORT, 'injected fault'); END;
    )SQL");
  }
  // Counts batches that no remittance points to. A batch inserted without the matching remittance
  // update would show up here.
  auto orphans = [](Db& db) {
    return scalar(db,
                  "SELECT count(*) FROM conference_remittance_batches b WHERE NOT EXISTS "
                  "(SELECT 1 FROM conference_remittances r WHERE r.batch_id = b.id)");
  };
  {
    // The validated open must fail and pass on the trigger's RAISE message unchanged.
    auto failed = open_validated_app_connection(db_path());
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "injected fault");
  }
  {
    // Opened raw because a validated open would run into the trigger again. The state shows that
    // remittance 7's batch and pointer persisted, while the batch for 9 was undone together with
    // its failed update, and the pass stopped before reaching 11.
    Db db = open_raw();
    // Remittance 7 was wrapped before the fault; 9 has neither batch nor pointer.
    EXPECT_EQ(orphans(db), "0");
    EXPECT_EQ(query(db, "SELECT id, batch_id FROM conference_remittances ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"7", "1"}, {"9", "NULL"}, {"11", "NULL"}}));
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM conference_remittance_batches"), "1");
    // No transaction is left open on the connection.
    EXPECT_TRUE(sqlite3_get_autocommit(db.handle()));
    // Dropping the trigger lets the next validated open wrap the rest.
    exec_ok(db, "DROP TRIGGER injected_fault");
  }
  // The remaining remittances get batches 2 and 3. Every batch total equals its single
  // remittance's amount, and no batch is left unreferenced.
  Db db = open_validated();
  EXPECT_EQ(orphans(db), "0");
  EXPECT_EQ(query(db,
                  "SELECT r.id, r.amount_cents, b.total_cents FROM conference_remittances r "
                  "JOIN conference_remittance_batches b ON b.id = r.batch_id ORDER BY r.id"),
            (std::vector<std::vector<std::string>>{
                {"7", "100", "100"}, {"9", "200", "200"}, {"11", "300", "300"}}));
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM conference_remittance_batches"), "3");
}

}  // namespace
