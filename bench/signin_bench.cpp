// Sign-in benchmark: a whole sign-in to the large church through
// `pennaroy-headless` (process start, start-up, the Argon2id password check
// of a real user, the snapshot's load and the answer's JSON line read to its
// end) beside the floor measured in the same run: `sqlite3 -json` reading and
// printing the same rows, also as a whole process. Each --scale N builds the
// church with N times the donations (250,000 each), so that several scales
// show how the cost grows with the data.
//
//   pennaroy-bench-signin [--scale N]... [--runs N] [--keep DIR] [--headless PATH]
//
// Prints figures only; it checks nothing.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "access/passwords.h"
#include "admin/setup.h"
#include "base/data_folder.h"
#include "large_church.h"
#include "store/schema.h"

namespace fs = std::filesystem;
using namespace pennaroy;
using namespace bench;

namespace {

constexpr const char* kPassword = "correct horse battery staple";

// Starts the headless host on the data folder, sends one request line,
// closes its input and reads its answer to the end. The whole time in
// milliseconds; `bytes` receives the answer's size, `ok` whether it answered
// {"ok": ...}.
double headless_request(const fs::path& headless, const fs::path& xdg, const std::string& request,
                        std::size_t& bytes, bool& ok) {
  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) {
    std::perror("pipe");
    std::exit(1);
  }
  const auto start = Clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::close(in[0]);
    ::close(in[1]);
    ::close(out[0]);
    ::close(out[1]);
    ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    ::execl(headless.c_str(), headless.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  std::string line = request + "\n";
  if (::write(in[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    std::perror("write");
  }
  ::close(in[1]);
  std::vector<char> buf(1 << 20);
  bytes = 0;
  std::string head;
  for (;;) {
    ssize_t n = ::read(out[0], buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (head.size() < 8)
      head.append(buf.data(), std::min<std::size_t>(8, static_cast<std::size_t>(n)));
    bytes += static_cast<std::size_t>(n);
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double ms = ms_since(start);
  ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && head.rfind("{\"ok\":", 0) == 0;
  return ms;
}

struct ScaleResult {
  int scale = 1;
  long donations = 0;
  double first_start = 0;
  double signin = 0, signin_best = 0;
  double floor = 0, floor_best = 0;
  std::size_t answer_bytes = 0, floor_bytes = 0;
};

ScaleResult run_scale(const fs::path& root, const fs::path& headless, int scale, int runs) {
  ScaleResult r;
  r.scale = scale;
  const fs::path xdg = root / ("scale-" + std::to_string(scale));
  const fs::path data = xdg / kAppIdentifier;
  fs::remove_all(xdg);
  fs::create_directories(data);
  const fs::path db_path = data / "brackwold.sqlite3";
  {
    auto opened = Db::open(db_path);
    check(opened ? Status{} : fail(opened.error()), "open");
    check(init_database(*opened), "init_database");
    const auto start = Clock::now();
    build_large_church(*opened, scale);
    auto hash = hash_password(kPassword);
    check(hash ? Status{} : fail(hash.error()), "hash_password");
    auto st = opened->prepare("UPDATE users SET password_hash = ?1 WHERE username = 'ada'");
    check(st ? Status{} : fail(st.error()), "prepare");
    check(st->bind(1, *hash), "bind");
    check(st->run(), "password");
    auto terms = opened->prepare(
        "INSERT INTO legal_acceptances (id, terms_version, accepted_language) VALUES (1, ?1, "
        "'English')");
    check(terms ? Status{} : fail(terms.error()), "prepare");
    check(terms->bind(1, LEGAL_TERMS_VERSION), "bind");
    check(terms->run(), "legal terms");
    std::printf("scale %d: database built in %.0f ms (%ju KiB)\n", scale, ms_since(start),
                static_cast<std::uintmax_t>(fs::file_size(db_path) / 1024));
  }
  const std::string login = std::string(
                                "{\"cmd\":\"login\",\"args\":{\"input\":{\"username\":"
                                "\"ada\",\"password\":\"") +
                            kPassword + "\"}}}";
  bool ok = false;
  std::size_t bytes = 0;
  // The first start creates the journal folder and warms the page cache; it
  // is shown apart.
  r.first_start = headless_request(headless, xdg, login, bytes, ok);
  if (!ok) {
    std::cerr << "the headless sign-in failed (" << headless << ")\n";
    std::exit(1);
  }
  const fs::path script = xdg / "floor.sql";
  {
    std::FILE* f = std::fopen(script.c_str(), "w");
    std::fputs(kSnapshotFloorSql, f);
    std::fclose(f);
  }
  run_sqlite3_floor(db_path, script);  // page cache
  std::vector<double> signin, floor;
  for (int i = 0; i < runs; ++i) {
    signin.push_back(headless_request(headless, xdg, login, r.answer_bytes, ok));
    if (!ok) {
      std::cerr << "the headless sign-in failed\n";
      std::exit(1);
    }
    SqliteFloorRun f = run_sqlite3_floor(db_path, script);
    if (f.bytes == 0) break;
    floor.push_back(f.ms);
    r.floor_bytes = f.bytes;
  }
  r.donations = static_cast<long>(kDonations) * scale;
  r.signin = median(signin);
  r.signin_best = *std::min_element(signin.begin(), signin.end());
  if (!floor.empty()) {
    r.floor = median(floor);
    r.floor_best = *std::min_element(floor.begin(), floor.end());
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path keep;
  fs::path headless = fs::canonical("/proc/self/exe").parent_path() / "pennaroy-headless";
  int runs = 5;
  std::vector<int> scales;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--keep" && i + 1 < argc) {
      keep = argv[++i];
    } else if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--scale" && i + 1 < argc) {
      scales.push_back(std::clamp(std::atoi(argv[++i]), 1, 16));
    } else if (a == "--headless" && i + 1 < argc) {
      headless = argv[++i];
    } else {
      std::cerr << "usage: pennaroy-bench-signin [--scale N]... [--runs N] [--keep DIR] "
                   "[--headless PATH]\n";
      return 2;
    }
  }
  if (scales.empty()) scales.push_back(1);
  BenchFolder folder(keep);
  std::vector<ScaleResult> results;
  for (int scale : scales) results.push_back(run_scale(folder.path(), headless, scale, runs));

  std::printf(
      "\nwhole sign-in through pennaroy-headless beside sqlite3 -json reading the same "
      "rows (medians of %d runs, ms)\n",
      runs);
  std::printf("%10s %12s %12s %12s %8s %14s %10s\n", "donations", "sign-in", "floor", "ratio",
              "goal", "answer bytes", "first start");
  for (const ScaleResult& r : results) {
    std::printf("%10ld %12.1f %12.1f %11.2fx %8s %14zu %10.1f\n", r.donations, r.signin, r.floor,
                r.floor > 0 ? r.signin / r.floor : 0.0, "<=1.50x", r.answer_bytes, r.first_start);
  }
  if (results.size() > 1) {
    const ScaleResult& a = results.front();
    const ScaleResult& b = results.back();
    std::printf(
        "\ngrowth from %ld to %ld donations (%.1fx the data): sign-in %.2fx, floor %.2fx "
        "(goal: linear)\n",
        a.donations, b.donations, static_cast<double>(b.donations) / a.donations,
        b.signin / a.signin, a.floor > 0 ? b.floor / a.floor : 0.0);
  }
  std::printf("best runs: ");
  for (const ScaleResult& r : results) {
    std::printf("%ld donations %.1f / %.1f ms  ", r.donations, r.signin_best, r.floor_best);
  }
  std::printf("\n");
  return 0;
}
