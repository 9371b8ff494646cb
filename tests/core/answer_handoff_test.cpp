// How a command's answer reaches the page: the ASCII form of the answer's
// JSON text, and the script call that hands a large one over.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "answer_handoff.h"

using namespace pennaroy::app;

namespace {

bool all_ascii(const std::string& s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

TEST(AsciiJson, WritesEveryNonAsciiCharacterAsItsEscape) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {R"({"ok":[1,"Tithes"]})", R"({"ok":[1,"Tithes"]})"},
      {"{\"donor\":\"Ana M\xc3\xbcller\"}", R"({"donor":"Ana M\u00fcller"})"},
      {"[\"\xe2\x82\xac 5\",\"Se\xc3\xb1or\"]", R"(["\u20ac 5","Se\u00f1or"])"},
      // Above U+FFFF: a surrogate pair, as JSON writes it.
      {"\"\xf0\x9f\x98\x80\"", R"("\ud83d\ude00")"},
      // Ill-formed bytes read as U+FFFD, one per maximal ill-formed part.
      {"\"a\xff"
       "b\xc3\"",
       R"("a\ufffdb\ufffd")"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ascii_json(c.in), c.out);
  }
}

TEST(AsciiJson, ReadsBackAsTheSameValue) {
  // An answer shaped like a sign-in's, with names in several scripts; the
  // JSON reader is the oracle for what the page's JSON.parse sees.
  nlohmann::json donations = nlohmann::json::array();
  const std::vector<std::string> names = {
      "Jos\xc3\xa9 P\xc3\xa9rez", "\xd0\x90\xd0\xbd\xd0\xbd\xd0\xb0",
      "\xe6\x9d\x8e\xe5\xb0\x8f\xe9\xbe\x99", "Grace \xf0\x9f\x99\x8f", "O'Brien \"Jr\"\\"};
  for (int i = 0; i < 200; ++i) {
    donations.push_back({{"id", i}, {"donor", names[i % names.size()]}, {"amountCents", i * 125}});
  }
  const nlohmann::json answer = {{"ok", {{"donations", donations}, {"sessionToken", "t"}}}};
  const std::string text = answer.dump();
  const std::string ascii = ascii_json(text);
  EXPECT_TRUE(all_ascii(ascii));
  EXPECT_EQ(nlohmann::json::parse(ascii), answer);
}

TEST(AnswerHandOff, AFreshKeyEachTimeAndAReplyThatNamesIt) {
  std::set<std::string> keys;
  for (int i = 0; i < 50; ++i) {
    const std::string key = new_answer_key();
    // A plain identifier: "k" and 32 hexadecimal digits.
    ASSERT_EQ(key.size(), 33u) << key;
    EXPECT_EQ(key[0], 'k');
    EXPECT_TRUE(std::all_of(key.begin() + 1, key.end(), [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    })) << key;
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), 50u);

  EXPECT_EQ(nlohmann::json::parse(answer_in_reply("k0123")),
            nlohmann::json({{"answerIn", "k0123"}}));
}

}  // namespace
