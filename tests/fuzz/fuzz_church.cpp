// The sandbox, the prepared church and the answer oracle of the fuzz targets.
#include "fuzz_church.h"

#include <argon2.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <span>
#include <sstream>

#include "base/clock.h"
#include "host/request.h"
#include "host/startup.h"

// Password hashing and the backup key at the program's cost (19 MiB, two
// passes) would make every input that signs in, creates a user, changes a
// password or reads an encrypted backup take tens of milliseconds. The
// fuzzers look for faults in request and backup handling, not in libargon2,
// so these targets hash with the smallest parameters the library accepts.
// Stored hashes name their parameters, so verifying them is as cheap; hashes
// at the full cost never occur in the prepared church. These definitions
// take the place of the library's in the fuzz programs only.
extern "C" int argon2id_hash_encoded(const uint32_t, const uint32_t, const uint32_t parallelism,
                                     const void* pwd, const size_t pwdlen, const void* salt,
                                     const size_t saltlen, const size_t hashlen, char* encoded,
                                     const size_t encodedlen) {
  // Ignores the caller's pass count and memory cost, hashing with one pass and 8 KiB per lane, the
  // least libargon2 accepts for that lane count. With parallelism 1 that is 8 KiB and one pass,
  // and the encoded string records m=8,t=1,p=1, so verifying it later costs the same.
  return argon2_hash(1, 8 * parallelism, parallelism, pwd, pwdlen, salt, saltlen, nullptr, hashlen,
                     encoded, encodedlen, Argon2_id, ARGON2_VERSION_NUMBER);
}

extern "C" int argon2id_hash_raw(const uint32_t, const uint32_t, const uint32_t parallelism,
                                 const void* pwd, const size_t pwdlen, const void* salt,
                                 const size_t saltlen, void* hash, const size_t hashlen) {
  // The raw form of the same cheap hash: the digest goes to `hash`, and no encoded string is asked
  // for (null buffer, length 0).
  return argon2_hash(1, 8 * parallelism, parallelism, pwd, pwdlen, salt, saltlen, hash, hashlen,
                     nullptr, 0, Argon2_id, ARGON2_VERSION_NUMBER);
}

namespace pennaroy::fuzz {

namespace fs = std::filesystem;

// abort rather than exit, so the fuzzer and the sanitizers record the input as a crash. atexit
// handlers do not run, so the sandbox is left behind and is removed by a later run's stale-sandbox
// sweep.
void die(const std::string& what) {
  std::fprintf(stderr, "fuzz target: %s\n", what.c_str());
  std::abort();
}

namespace {

// Sandbox folders carry their creator's pid after the prefix. A name such as "pennaroy-fuzz-4242"
// yields 4242, while a suffix with no leading digits yields 0 and is skipped. If `base` cannot be
// listed, the error code ends the loop at once.
void remove_stale_sandboxes(const fs::path& base) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(base, ec)) {
    std::string name = entry.path().filename().string();
    constexpr std::string_view kPrefix = "pennaroy-fuzz-";
    if (!name.starts_with(kPrefix)) continue;
    long pid = std::strtol(name.c_str() + kPrefix.size(), nullptr, 10);
    // Signal 0 only tests whether the process exists. Only ESRCH (no such process) removes the
    // folder; EPERM means a live process of another user, whose folder is kept.
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      fs::remove_all(entry.path(), ec);
    }
  }
}

}  // namespace

Sandbox make_sandbox() {
  fs::path base;
  // An empty variable counts as unset.
  if (const char* dir = std::getenv("PENNAROY_FUZZ_SANDBOX"); dir != nullptr && *dir != '\0') {
    base = dir;
  } else if (std::error_code ec; fs::is_directory("/dev/shm", ec)) {
    base = "/dev/shm";
  } else {
    base = fs::temp_directory_path();
  }
  // Runs before this process's own folder exists, so it can never match a live process here.
  remove_stale_sandboxes(base);
  Sandbox box;
  box.root = base / ("pennaroy-fuzz-" + std::to_string(::getpid()));
  std::error_code ec;
  // A folder under this pid can only be left by an earlier process that had the same pid. The
  // sweep kept it because the pid is alive again, so it is cleared here.
  fs::remove_all(box.root, ec);
  box.data_dir = box.root / "data";
  box.exports = box.root / "exports";
  box.backups = box.root / "backups";
  box.sources = box.root / "sources";
  // Creating these children also creates `root`. `data_dir` is not made here.
  for (const fs::path& dir : {box.root / "home", box.exports, box.backups, box.sources}) {
    fs::create_directories(dir, ec);
    if (ec) die("cannot create the sandbox " + dir.string() + ": " + ec.message());
  }
  // Nothing the commands look up in the environment leads out of the sandbox.
  ::setenv("HOME", (box.root / "home").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (box.root / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (box.root / "home").c_str(), 1);
  return box;
}

// The line check comes first, and `accept` before `parse`, so `parse` never meets invalid text and
// throws.
void check_answer(std::string_view request, const std::string& answer) {
  auto fault = [&](const char* what) {
    die(std::string(what) + "\n  request: " + std::string(request) + "\n  answer: " + answer);
  };
  if (answer.find('\n') != std::string::npos) fault("the answer spans more than one line");
  if (!nlohmann::json::accept(answer)) fault("the answer is not strict JSON in UTF-8");
  auto value = nlohmann::json::parse(answer);
  // Together with the next test, this allows {"ok": anything}, null included, or {"error":
  // "text"}. A non-string error or any other single key fails.
  if (!value.is_object() || value.size() != 1) fault("the answer is not a one-member object");
  if (!value.contains("ok") && !(value.contains("error") && value["error"].is_string())) {
    fault("the answer is neither {\"ok\": VALUE} nor {\"error\": TEXT}");
  }
}

// Checked after each answer, so the dying message names the request that poisoned the lock.
void check_locks(const AppState& state, std::string_view request) {
  if (state.db.is_poisoned() || state.sessions.is_poisoned() || state.auth_attempts.is_poisoned() ||
      state.journal.is_poisoned()) {
    die("a command left a lock poisoned\n  request: " + std::string(request));
  }
}

// Reads the whole file as bytes. No error is reported here, so callers get whatever the stream
// yields.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Truncates first, so the file ends up holding exactly `bytes`. A failure to open or write makes
// the stream false and ends the process.
void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) die("cannot write " + path.string());
}

// Paths are gathered before removing, so the folder is not changed while it is being iterated.
void remove_entries_except(const fs::path& dir, const std::unordered_map<std::string, bool>& keep) {
  std::error_code ec;
  std::vector<fs::path> extra;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (!keep.contains(entry.path().filename().string())) extra.push_back(entry.path());
  }
  for (const fs::path& path : extra) {
    // A folder left without write permission would stop the removal.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
    if (ec) die("cannot remove " + path.string() + ": " + ec.message());
  }
}

// `box_` is declared before `app_`, so the sandbox exists before `app_` takes its data folder.
PreparedChurch::PreparedChurch() : box_(make_sandbox()), app_(box_.data_dir) {
  // Fixed before start-up, so every timestamp the preparation writes is the same on every run.
  set_clock_source_for_testing([] { return kFixedNow; });
  auto state = setup_app_state(box_.data_dir);
  if (!state) die("start-up failed: " + state.error());
  state_ = std::move(*state);
  // The context refers to `*state_` and `app_`. It must be dropped before `state_`, which the
  // destructor does.
  ctx_ = std::make_unique<CommandContext>(CommandContext{*state_, app_, nullptr});
  // Users first: the ledger's requests are made under the fixed tokens that prepare_users
  // installs.
  prepare_users();
  prepare_ledger();
  // Copies the session table only after renaming, so `sessions_` holds just the three fixed tokens
  // and callers can reset the table to it.
  auto sessions = state_->sessions.lock();
  if (!sessions) die(sessions.error());
  sessions_ = **sessions;
}

// The context goes first because it refers to the state. The state is then closed before its
// folder is deleted.
PreparedChurch::~PreparedChurch() {
  ctx_.reset();
  state_.reset();
  std::error_code ec;
  fs::remove_all(box_.root, ec);
}

nlohmann::json PreparedChurch::ask(const nlohmann::json& request) {
  std::string answer = answer_request(request.dump(), *ctx_);
  auto value = nlohmann::json::parse(answer);
  // Preparation must never fail. An error answer here means the prepared church would not match
  // what the seeds expect.
  if (!value.contains("ok")) die("preparing the church: " + request.dump() + " -> " + answer);
  return value["ok"];
}

std::string PreparedChurch::answer(std::string_view request) {
  std::string answer = answer_request(request, *ctx_);
  // Both oracles run on every fuzzed answer; `ask` skips them because it only accepts "ok".
  check_answer(request, answer);
  check_locks(*state_, request);
  return answer;
}

void PreparedChurch::prepare_users() {
  // Accepting the legal terms comes before initial setup, whose answer carries the Admin's first
  // session token.
  ask({{"cmd", "accept_legal_terms"},
       {"args",
        {{"input",
          {{"termsVersion", "2026-05-22.1"}, {"language", "English"}, {"accepted", true}}}}}});
  const PreparedUser& admin = kUsers[0];
  nlohmann::json setup = ask({{"cmd", "create_initial_setup"},
                              {"args",
                               {{"input",
                                 {{"churchName", "Grace Chapel"},
                                  {"address", "1 Main St"},
                                  {"city", "Brackwold"},
                                  {"state", "TX"},
                                  {"zipCode", "75001"},
                                  {"phone", "555-0100"},
                                  {"email", "office@example.org"},
                                  {"defaultLanguage", "en"},
                                  {"dateFormat", "MM/DD/YYYY"},
                                  {"logoPath", ""},
                                  {"fullName", "Ada Admin"},
                                  {"username", admin.username},
                                  {"password", admin.password}}}}}});
  std::unordered_map<std::string, std::string> tokens;
  tokens[admin.username] = setup.at("sessionToken").get<std::string>();
  // Each later user is created by the Admin, then signs in for a session of their own. Its random
  // token is remembered so it can be renamed below.
  for (const PreparedUser& user : std::span(kUsers).subspan(1)) {
    ask({{"cmd", "create_user"},
         {"args",
          {{"input",
            {{"fullName", std::string(user.role) + " User"},
             {"username", user.username},
             {"password", user.password},
             {"role", user.role}}},
           {"sessionToken", tokens[admin.username]}}}});
    nlohmann::json snapshot =
        ask({{"cmd", "login"},
             {"args", {{"input", {{"username", user.username}, {"password", user.password}}}}}});
    tokens[user.username] = snapshot.at("sessionToken").get<std::string>();
  }
  // Sessions under tokens the dictionary knows instead of random ones.
  auto sessions = state_->sessions.lock();
  if (!sessions) die(sessions.error());
  // The whole table is replaced, so the random tokens stop working and only the three fixed ones
  // remain.
  std::unordered_map<std::string, LocalSession> renamed;
  for (const PreparedUser& user : kUsers) {
    auto it = (*sessions)->find(tokens[user.username]);
    // A missing session means login did not keep its session, and the renaming could not hold.
    if (it == (*sessions)->end()) die(std::string("no session for ") + user.username);
    renamed[user.token] = it->second;
  }
  **sessions = std::move(renamed);
}

void PreparedChurch::prepare_ledger() {
  // Builds one request made under a given session token.
  auto as = [](const char* token, const char* cmd, nlohmann::json input) {
    return nlohmann::json{{"cmd", cmd},
                          {"args", {{"input", std::move(input)}, {"sessionToken", token}}}};
  };
  const char* admin = kUsers[0].token;
  const char* treasurer = kUsers[1].token;
  // Funds 1 and 2, accounts 1 and 2.
  ask(as(admin, "create_fund",
         {{"name", "General Fund"}, {"description", ""}, {"fundScope", "local"}}));
  ask(as(admin, "create_fund",
         {{"name", "Missions"}, {"description", "Sent on"}, {"fundScope", "conference"}}));
  ask(as(admin, "create_account",
         {{"name", "Checking"},
          {"accountType", "Checking"},
          {"openingBalanceCents", 100000},
          {"description", ""}}));
  ask(as(admin, "create_account",
         {{"name", "Savings"},
          {"accountType", "Savings"},
          {"openingBalanceCents", 0},
          {"description", "Reserve"}}));
  // Donor 1; batch 1 (January, closed after its two donations), batch 2 (June, open).
  ask(as(treasurer, "create_donor",
         {{"name", "Maria Lopez"},
          {"email", "maria@example.org"},
          {"phone", ""},
          {"preferredLanguage", "Spanish"}}));
  ask(as(treasurer, "create_weekly_batch",
         {{"title", "Week 2"},
          {"weekStartDate", "2026-01-04"},
          {"weekEndDate", "2026-01-10"},
          {"depositDate", "2026-01-12"},
          {"notes", ""}}));
  ask(as(treasurer, "create_weekly_batch",
         {{"title", "Week 24"},
          {"weekStartDate", "2026-06-07"},
          {"weekEndDate", "2026-06-13"},
          {"depositDate", ""},
          {"notes", ""}}));
  // Every donation is from donor 1 and to the Checking account. `weeklyBatchId` stays null unless
  // a batch is given.
  auto donation = [&](const char* date, std::optional<int> batch, const char* fund, int cents) {
    nlohmann::json input = {{"date", date},   {"donorId", 1},          {"weeklyBatchId", nullptr},
                            {"fund", fund},   {"account", "Checking"}, {"amountCents", cents},
                            {"reference", ""}};
    if (batch) input["weeklyBatchId"] = *batch;
    ask(as(treasurer, "create_donation", input));
  };
  // Donations 1 and 2 add up to 5000 + 2500 = 7500, which is the counted total used to close batch
  // 1.
  donation("2026-01-08", 1, "General Fund", 5000);         // donation 1
  donation("2026-01-09", 1, "Missions", 2500);             // donation 2
  donation("2026-06-10", 2, "General Fund", 4000);         // donation 3
  donation("2026-06-11", std::nullopt, "Missions", 1500);  // donation 4
  // Closed only after both of its donations are in. A counted total of 7500 agrees with the
  // batch's donations.
  ask(as(treasurer, "close_weekly_batch", {{"id", 1}, {"countedTotalCents", 7500}, {"notes", ""}}));
  // This expense is in January and must be made before that month is closed at the end.
  ask(as(treasurer, "create_expense",
         {{"date", "2026-01-15"},
          {"payee", "Power Co"},
          {"fund", "General Fund"},
          {"account", "Checking"},
          {"amountCents", 1200},
          {"category", "Utilities"},
          {"reference", "INV-1"},
          {"notes", ""}}));
  ask(as(treasurer, "create_expense",
         {{"date", "2026-06-12"},
          {"payee", "Print Shop"},
          {"fund", "General Fund"},
          {"account", "Checking"},
          {"amountCents", 800},
          {"category", ""},
          {"reference", ""},
          {"notes", ""}}));
  ask(as(treasurer, "create_internal_transfer",
         {{"date", "2026-06-12"},
          {"fromFund", "General Fund"},
          {"toFund", "Missions"},
          {"fromAccount", "Checking"},
          {"toAccount", "Savings"},
          {"amountCents", 1000},
          {"reference", ""},
          {"notes", ""}}));
  ask(as(treasurer, "create_conference_remittance",
         {{"date", "2026-06-13"},
          {"fund", "Missions"},
          {"account", "Checking"},
          {"amountCents", 500},
          {"recipient", "Conference"},
          {"reference", ""},
          {"notes", ""}}));
  // Two lines to the same fund, 700 + 300 = 1000 cents in total.
  ask(as(treasurer, "create_conference_remittance_batch",
         {{"date", "2026-06-14"},
          {"account", "Checking"},
          {"recipient", "Conference"},
          {"reference", "R-6"},
          {"notes", ""},
          {"lines",
           {{{"fund", "Missions"}, {"amountCents", 700}, {"notes", ""}},
            {{"fund", "Missions"}, {"amountCents", 300}, {"notes", "second line"}}}}}));
  // Last, so that every January record above exists before the month is locked.
  ask(as(admin, "close_month", {{"year", 2026}, {"month", 1}, {"notes", "January done"}}));
}

void PreparedChurch::make_backup_sources() {
  const char* admin = kUsers[0].token;
  std::error_code ec;
  auto folder =
      ask({{"cmd", "create_local_backup"},
           {"args", {{"destinationDir", box_.backups.string()}, {"sessionToken", admin}}}});
  // The folder goes to `sources` because the harness empties `backups` between inputs. The
  // command's "ok" value is the path of the folder it wrote.
  fs::rename(folder.get<std::string>(), box_.sources / "folder-backup", ec);
  if (ec) die("cannot keep the folder backup: " + ec.message());
  auto file = ask({{"cmd", "create_encrypted_backup"},
                   {"args",
                    {{"destinationDir", box_.backups.string()},
                     {"input", {{"password", kBackupPassword}}},
                     {"sessionToken", admin}}}});
  // Kept under a fixed name, so request paths can pick it by that name.
  fs::rename(file.get<std::string>(), box_.sources / "church.bwbackup", ec);
  if (ec) die("cannot keep the encrypted backup: " + ec.message());
  // An existing folder that holds no backup at all.
  fs::create_directories(box_.sources / "empty-folder", ec);
  // A file with the encrypted-backup extension whose contents stop short, for the restore's
  // refusal paths.
  write_file(box_.sources / "not-a-backup.bwbackup", "BWB1 but nothing after it");
}

}  // namespace pennaroy::fuzz
