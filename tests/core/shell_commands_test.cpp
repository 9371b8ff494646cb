// The shell's own commands through the dispatcher: storage locations,
// printing, quitting and text-file export.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "admin_test_support.h"
#include "host/dispatch.h"
#include "host/export.h"
#include "host/storage.h"

using namespace pennaroy;
using namespace pennaroy::testing;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// FakeWindow is a WindowHandle whose print counts every call and fails with `error` whenever that
// text is non-empty. A test can therefore check both that printing was asked for and how a refusal
// is passed back.
class FakeWindow : public WindowHandle {
 public:
  // The count goes up before the error check, so a refused print still counts as one attempt.
  Status print() override {
    ++prints;
    if (!error.empty()) return fail(error);
    return {};
  }
  int prints = 0;
  std::string error;
};

// The fixture builds a FakeApp on the fixture's data folder plus an exports folder. It routes each
// command through command_handler with the shared fixture state, the same way the shell dispatches
// them.
class ShellCommands : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    // The fake app reports dir_ as its data folder, so every storage location checked below is
    // derived from dir_.
    app_ = std::make_unique<FakeApp>(dir_.path());
    out_ = dir_.path() / "exports";
    // The exports folder exists before each test, so paths directly under out_ have a parent. Its
    // "missing" subfolder is never made, and the refusal case relies on that.
    fs::create_directories(out_);
  }

  // Builds a CommandContext from the shared state, the fake app and an optional window. A command
  // name the dispatcher does not handle is recorded as a test failure and turned into a "not
  // handled" failure answer, so the test can go on.
  CommandAnswer call(const std::string& name, const json& args, WindowHandle* window = nullptr) {
    CommandContext ctx{state(), *app_, window};
    auto answer = command_handler(name, args, ctx);
    EXPECT_TRUE(answer.has_value()) << name;
    return answer.value_or(CommandAnswer::failure("not handled"));
  }

  // These are the three arguments every save_text_file call needs, signed with the admin session.
  // Each test adds its own audit fields on top.
  json save_args(const std::string& path, const std::string& contents) {
    return json{{"path", path}, {"contents", contents}, {"sessionToken", admin_token_}};
  }

  static std::string read_file(const fs::path& p) {
    // Binary mode returns the bytes unchanged, including trailing newlines and the two bytes of a
    // UTF-8 é.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::unique_ptr<FakeApp> app_;
  fs::path out_;
};

TEST_F(ShellCommands, StorageLocationsNameTheFourPlaces) {
  auto a = call("get_storage_locations", {{"sessionToken", admin_token_}});
  ASSERT_TRUE(a.ok) << a.error;
  std::string d = dir_.path().string();
  // The comparison is on the exact JSON text, so member order matters: appDataDir, databasePath,
  // logosDir, auditJournalDir, each built under the app data folder.
  EXPECT_EQ(a.json, "{\"appDataDir\":\"" + d + "\",\"databasePath\":\"" + d +
                        "/brackwold.sqlite3\",\"logosDir\":\"" + d +
                        "/logos\",\"auditJournalDir\":\"" + d + "/.audit-journal\"}");
  // The logos folder does not exist yet and is not created.
  EXPECT_FALSE(fs::exists(dir_.path() / "logos"));

  // A token that no session holds gets the fixed expiry text. A missing token instead gets an
  // error that names the sessionToken argument.
  auto expired = call("get_storage_locations", {{"sessionToken", "stale"}});
  ASSERT_FALSE(expired.ok);
  EXPECT_EQ(expired.error, "Session expired. Please sign in again.");
  auto missing = call("get_storage_locations", json::object());
  ASSERT_FALSE(missing.ok);
  EXPECT_NE(missing.error.find("sessionToken"), std::string::npos);

  // Once the fake app's folder lookup fails, the answer carries the text given to fail_with
  // unchanged.
  app_->fail_with("unknown path: no home folder");
  auto no_dir = call("get_storage_locations", {{"sessionToken", admin_token_}});
  ASSERT_FALSE(no_dir.ok);
  EXPECT_EQ(no_dir.error, "unknown path: no home folder");
}

TEST_F(ShellCommands, StorageLocationsReplaceBytesThatAreNotUtf8) {
  // Byte 0xE9 on its own is not UTF-8. Every path derived from this folder shows U+FFFD in its
  // place.
  FakeApp odd(fs::path("/data/caf\xe9/x"));
  // This calls get_storage_locations directly rather than through the dispatcher, so the typed
  // result fields can be checked.
  auto r = get_storage_locations(admin_token_, odd, state().sessions);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->app_data_dir, "/data/caf\uFFFD/x");
  EXPECT_EQ(r->logos_dir, "/data/caf\uFFFD/x/logos");

  // Pairs of input bytes and utf8_lossy output. Well-formed two-byte and four-byte sequences pass
  // through untouched, and a lone 0xFF becomes exactly one replacement between the a and the b.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"\xc3\xa9", "\xc3\xa9"},
      {"a\xff"
       "b",
       "a\uFFFD"
       "b"},
      {"\xe2\x82", "\uFFFD"},                  // truncated sequence: one replacement
      {"\xc0\xaf", "\uFFFD\uFFFD"},            // overlong form
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(utf8_lossy(in), out);
}

// print_current_window is called with an empty argument object and no sessionToken, yet it
// succeeds when a window is present.
TEST_F(ShellCommands, PrintingNeedsAWindowButNoSession) {
  FakeWindow window;
  auto printed = call("print_current_window", json::object(), &window);
  ASSERT_TRUE(printed.ok) << printed.error;
  // A successful print answers JSON null and reaches the window exactly once.
  EXPECT_EQ(printed.json, "null");
  EXPECT_EQ(window.prints, 1);

  // Setting a non-empty error makes the next print fail, and the window's own text becomes the
  // answer's error.
  window.error = "the web view refused the script";
  auto refused = call("print_current_window", json::object(), &window);
  ASSERT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "the web view refused the script");

  // Without a window the command fails with the fixed kNoWindowToPrintText.
  auto headless = call("print_current_window", json::object(), nullptr);
  ASSERT_FALSE(headless.ok);
  EXPECT_EQ(headless.error, kNoWindowToPrintText);
}

TEST_F(ShellCommands, QuitAsksForExitStatusZero) {
  // quit_app ignores its arguments. It records one exit request with status 0 on the fake app and
  // answers null.
  auto a = call("quit_app", json{{"anything", 1}});
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.json, "null");
  EXPECT_EQ(app_->exits, std::vector<int>{0});
}

TEST_F(ShellCommands, SaveWritesTheExactPathAndContents) {
  // A trailing blank is part of the name.
  fs::path p = out_ / "report.csv ";
  // The contents include é as UTF-8 bytes, and read_file compares them byte for byte.
  auto a = call("save_text_file", save_args(p.string(), "a,b\n1,\u00e9\n"));
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.json, "null");
  EXPECT_EQ(read_file(p), "a,b\n1,\u00e9\n");
  // The path is used exactly as given, so no file without the blank appears.
  EXPECT_FALSE(fs::exists(out_ / "report.csv"));

  // Overwritten without question, and truncated to nothing by empty contents.
  ASSERT_TRUE(call("save_text_file", save_args(p.string(), "x")).ok);
  EXPECT_EQ(read_file(p), "x");
  ASSERT_TRUE(call("save_text_file", save_args(p.string(), "")).ok);
  EXPECT_EQ(fs::file_size(p), 0u);
  // No audit texts: no audit row.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), 0);
}

// Each refused save answers a fixed text. A path that is blank after trimming, here tab and
// U+2003, counts as no path. Operating-system failures use the "message (os error N)" form.
TEST_F(ShellCommands, SaveRefusalsAnswerExactTexts) {
  struct Case {
    std::string path, expected;
  };
  const std::vector<Case> cases = {
      {"", "No file path selected."},
      {" \t\u2003", "No file path selected."},
      {(out_ / "missing" / "r.csv").string(), "No such file or directory (os error 2)"},
      {out_.string(), "Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    json args = save_args(c.path, "data");
    // Complete audit texts are set on purpose, to show that a failed write adds no audit row.
    args["auditAction"] = "export";
    args["auditEntityType"] = "audit_log";
    args["auditSummary"] = "Audit log CSV exported";
    auto a = call("save_text_file", args);
    ASSERT_FALSE(a.ok) << c.path;
    EXPECT_EQ(a.error, c.expected);
  }
  // The save does not create missing parent folders.
  EXPECT_FALSE(fs::exists(out_ / "missing"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), 0);

  // With a stale token the save is refused before anything is written, so e.csv never appears.
  auto expired =
      call("save_text_file",
           json{{"path", (out_ / "e.csv").string()}, {"contents", "x"}, {"sessionToken", "stale"}});
  ASSERT_FALSE(expired.ok);
  EXPECT_EQ(expired.error, "Session expired. Please sign in again.");
  EXPECT_FALSE(fs::exists(out_ / "e.csv"));
}

TEST_F(ShellCommands, ABadLaterArgumentWritesNoFile) {
  fs::path p = out_ / "never.csv";
  // Each value has the wrong type for its key. The string "202405" and 1.5 show that auditEntityId
  // must be a JSON integer.
  const std::vector<std::pair<std::string, json>> bad = {
      {"auditAction", 7},          {"auditEntityType", json::array()},
      {"auditEntityId", "202405"}, {"auditEntityId", 1.5},
      {"auditSummary", false},
  };
  for (const auto& [key, value] : bad) {
    json args = save_args(p.string(), "x");
    args[key] = value;
    auto a = call("save_text_file", args);
    ASSERT_FALSE(a.ok) << key;
    // The error names the offending key, and no file appears. This shows every argument is checked
    // before the write starts.
    EXPECT_NE(a.error.find(key), std::string::npos) << a.error;
    EXPECT_FALSE(fs::exists(p)) << key;
  }
  json no_token = {{"path", p.string()}, {"contents", "x"}};
  // A save without any token is refused, and again nothing is written.
  EXPECT_FALSE(call("save_text_file", no_token).ok);
  EXPECT_FALSE(fs::exists(p));
}

// An audit row is written only when action, entity type and summary are all present and non-blank
// after trimming. U+00A0 counts as blank. The entity id never decides this, and every case writes
// its file whether audited or not.
TEST_F(ShellCommands, TheExportAuditRowNeedsAllThreeTexts) {
  struct Case {
    json action, entity_type, entity_id, summary;
    bool audited;
  };
  const std::vector<Case> cases = {
      {"export", "audit_log", 0, "Audit log CSV exported", true},
      {"export", nullptr, 0, "Audit log CSV exported", false},
      {"export", "  ", 202405, "Monthly board report CSV exported", false},
      {nullptr, "audit_log", 0, "Audit log CSV exported", false},
      {"export", "audit_log", 0, "\u00a0", false},
      {"export", "audit_log", 0, nullptr, false},
  };
  // The running total is checked after each call, so a wrongly written row shows up at the case
  // index where it happened.
  std::int64_t expected_rows = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    // Each case gets its own file name, so exists() proves that this call wrote it.
    fs::path p = out_ / ("f" + std::to_string(i) + ".csv");
    json args = save_args(p.string(), "x");
    if (!c.action.is_null()) args["auditAction"] = c.action;
    if (!c.entity_type.is_null()) args["auditEntityType"] = c.entity_type;
    // auditEntityId is set in every case, including 0.
    args["auditEntityId"] = c.entity_id;
    if (!c.summary.is_null()) args["auditSummary"] = c.summary;
    auto a = call("save_text_file", args);
    ASSERT_TRUE(a.ok) << i << ": " << a.error;
    EXPECT_TRUE(fs::exists(p));
    expected_rows += c.audited ? 1 : 0;
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), expected_rows) << i;
  }
  expect_journal_sound();
}

TEST_F(ShellCommands, TheExportAuditRowCarriesTrimmedTextsAndNoImages) {
  // A Viewer session can still export, and the export is still audited.
  std::string viewer = user_with_session("vic", "Viewer");
  json args = {{"path", (out_ / "conf.csv").string()},
               {"contents", "x"},
               {"sessionToken", viewer},
               {"auditAction", " export "},
               {"auditEntityType", "\tconference_report "},
               {"auditEntityId", nullptr},
               {"auditSummary", " Conference report CSV exported\n"}};
  // Surrounding tabs, spaces and newlines are trimmed from each text, and a null entity id is
  // stored as 0.
  auto a = call("save_text_file", args);
  ASSERT_TRUE(a.ok) << a.error;
  args["auditEntityId"] = 202405;
  // The action is not limited to "export": "Custom Action" is stored as given.
  args["auditAction"] = "Custom Action";
  ASSERT_TRUE(call("save_text_file", args).ok);

  auto rows = audit_rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].action, "export");
  EXPECT_EQ(rows[0].entity_type, "conference_report");
  EXPECT_EQ(rows[0].entity_id, 0);
  EXPECT_EQ(rows[0].summary, "Conference report CSV exported");
  // Both before_json and after_json stay empty for an export row.
  EXPECT_EQ(rows[0].before_json, "");
  EXPECT_EQ(rows[0].after_json, "");
  EXPECT_EQ(rows[1].action, "Custom Action");
  EXPECT_EQ(rows[1].entity_id, 202405);
  // Each audited save also adds one outbox row carrying the same trimmed texts.
  auto events = outbox_rows();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].action, "export");
  EXPECT_EQ(events[0].entity_type, "conference_report");
  EXPECT_EQ(events[0].summary, "Conference report CSV exported");
  EXPECT_EQ(events[0].before_json, "");
  EXPECT_EQ(events[0].after_json, "");
  expect_journal_sound();
}

// The file is written first and is not removed when the audit step fails afterwards. The command
// still fails with the audit error, and no outbox row is added.
TEST_F(ShellCommands, AFailedAuditStepLeavesTheFileWritten) {
  fs::path p = out_ / "kept.csv";
  json args = save_args(p.string(), "kept");
  args["auditAction"] = "export";
  args["auditEntityType"] = "audit_log";
  args["auditSummary"] = "Audit log CSV exported";

  // From here on, audit row inserts fail with "audit row refused".
  refuse_audit_rows();
  auto refused = call("save_text_file", args);
  ASSERT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "audit row refused");
  EXPECT_EQ(read_file(p), "kept");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_journal_outbox"), 0);

  // The file is removed so that the second attempt's file can only come from that attempt.
  fs::remove(p);
  {
    // The connection guard is released at the end of this block, so the command's own lock of
    // state().db meets the poisoned state and fails with the fixed text.
    auto conn = state().db.lock();
    ASSERT_TRUE(conn);
    conn->poison();
  }
  auto poisoned = call("save_text_file", args);
  ASSERT_FALSE(poisoned.ok);
  EXPECT_EQ(poisoned.error, "poisoned lock: another task failed inside");
  // "kept" appears again, so the file was written before the failed database lock.
  EXPECT_EQ(read_file(p), "kept");
}

}  // namespace
