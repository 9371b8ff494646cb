// Giving the page only the rows that changed: the lists an answer holds, the
// digest of each row's text, and the text the page builds the next answer
// from. The page's side is played here by nlohmann::json: the answer built
// from the reused rows and the runs must equal the new answer parsed whole,
// and every reused row must read exactly as the new row it stands for.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "answer_reuse.h"

using namespace pennaroy::app;
using nlohmann::json;

namespace {

json& at_path(json& value, const json& path) {
  json* here = &value;
  for (const auto& step : path)
    here = step.is_string() ? &(*here)[step.get<std::string>()] : &(*here)[step.get<std::size_t>()];
  return *here;
}

struct Built {
  json value;
  std::size_t reused = 0;
  std::size_t parsed = 0;
};

// What the page does with a reuse text, given the remembered answer's text:
// each list rebuilt from its runs. Checks, for every reused row, that its
// text in the old answer is its text in the new one.
Built build_from(const std::string& reuse, const std::string& old_text, const std::string& new_text,
                 const RowMemory& memory) {
  const auto old_lists = memory.scan(old_text);
  const auto new_lists = memory.scan(new_text);
  EXPECT_TRUE(old_lists && new_lists);
  json old_value = json::parse(old_text);
  std::vector<json> held;
  for (const auto& list : *old_lists) held.push_back(at_path(old_value, json::parse(list.path)));

  const json packet = json::parse(reuse);
  EXPECT_EQ(packet["base"], memory.key());
  Built built{packet["value"]};
  EXPECT_EQ(packet["lists"].size(), new_lists->size());
  for (std::size_t l = 0; l < packet["lists"].size(); ++l) {
    const json& list = packet["lists"][l];
    EXPECT_EQ(list["path"], json::parse((*new_lists)[l].path));
    json& target = at_path(built.value, list["path"]);
    const json fresh = target;
    json rows = json::array();
    const auto& runs = list["runs"];
    EXPECT_EQ(runs.size() % 3, 0u);
    for (std::size_t k = 0; k + 2 < runs.size(); k += 3) {
      const auto source = runs[k].get<long>();
      const auto start = runs[k + 1].get<std::size_t>();
      const auto count = runs[k + 2].get<std::size_t>();
      for (std::size_t i = start; i < start + count; ++i) {
        if (source < 0) {
          rows.push_back(fresh.at(i));
          ++built.parsed;
        } else {
          const auto s = static_cast<std::size_t>(source);
          rows.push_back(held.at(s).at(i));
          const auto& old_row = (*old_lists)[s].rows.at(i);
          const auto& new_row = (*new_lists)[l].rows.at(rows.size() - 1);
          EXPECT_EQ(old_text.substr(old_row.offset, old_row.size),
                    new_text.substr(new_row.offset, new_row.size))
              << "a reused row reads otherwise than the row it stands for";
          ++built.reused;
        }
      }
    }
    target = rows;
  }
  return built;
}

std::string donation(int id, int cents, const std::string& reference = "") {
  return R"({"id":)" + std::to_string(id) + R"(,"amountCents":)" + std::to_string(cents) +
         R"(,"reference":")" + reference + R"(","status":"active"})";
}

std::string rows_of(const std::vector<std::string>& rows) {
  std::string out = "[";
  for (std::size_t i = 0; i < rows.size(); ++i) out += (i ? "," : "") + rows[i];
  return out + "]";
}

std::vector<std::string> donations(int first, int last) {
  std::vector<std::string> rows;
  for (int id = last; id >= first; --id) rows.push_back(donation(id, 1000 + id));
  return rows;
}

const std::string kDonors =
    R"([{"id":1,"name":"Ana Ruiz","total":5000},{"id":2,"name":"Bo \"B\" [x]","total":7000}])";
const std::string kBatches = R"([{"id":1,"title":"Week of 2025-01-05","total":12000}])";

std::string save_answer(const std::string& donors, const std::vector<std::string>& gifts) {
  return R"({"ok":[)" + donors + "," + rows_of(gifts) + "," + kBatches + "]}";
}

std::string sign_in_answer(const std::vector<std::string>& gifts) {
  return R"({"ok":{"sessionToken":"t1","user":{"username":"ada","roles":["Admin"]},"funds":[{"id":1,"name":"Tithe"}],)"
         R"("departments":["Youth"],"donors":)" +
         kDonors + R"(,"donations":)" + rows_of(gifts) + R"(,"weeklyBatches":)" + kBatches +
         R"(,"expenses":[]}})";
}

}  // namespace

TEST(AnswerReuse, DigestIsSipHash13) {
  // Python 3.11's hash of bytes is SipHash-1-3 (64-bit form), with a zero key under
  // PYTHONHASHSEED=0.
  struct Case {
    std::string text;
    std::uint64_t python;
  };
  const std::vector<Case> cases = {
      {"a", 0x407448d2b89b1813ULL},
      {"abcdefg", 0x6db12aae9070f506ULL},
      {"abcdefgh", 0x3f7b849c0b8e35eaULL},
      {"abcdefghijklmnopqrstuvwxyz0123", 0xd00983fa05838912ULL},
  };
  for (const auto& c : cases) EXPECT_EQ(siphash13(0, 0, c.text, false).a, c.python) << c.text;
  // The 128-bit form: another first half, a second half, and one changed byte or key changes both.
  const RowDigest wide = siphash13(0, 0, "abcdefgh");
  EXPECT_NE(wide.a, 0x3f7b849c0b8e35eaULL);
  EXPECT_NE(wide.b, 0u);
  EXPECT_EQ(wide.size, 8u);
  for (const RowDigest& other :
       {siphash13(0, 0, "abcdefgi"), siphash13(1, 0, "abcdefgh"), siphash13(0, 1, "abcdefgh")}) {
    EXPECT_NE(other.a, wide.a);
    EXPECT_NE(other.b, wide.b);
  }
}

TEST(AnswerReuse, FindsTheListsOutsideRowsWithTheirPaths) {
  RowMemory memory(1, 2);
  const std::string nested =
      R"({"ok":[{"id":1,"lines":[{"n":1},{"n":2}]},{"id":2,"lines":[]}],"more":{"x":[[{"a":1}],[2]],"s":"[{\"q\":1}]"}})";
  struct Case {
    std::string text;
    std::vector<std::string> paths;
    std::vector<std::size_t> rows;
  };
  const std::vector<Case> cases = {
      {sign_in_answer(donations(1, 3)),
       {R"(["ok","funds"])", R"(["ok","donors"])", R"(["ok","donations"])",
        R"(["ok","weeklyBatches"])"},
       {1, 2, 3, 1}},
      {save_answer(kDonors, donations(1, 2)),
       {R"(["ok",0])", R"(["ok",1])", R"(["ok",2])"},
       {2, 2, 1}},
      // Lists inside a list's rows are parts of the rows; a list in a list of lists is one.
      {nested, {R"(["ok"])", R"(["more","x",0])"}, {2, 1}},
      {R"({"error":"Not signed in."})", {}, {}},
      {" [ {\"a\" : 1} ,\n{ } ] ", {"[]"}, {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto lists = memory.scan(c.text);
    ASSERT_TRUE(lists);
    std::vector<std::string> paths;
    std::vector<std::size_t> rows;
    for (const auto& list : *lists) {
      paths.push_back(list.path);
      rows.push_back(list.rows.size());
      EXPECT_EQ(c.text[list.open], '[');
      EXPECT_EQ(c.text[list.close], ']');
      for (const auto& row : list.rows) {
        EXPECT_EQ(c.text[row.offset], '{');
        EXPECT_EQ(c.text[row.offset + row.size - 1], '}');
      }
    }
    EXPECT_EQ(paths, c.paths);
    EXPECT_EQ(rows, c.rows);
  }
  const std::vector<std::string> malformed = {R"({"ok":[1,2})",
                                              R"([{"a":1},])",
                                              R"("abc)",
                                              "{} x",
                                              R"({"a" 1})",
                                              std::string(300, '[') + std::string(300, ']'),
                                              ""};
  for (const auto& bad : malformed) {
    EXPECT_FALSE(memory.scan(bad)) << bad;
  }
}

TEST(AnswerReuse, ReusesOnlyRowsWhoseTextIsUnchanged) {
  std::vector<std::string> gifts = donations(1, 40);
  const std::string sign_in = sign_in_answer(gifts);

  // A save after the sign-in: a gift added first, one gift's amount and one donor's total changed
  // by a cent.
  std::vector<std::string> after_save = gifts;
  after_save.insert(after_save.begin(), donation(41, 2500, "new ]},{"));
  after_save[10] = donation(31, 1032);
  const std::string donors_changed =
      R"([{"id":1,"name":"Ana Ruiz","total":5001},{"id":2,"name":"Bo \"B\" [x]","total":7000}])";
  const std::string saved = save_answer(donors_changed, after_save);

  // A later answer: a row gone, two rows swapped, a row written twice.
  std::vector<std::string> later = after_save;
  later.erase(later.begin() + 5);
  std::swap(later[1], later[2]);
  later.push_back(later[3]);

  struct Case {
    std::string name;
    std::string old_text;
    std::string new_text;
    std::size_t parsed;
  };
  const std::vector<Case> cases = {
      // The added gift, the changed gift, the changed donor.
      {"after the sign-in", sign_in, saved, 3},
      // The second copy of a row is parsed: each remembered row stands for one row at most.
      {"a row removed, two swapped, one twice", saved, save_answer(donors_changed, later), 1},
      {"nothing changed", saved, saved, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RowMemory memory(7, 11);
    memory.remember("kold", *memory.scan(c.old_text));
    const auto lists = memory.scan(c.new_text);
    ASSERT_TRUE(lists);
    const auto reuse = memory.reuse_text(c.new_text, *lists);
    ASSERT_TRUE(reuse);
    const Built built = build_from(*reuse, c.old_text, c.new_text, memory);
    EXPECT_EQ(built.value, json::parse(c.new_text));
    EXPECT_EQ(built.parsed, c.parsed);
    std::size_t rows = 0;
    for (const auto& list : *lists) rows += list.rows.size();
    EXPECT_EQ(built.reused + built.parsed, rows);
    // What the page parses is the answer less the reused rows: the changed rows only.
    EXPECT_LT(reuse->size(), 600u + c.parsed * 100);
  }
}

TEST(AnswerReuse, GivesNothingToReuseWhenTooLittleWouldBeAndKeepsTheLargeListsForShortAnswers) {
  const std::string old_text = save_answer(kDonors, donations(1, 10));
  RowMemory memory(3, 5);
  const auto lists = memory.scan(old_text);
  EXPECT_FALSE(memory.reuse_text(old_text, *lists)) << "nothing remembered";
  memory.remember("k1", *lists);
  EXPECT_TRUE(memory.reuse_text(old_text, *lists));
  // Every gift changed: 3 of 13 rows would be reused.
  std::vector<std::string> changed;
  for (int id = 10; id >= 1; --id) changed.push_back(donation(id, 1));
  const std::string new_text = save_answer(kDonors, changed);
  EXPECT_FALSE(memory.reuse_text(new_text, *memory.scan(new_text)));
  // No lists at all.
  const std::string error = R"({"error":"Not signed in."})";
  EXPECT_FALSE(memory.reuse_text(error, *memory.scan(error)));
  EXPECT_FALSE(memory.takes_place(*memory.scan(error)));
  // The same answer again takes the remembered one's place; the donors alone are too short to.
  EXPECT_NE(memory.reuse_text(old_text, *lists)->find(R"("remember":true)"), std::string::npos);
  const std::string donors_only = R"({"ok":)" + kDonors + "}";
  const auto donor_lists = memory.scan(donors_only);
  EXPECT_FALSE(memory.takes_place(*donor_lists));
  EXPECT_NE(memory.reuse_text(donors_only, *donor_lists)->find(R"("remember":false)"),
            std::string::npos);
  memory.forget();
  EXPECT_FALSE(memory.reuse_text(old_text, *lists));
  EXPECT_TRUE(memory.takes_place(*donor_lists));
  EXPECT_EQ(RowMemory::paths_json(*lists), R"([["ok",0],["ok",1],["ok",2]])");
}
