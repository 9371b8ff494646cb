// The journal file, its entry hash and its state file, checked against an
// independent implementation of the chain.
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audit/journal.h"
#include "audit_test_support.h"
#include "base/clock.h"

namespace pennaroy {
namespace {

using namespace audit_test;

class AuditJournalFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_clock_source_for_testing([] { return std::int64_t{1700000000}; });
    journal_dir_ = dir_.path() / "data" / ".audit-journal";
  }
  void TearDown() override { set_clock_source_for_testing(nullptr); }

  Status append(const std::string& summary, std::optional<std::string> key = "k",
                std::int64_t id = 1, const std::string& before = "",
                const std::string& after = "") {
    return append_audit_journal_event_to_dir_with_key(journal_dir_, "create", "fund", id, summary,
                                                      before, after, key);
  }

  TempDir dir_;
  fs::path journal_dir_;
};

TEST(AuditJournalHashTest, IndependentSha256MatchesKnownVectors) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex(std::string(1000, 'a')),
            "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

TEST(AuditJournalHashTest, EntryHashIsSha256OfTheSortedCompactForm) {
  AuditJournalEntry e;
  e.sequence = 1;
  e.created_at_unix = 1700000000;
  e.action = "create";
  e.entity_type = "fund";
  e.entity_id = -42;
  e.summary = "Fund created: Ñandú\t\x01";
  e.after_json = "{\"name\":\"Ñandú\"}";
  e.event_key = "0b7e3c1a-8d2f-4a6b-9c3d-5e7f8a9b0c1d";
  // Computed once with sha256sum over the canonical text.
  EXPECT_EQ(audit_journal_entry_hash(e),
            "e96647e54dc2222faff3bc1c373267043260e6e3c409e3c36e6613bfd54fa0c9");

  // The key's presence is covered: absent, and present but empty, differ.
  AuditJournalEntry without = e;
  without.event_key.reset();
  AuditJournalEntry empty_key = e;
  empty_key.event_key = "";
  EXPECT_NE(audit_journal_entry_hash(without), audit_journal_entry_hash(e));
  EXPECT_NE(audit_journal_entry_hash(without), audit_journal_entry_hash(empty_key));
  EXPECT_NE(audit_journal_entry_hash(empty_key), audit_journal_entry_hash(e));
}

TEST_F(AuditJournalFileTest, FirstAppendCreatesTheFilesAndStartsTheChain) {
  ASSERT_TRUE(append("Fund created: General", "key-1", 7, "", "{\"name\":\"General\"}"));
  auto lines = expect_sound_journal(journal_dir_);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["sequence"], 1);
  EXPECT_EQ(lines[0]["createdAtUnix"], 1700000000);
  EXPECT_EQ(lines[0]["previousHash"], "");
  EXPECT_EQ(lines[0]["eventKey"], "key-1");
  EXPECT_EQ(lines[0]["entityId"], 7);
  EXPECT_EQ(file_mode(journal_dir_ / "audit-journal.jsonl"), 0600u);
  EXPECT_EQ(file_mode(journal_dir_ / "journal-state.json"), 0600u);
  auto state = read_audit_journal_state(journal_dir_);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->sequence, 1u);
  EXPECT_EQ(state->last_hash, lines[0]["entryHash"]);
  // Nothing but the two files: the temporary state copy was renamed away.
  std::vector<std::string> names;
  for (auto& entry : fs::directory_iterator(journal_dir_)) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"audit-journal.jsonl", "journal-state.json"}));
}

TEST_F(AuditJournalFileTest, AwkwardTextsStayOnOneLineAndHashIndependently) {
  const std::vector<std::string> texts = {
      "quote \" backslash \\ solidus /",
      "line\nfeed\r\ncarriage and tab\t, backspace\b, form feed\f",
      std::string("control \x01 \x1f and nul ") + '\0' + " and delete \x7f",
      "Ñandú, café, 日本語, emoji 😀",
      "{\"name\":\"O\\\"Brien\",\"note\":\"a\\nb\",\"amountCents\":-5}",
      "",
  };
  std::int64_t id = -3;
  for (const auto& text : texts) {
    ASSERT_TRUE(append(text, "key-" + std::to_string(id), id, text, text + "!"));
    ++id;
  }
  ASSERT_TRUE(append("restore entry", std::nullopt, 0));

  auto lines = expect_sound_journal(journal_dir_);
  ASSERT_EQ(lines.size(), texts.size() + 1);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(lines[i]["summary"], texts[i]);
    EXPECT_EQ(lines[i]["beforeJson"], texts[i]);
    EXPECT_EQ(lines[i]["afterJson"], texts[i] + "!");
  }
  EXPECT_EQ(lines[0]["entityId"], -3);
  EXPECT_FALSE(lines.back().contains("eventKey"));
  // The program's own reader agrees with its writer.
  for (const auto& raw : journal_lines(journal_dir_)) {
    auto entry = parse_audit_journal_entry(raw);
    ASSERT_TRUE(entry) << entry.error();
    EXPECT_EQ(audit_journal_entry_hash(*entry), entry->entry_hash);
    EXPECT_EQ(audit_journal_line_text(*entry), raw);
  }
}

TEST_F(AuditJournalFileTest, AppendMakesAnExistingJournalFilePrivate) {
  fs::create_directories(journal_dir_);
  write_file(journal_dir_ / "audit-journal.jsonl", "");
  fs::permissions(journal_dir_ / "audit-journal.jsonl", fs::perms(0644));
  ASSERT_TRUE(append("x"));
  EXPECT_EQ(file_mode(journal_dir_ / "audit-journal.jsonl"), 0600u);
}

TEST_F(AuditJournalFileTest, AnEmptyStateFileBlocksTheAppend) {
  fs::create_directories(journal_dir_);
  write_file(journal_dir_ / "journal-state.json", "");
  auto st = append("x");
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().find("end of input"), std::string::npos) << st.error();
  EXPECT_FALSE(fs::exists(journal_dir_ / "audit-journal.jsonl"));
}

TEST_F(AuditJournalFileTest, ALostStateFileRestartsTheChainAtOne) {
  ASSERT_TRUE(append("a"));
  ASSERT_TRUE(append("b"));
  fs::remove(journal_dir_ / "journal-state.json");
  ASSERT_TRUE(append("c"));
  auto lines = journal_lines(journal_dir_);
  ASSERT_EQ(lines.size(), 3u);
  auto third = nlohmann::json::parse(lines[2]);
  EXPECT_EQ(third["sequence"], 1);
  EXPECT_EQ(third["previousHash"], "");
}

// What the next append does with an unterminated end of the file. A tail
// that does not parse as a whole entry is a torn append and is cut back to
// the last line feed; a whole entry that only lacks its line feed keeps its
// place and gets one, whatever the state file says (it may be the only copy
// of a committed event). Either way the new line follows whole lines.
TEST_F(AuditJournalFileTest, AnUnterminatedTailIsCutOnlyWhenItIsNoWholeEntry) {
  struct Case {
    const char* name;
    int whole_lines;       // appended normally first
    bool strip_last_feed;  // the last whole line then loses its line feed
    bool state_lags;       // and the state is set back to the line before it
    std::string tail;      // bytes added after that
    int lines_after;       // lines once "b" is appended
  };
  const std::vector<Case> cases = {
      {"torn start of line 2", 1, false, false, "{\"sequence\":2,\"creat", 2},
      {"torn, only the brace", 1, false, false, "{", 2},
      {"torn first line of the file", 0, false, false, "{\"sequence\":1", 1},
      {"blank tail", 1, false, false, "  \t", 2},
      {"line 1 accounted for, no line feed", 1, true, false, "", 2},
      {"line 2 accounted for, no line feed", 2, true, false, "", 3},
      {"whole line 2 the state does not name, no line feed", 2, true, true, "", 3},
      {"whole line 2 and no state file at all, no line feed", 2, true, true, "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    journal_dir_ = dir.path() / ".audit-journal";
    const fs::path file = journal_dir_ / "audit-journal.jsonl";
    for (int i = 0; i < c.whole_lines; ++i) ASSERT_TRUE(append("a" + std::to_string(i)));
    std::string text = c.whole_lines > 0 ? read_file(file) : "";
    if (c.strip_last_feed) text.pop_back();
    std::string whole = text.substr(0, text.rfind('\n') + 1);
    const bool no_state = std::string(c.name).find("no state file") != std::string::npos;
    if (no_state) {
      fs::remove(journal_dir_ / "journal-state.json");
    } else if (c.state_lags) {
      auto kept = split_journal_lines(whole);
      auto previous = nlohmann::json::parse(kept.back());
      ASSERT_TRUE(write_audit_journal_state(
          journal_dir_,
          {previous["sequence"].get<std::uint64_t>(), previous["entryHash"].get<std::string>()}));
    }
    if (c.strip_last_feed) whole = text + "\n";  // the line stays, ended
    fs::create_directories(journal_dir_);
    write_file(file, text + c.tail);

    ASSERT_TRUE(append("b"));
    const std::string after = read_file(file);
    EXPECT_EQ(after.compare(0, whole.size(), whole), 0) << "the whole lines stay as they were";
    EXPECT_EQ(after.back(), '\n');
    if (c.state_lags) {
      // The append takes its sequence from the lagging state, so the chain
      // does not link here: the flush settles the tail and finds the line's
      // key (rolling the state forward) before it ever appends.
      auto lines = split_journal_lines(after);
      ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.lines_after)) << after;
      EXPECT_EQ(nlohmann::json::parse(lines.back())["summary"], "b");
      continue;
    }
    auto lines = expect_sound_journal(journal_dir_);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.lines_after)) << after;
    EXPECT_EQ(lines.back()["summary"], "b");
  }
}

TEST_F(AuditJournalFileTest, StateFileIsPrettyAndAFailedRenameKeepsTheOldOne) {
  ASSERT_TRUE(write_audit_journal_state(journal_dir_, {12, "ab\"c"}));
  EXPECT_EQ(read_file(journal_dir_ / "journal-state.json"),
            "{\n  \"sequence\": 12,\n  \"lastHash\": \"ab\\\"c\"\n}");

  // A state path that cannot be replaced (a folder with something in it).
  TempDir other;
  fs::create_directories(other.path() / "journal-state.json" / "inside");
  auto st = write_audit_journal_state(other.path(), {1, "h"});
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().find("os error"), std::string::npos) << st.error();
  int temps = 0;
  for (auto& entry : fs::directory_iterator(other.path())) {
    std::string name = entry.path().filename();
    if (name.starts_with(".journal-state-") && name.ends_with(".tmp")) {
      ++temps;
      EXPECT_EQ(name.size(), std::string(".journal-state-.tmp").size() + 36);
      EXPECT_EQ(file_mode(entry.path()), 0600u);
    }
  }
  EXPECT_EQ(temps, 1);
  EXPECT_TRUE(fs::is_directory(other.path() / "journal-state.json"));
}

TEST_F(AuditJournalFileTest, KeepingAsideMovesAWholeJournalAndNeverAnEmptyFolder) {
  const fs::path data = journal_dir_.parent_path();
  // Nothing to keep: no folder (none is made), then an empty folder.
  auto none = set_aside_audit_journal(journal_dir_);
  ASSERT_TRUE(none) << none.error();
  EXPECT_FALSE(*none);
  EXPECT_FALSE(fs::exists(journal_dir_));
  fs::create_directories(journal_dir_);
  none = set_aside_audit_journal(journal_dir_);
  ASSERT_TRUE(none) << none.error();
  EXPECT_FALSE(*none);

  // Twice in the same second (the clock is fixed at 2023-11-14T22:13:20Z):
  // the second name takes "-2", and each keeps its own journal.
  std::vector<std::string> journals;
  for (const char* name :
       {"audit-journal-kept-20231114T221320Z", "audit-journal-kept-20231114T221320Z-2"}) {
    ASSERT_TRUE(append(std::string("first of ") + name));
    ASSERT_TRUE(append("second"));
    const std::string text = read_file(journal_dir_ / "audit-journal.jsonl");
    auto kept = set_aside_audit_journal(journal_dir_);
    ASSERT_TRUE(kept) << kept.error();
    ASSERT_TRUE(*kept);
    EXPECT_EQ(**kept, data / name);
    EXPECT_EQ(read_file(**kept / "audit-journal.jsonl"), text);
    EXPECT_TRUE(read_file(**kept / "journal-state.json").starts_with("{\n  \"sequence\": 2,"));
    // An empty, private folder in its place: the next append starts at 1.
    EXPECT_TRUE(fs::is_empty(journal_dir_));
    EXPECT_EQ(file_mode(journal_dir_), 0700u);
    journals.push_back(text);
  }
  EXPECT_NE(journals[0], journals[1]);
  ASSERT_TRUE(append("new"));
  EXPECT_EQ(expect_sound_journal(journal_dir_).size(), 1u);
}

TEST(AuditJournalReaderTest, AcceptsWhatTheReadersAcceptAndRefusesTheRest) {
  const std::string full =
      R"({"sequence":3,"createdAtUnix":5,"action":"a","entityType":"t","entityId":-1,)"
      R"("summary":"s","beforeJson":"","afterJson":"","previousHash":"p","entryHash":"h",)"
      R"("eventKey":"k"})";
  struct Case {
    std::string text;
    bool ok;
    std::string error_part;  // for refusals: a piece the reader's text must hold
  };
  std::vector<Case> cases = {
      {full, true, ""},
      {"  " + full + " \n", true, ""},
      {R"({"eventKey":"k","entryHash":"h","previousHash":"p","afterJson":"","beforeJson":"",)"
       R"("summary":"s","entityId":-1,"entityType":"t","action":"a","createdAtUnix":5,)"
       R"("sequence":3,"extra":[1,2]})",
       true, ""},
      {R"([3,5,"a","t",-1,"s","","","p","h","k"])", true, ""},
      {R"([3,5,"a","t",-1,"s","","","p","h",null])", true, ""},
      {R"([3,5,"a","t",-1,"s","","","p","h"])", false, "struct AuditJournalEntry"},
      {R"({"sequence":3,"sequence":3,"createdAtUnix":5,"action":"a","entityType":"t",)"
       R"("entityId":1,"summary":"s","beforeJson":"","afterJson":"","previousHash":"",)"
       R"("entryHash":"h"})",
       false, "duplicate field `sequence`"},
      {R"({"createdAtUnix":5,"action":"a","entityType":"t","entityId":1,"summary":"s",)"
       R"("beforeJson":"","afterJson":"","previousHash":"","entryHash":"h"})",
       false, "missing field `sequence`"},
      {R"({"sequence":-3,"createdAtUnix":5,"action":"a","entityType":"t","entityId":1,)"
       R"("summary":"s","beforeJson":"","afterJson":"","previousHash":"","entryHash":"h"})",
       false, "u64"},
      {R"({"sequence":1.5,"createdAtUnix":5,"action":"a","entityType":"t","entityId":1,)"
       R"("summary":"s","beforeJson":"","afterJson":"","previousHash":"","entryHash":"h"})",
       false, "sequence"},
      {R"({"sequence":1,"createdAtUnix":5,"action":"a","entityType":"t",)"
       R"("entityId":9223372036854775808,"summary":"s","beforeJson":"","afterJson":"",)"
       R"("previousHash":"","entryHash":"h"})",
       false, "entityId"},
      {R"({"sequence":1,"createdAtUnix":5,"action":"a","entityType":"t","entityId":1,)"
       R"("summary":{"x":1},"beforeJson":"","afterJson":"","previousHash":"","entryHash":"h"})",
       false, "summary"},
      {full + "x", false, ""},
      {"42", false, "struct AuditJournalEntry"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto entry = parse_audit_journal_entry(c.text);
    EXPECT_EQ(entry.has_value(), c.ok);
    if (!c.ok && entry.has_value() == false) {
      EXPECT_NE(entry.error().find(c.error_part), std::string::npos) << entry.error();
    }
  }
  auto nulled = parse_audit_journal_entry(R"([3,5,"a","t",-1,"s","","","p","h",null])");
  ASSERT_TRUE(nulled);
  EXPECT_FALSE(nulled->event_key.has_value());

  auto state = parse_audit_journal_state(R"(["2","h"])");
  ASSERT_FALSE(state);
  EXPECT_NE(state.error().find("sequence"), std::string::npos) << state.error();
  auto state_ok = parse_audit_journal_state(R"([2,"h"])");
  ASSERT_TRUE(state_ok);
  EXPECT_EQ(state_ok->sequence, 2u);
  auto missing = parse_audit_journal_state(R"({"sequence":2})");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("missing field `lastHash`"), std::string::npos);
  auto not_record = parse_audit_journal_state("true");
  ASSERT_FALSE(not_record);
  EXPECT_NE(not_record.error().find("struct AuditJournalStateSnapshot"), std::string::npos);
}

TEST(AuditJournalReaderTest, TheLineFormAndOtherFormsReadToTheSameEntry) {
  // Lines as the append writes them are read by a quick path; the same
  // entry written any other valid way goes through the general reader. Both
  // must give the same entry, whatever the texts hold.
  AuditJournalEntry e;
  e.sequence = std::numeric_limits<std::uint64_t>::max();
  e.created_at_unix = 0;
  e.action = "update";
  e.entity_type = "church_profile";
  e.entity_id = std::numeric_limits<std::int64_t>::min();
  e.summary = std::string("quote \" backslash \\ solidus / tab \t nul ") + '\0' +
              " unit \x1f del \x7f ñ 中 🙂";
  e.before_json = "{\"a\":\"\\n\"}";
  e.after_json = "line\nfeed\rreturn\bback\fform";
  e.previous_hash = std::string(64, 'a');
  for (bool with_key : {true, false}) {
    SCOPED_TRACE(with_key);
    if (with_key) {
      e.event_key = "0f8fad5b-d9cb-469f-a165-70867728950e";
    } else {
      e.event_key.reset();
    }
    e.entry_hash = audit_journal_entry_hash(e);
    const std::string line = audit_journal_line_text(e);
    auto quick = parse_audit_journal_entry(line);
    auto general = parse_audit_journal_entry("{ " + line.substr(1));
    ASSERT_TRUE(quick) << quick.error();
    ASSERT_TRUE(general) << general.error();
    for (const AuditJournalEntry* got : {&*quick, &*general}) {
      EXPECT_EQ(got->sequence, e.sequence);
      EXPECT_EQ(got->entity_id, e.entity_id);
      EXPECT_EQ(got->summary, e.summary);
      EXPECT_EQ(got->before_json, e.before_json);
      EXPECT_EQ(got->after_json, e.after_json);
      EXPECT_EQ(got->event_key, e.event_key);
      EXPECT_EQ(audit_journal_entry_hash(*got), e.entry_hash);
    }
  }

  // Forms near the line form: each reads as the general reader reads it.
  auto line = [](const std::string& sequence, const std::string& id, const std::string& summary) {
    return R"({"sequence":)" + sequence + R"(,"createdAtUnix":5,"action":"a","entityType":"t",)" +
           R"("entityId":)" + id + R"(,"summary":")" + summary +
           R"(","beforeJson":"","afterJson":"","previousHash":"","entryHash":"h"})";
  };
  struct Case {
    std::string text;
    bool ok;
    std::int64_t id;
    std::string summary;
  };
  const std::vector<Case> cases = {
      {line("1", "-0", "x"), true, 0, "x"},
      {line("1", "7", R"(\u00e9\/\u001F)"), true, 7, "é/\x1f"},
      {line("1", "7", R"(\ud83d\ude42)"), true, 7, "🙂"},
      {line("01", "7", "x"), false, 0, ""},
      {line("18446744073709551616", "7", "x"), false, 0, ""},
      {line("1", "-9223372036854775809", "x"), false, 0, ""},
      {line("1", "7", "raw\ttab"), false, 0, ""},
      {line("1", "7", R"(bad \q escape)"), false, 0, ""},
      {line("1", "7", "\xff"), false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto entry = parse_audit_journal_entry(c.text);
    ASSERT_EQ(entry.has_value(), c.ok) << (entry ? "" : entry.error());
    if (!c.ok) continue;
    EXPECT_EQ(entry->entity_id, c.id);
    EXPECT_EQ(entry->summary, c.summary);
  }
}

// The chain walk hashes a line in the writer's own form from its bytes and
// any other line from its decoded entry; both must judge a line the same
// way, whatever escapes it holds. Each line's hash is the one of the
// decoded entry (independent of how its texts were escaped), so every
// variant is sound and a changed character is caught in each form.
TEST_F(AuditJournalFileTest, TheWalkJudgesEveryEscapeFormByTheDecodedEntry) {
  struct Case {
    const char* name;
    std::string summary;                                       // as the entry holds it
    std::vector<std::pair<std::string, std::string>> respell;  // escape -> other form
  };
  const std::vector<Case> cases = {
      {"plain", "Donation created: $25.00", {}},
      {"short escapes", "q\" b\\ \b\t\n\f\r", {}},
      {"control as \\u00xx", std::string("nul ") + '\0' + " unit \x1f del \x7f", {}},
      {"non-ASCII", "Ñandú 日本 🙂 \u2028", {}},
      {"solidus escaped", "a/b", {{"a/b", "a\\/b"}}},
      {"letter as \\u", "Abc", {{"Abc", "\\u0041bc"}}},
      {"upper-case hex", "x\x1fy", {{"\\u001f", "\\u001F"}}},
      {"line feed as \\u", "x\ny", {{"x\\ny", "x\\u000ay"}}},
  };
  for (const Case& c : cases) {
    for (bool tampered : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (tampered ? " tampered" : ""));
      AuditJournalEntry e;
      e.sequence = 1;
      e.created_at_unix = 1700000000;
      e.action = "create";
      e.entity_type = "donation";
      e.entity_id = -7;
      e.summary = c.summary;
      e.after_json = "{\"k\":\"" + c.summary + "\"}";
      e.event_key = "0f8fad5b-d9cb-469f-a165-70867728950e";
      e.entry_hash = audit_journal_entry_hash(e);
      std::string line = audit_journal_line_text(e);
      for (const auto& [from, to] : c.respell) {
        const auto at = line.find(from);
        ASSERT_NE(at, std::string::npos) << line;
        line.replace(at, from.size(), to);
      }
      if (tampered) {
        const auto at = line.find("\"entityId\":-7");
        ASSERT_NE(at, std::string::npos);
        line.replace(at, 13, "\"entityId\":-8");
      }
      TempDir dir;
      write_journal_lines(dir.path(), {line});
      std::vector<bool> hashes;
      auto walked =
          walk_audit_journal_file(dir.path(), [&](const JournalLineCheck& check) -> Status {
            EXPECT_NE(check.entry, nullptr) << check.parse_error;
            if (check.entry != nullptr) {
              EXPECT_EQ(check.entry->summary, c.summary);
            }
            hashes.push_back(check.hash_ok);
            return {};
          });
      ASSERT_TRUE(walked && *walked);
      EXPECT_EQ(hashes, std::vector<bool>{!tampered});
      EXPECT_EQ((*walked)->last_hash, e.entry_hash);
    }
  }
}

TEST(AuditJournalReaderTest, LinesSplitAtLineFeedsWithCarriageReturnsDropped) {
  auto lines = split_journal_lines("a\r\n\nb\r\n  \nc");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "a");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "b");
  EXPECT_TRUE(is_blank_journal_line(lines[3]));
  EXPECT_EQ(lines[4], "c");
  EXPECT_EQ(split_journal_lines("a\n").size(), 1u);
  EXPECT_TRUE(split_journal_lines("").empty());
}

}  // namespace
}  // namespace pennaroy
