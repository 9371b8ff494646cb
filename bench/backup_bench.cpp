// Backup benchmark: backs up the twenty-year church both ways and restores
// the encrypted file, at 1x and 4x the donations (--scales), each church with
// a journal of --lines lines (300,000 by default), and prints each time and
// peak memory beside a floor measured in the same run:
//   folder backup     floor: VACUUM INTO alone
//   encrypted file    floor: VACUUM INTO, then the same JSON payload (without
//                     the journal) built in memory, gzip at level 6 and
//                     AES-256-GCM under the same Argon2id key derivation, in
//                     one piece each; goal: peak under 64 MiB
//   encrypted restore floor: the encrypted backup of the same church; goal:
//                     at most 2x its time, peak under 128 MiB
// Each measurement runs in a child process, so its peak resident memory is
// its own.
//
//   pennaroy-bench-backup [--runs N] [--lines N] [--scales 1,4]
//
// Prints figures only; it checks nothing.
#include <argon2.h>
#include <openssl/evp.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "access/sessions.h"
#include "access/state.h"
#include "audit/audit_log.h"
#include "audit/journal.h"
#include "backup/backup.h"
#include "backup/restore.h"
#include "base/file_io.h"
#include "base/uuid.h"
#include "large_church.h"
#include "store/db.h"
#include "store/schema.h"

namespace fs = std::filesystem;
using namespace pennaroy;
using bench::BenchApp;

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
  double ms = 0;
  long peak_kib = 0;
};

// Runs `work` in a child; answers its wall time and peak resident memory.
Sample measure(const std::function<bool()>& work) {
  auto start = Clock::now();
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(work() ? 0 : 1);
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::cerr << "a measured run failed\n";
    std::exit(1);
  }
  return {ms, usage.ru_maxrss};
}

Sample median(std::vector<Sample> v) {
  std::sort(v.begin(), v.end(), [](const Sample& a, const Sample& b) { return a.ms < b.ms; });
  Sample m = v[v.size() / 2];
  for (const auto& s : v) m.peak_kib = std::max(m.peak_kib, s.peak_kib);
  return m;
}

bool vacuum_into(Db& db, const fs::path& target) {
  fs::remove(target);
  auto st = db.prepare("VACUUM main INTO ?1");
  return st && st->bind(1, target.string()) && st->run();
}

// The encrypted backup's work done the plain way, everything in memory.
bool naive_encrypted(Db& db, const fs::path& scratch) {
  fs::path copy = scratch / "floor.sqlite3";
  if (!vacuum_into(db, copy)) return false;
  auto bytes = read_whole_file(copy);
  fs::remove(copy);
  if (!bytes) return false;
  std::string json = "{\"version\":2,\"createdAtUnix\":1,\"database\":[";
  for (std::size_t i = 0; i < bytes->size(); ++i) {
    if (i > 0) json += ',';
    json += std::to_string(static_cast<unsigned char>((*bytes)[i]));
  }
  json += "],\"logos\":[],\"auditJournal\":[]}";
  z_stream zs{};
  deflateInit2(&zs, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  std::string gz(deflateBound(&zs, json.size()) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(json.data());
  zs.avail_in = static_cast<uInt>(json.size());
  zs.next_out = reinterpret_cast<Bytef*>(gz.data());
  zs.avail_out = static_cast<uInt>(gz.size());
  if (deflate(&zs, Z_FINISH) != Z_STREAM_END) return false;
  gz.resize(zs.total_out);
  deflateEnd(&zs);
  unsigned char salt[16] = {1}, nonce[12] = {2}, key[32];
  if (argon2id_hash_raw(2, 19456, 1, "benchmark password", 18, salt, 16, key, 32) != ARGON2_OK) {
    return false;
  }
  std::string sealed(gz.size() + 16, '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  unsigned char tail[32];
  bool ok = EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, nonce) == 1 &&
            EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(sealed.data()), &len,
                              reinterpret_cast<const unsigned char*>(gz.data()),
                              static_cast<int>(gz.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx, tail, &len) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, sealed.data() + gz.size()) == 1;
  EVP_CIPHER_CTX_free(ctx);
  return ok;
}

void clear(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
}

void run_scale(const fs::path& root, int scale, int lines, int runs) {
  fs::path data = root / "data";
  fs::path dest = root / "dest";
  fs::path restored = root / "restored";
  fs::remove_all(root);
  fs::create_directories(data / "logos");
  fs::create_directories(dest);
  {
    auto opened = Db::open(data / "brackwold.sqlite3");
    bench::check(opened ? Status{} : fail(opened.error()), "open");
    bench::check(init_database(*opened), "init_database");
    bench::build_large_church(*opened, scale);
    bench::write_journal(data / ".audit-journal", lines, &*opened);
  }
  std::ofstream(data / "logos" / "church-logo-1.png") << std::string(200 * 1024, 'L');

  auto db = Db::open(data / "brackwold.sqlite3");
  if (!db) std::exit(1);
  AppState state(std::move(*db), data / ".audit-journal");
  BenchApp app(data);
  std::string token = *open_session(state.sessions, "admin", "Admin");
  double db_kib = static_cast<double>(fs::file_size(data / "brackwold.sqlite3")) / 1024;
  double journal_mib =
      static_cast<double>(fs::file_size(data / ".audit-journal" / kJournalFileName)) / 1048576;

  std::vector<Sample> floor_local, local, floor_encrypted, encrypted, restore;
  double file_mib = 0;
  for (int i = 0; i <= runs; ++i) {  // the first round warms the page cache
    Sample a = measure([&] {
      auto guard = state.db.lock();
      return vacuum_into(**guard, dest / "floor.sqlite3");
    });
    clear(dest);
    Sample b = measure(
        [&] { return static_cast<bool>(create_local_backup(dest.string(), token, app, state)); });
    clear(dest);
    Sample c = measure([&] {
      auto guard = state.db.lock();
      return naive_encrypted(**guard, dest);
    });
    clear(dest);
    Sample d = measure([&] {
      return static_cast<bool>(
          create_encrypted_backup(dest.string(), "benchmark password", token, app, state));
    });
    fs::path file = fs::directory_iterator(dest)->path();
    file_mib = static_cast<double>(fs::file_size(file)) / 1048576;
    // The restore into a data folder of its own, opened in the child.
    fs::remove_all(restored);
    fs::create_directories(restored);
    Sample e = measure([&] {
      auto opened = Db::open(restored / "brackwold.sqlite3");
      if (!opened || !init_database(*opened)) return false;
      AppState target(std::move(*opened), restored / ".audit-journal");
      BenchApp target_app(restored);
      std::string admin = *open_session(target.sessions, "admin", "Admin");
      auto r =
          restore_encrypted_backup(file.string(), "benchmark password", admin, target_app, target);
      if (!r) std::cerr << "restore: " << r.error() << "\n";
      return static_cast<bool>(r);
    });
    fs::remove_all(restored);
    clear(dest);
    if (i == 0) continue;
    floor_local.push_back(a);
    local.push_back(b);
    floor_encrypted.push_back(c);
    encrypted.push_back(d);
    restore.push_back(e);
  }
  auto report = [&](const char* name, Sample floor, Sample got) {
    std::printf(
        "  %-17s %8.0f ms  (floor %8.0f ms, ratio %.2f)   peak %7.1f MiB  (floor %7.1f "
        "MiB)\n",
        name, got.ms, floor.ms, got.ms / floor.ms, got.peak_kib / 1024.0, floor.peak_kib / 1024.0);
  };
  std::printf(
      "%dx: database %.1f MiB, journal %d lines (%.1f MiB), encrypted file %.1f MiB; "
      "median of %d runs\n",
      scale, db_kib / 1024, lines, journal_mib, file_mib, runs);
  report("folder backup", median(floor_local), median(local));
  report("encrypted backup", median(floor_encrypted), median(encrypted));
  std::printf("    goal: encrypted backup peak under 64 MiB\n");
  report("encrypted restore", median(encrypted), median(restore));
  std::printf("    floor: the encrypted backup; goal: ratio at most 2.00, peak under 128 MiB\n");
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  int lines = 300'000;
  std::vector<int> scales = {1, 4};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--lines" && i + 1 < argc)
      lines = std::max(1, std::atoi(argv[++i]));
    else if (a == "--scales" && i + 1 < argc) {
      scales.clear();
      std::string list = argv[++i];
      for (std::size_t at = 0; at <= list.size();) {
        std::size_t comma = list.find(',', at);
        if (comma == std::string::npos) comma = list.size();
        scales.push_back(std::max(1, std::atoi(list.substr(at, comma - at).c_str())));
        at = comma + 1;
      }
    } else {
      std::cerr << "usage: pennaroy-bench-backup [--runs N] [--lines N] [--scales 1,4]\n";
      return 2;
    }
  }
  std::string templ = (fs::temp_directory_path() / "pennaroy-bench-backup-XXXXXX").string();
  if (mkdtemp(templ.data()) == nullptr) return 1;
  fs::path root = templ;
  for (int scale : scales) run_scale(root / ("scale-" + std::to_string(scale)), scale, lines, runs);
  fs::remove_all(root);
  return 0;
}
