#include <gtest/gtest.h>

#include "base/json_write.h"
#include "base/utf8.h"

using namespace pennaroy;

TEST(JsonWriter, EscapesOnlyQuoteBackslashAndControls) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
      {"caf\xc3\xa9 / \xe2\x82\xac \x7f", "\"caf\xc3\xa9 / \xe2\x82\xac \x7f\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
  };
  for (const auto& c : cases) EXPECT_EQ(json_string(c.in), c.out) << c.in;
}

// Whatever bytes a text holds, the writer's output is valid UTF-8: each
// maximal ill-formed subpart becomes one U+FFFD (written \xEF\xBF\xBD below).
TEST(JsonWriter, IllFormedUtf8BecomesReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"a\xff"
       "b",
       "\"a" + r + "b\""},        // a byte that never starts UTF-8
      {"\xc3", "\"" + r + "\""},  // a sequence cut short
      {"\xe2\x82"
       "x",
       "\"" + r + "x\""},                                 // cut short: one subpart
      {"\xed\xa0\x80", "\"" + r + r + r + "\""},          // a surrogate
      {"\xc0\xaf", "\"" + r + r + "\""},                  // an overlong '/'
      {"\xf4\x90\x80\x80", "\"" + r + r + r + r + "\""},  // above U+10FFFF
      {"\x01\xff\"", "\"\\u0001" + r + "\\\"\""},         // escapes still apply
      {"caf\xc3\xa9 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\""},  // valid: unchanged
  };
  for (const auto& c : cases) {
    std::string out = json_string(c.in);
    EXPECT_EQ(out, c.out) << c.in;
    EXPECT_TRUE(nlohmann::json::accept(out)) << out;
  }
  // Member names of nlohmann values go through the same path.
  nlohmann::json value = {{"k\xff", "v\xfe"}};
  EXPECT_EQ(to_json_text(value), "{\"k" + r + "\":\"v" + r + "\"}");
}

TEST(JsonWriter, RecordsKeepMemberOrderAndCommas) {
  std::string out;
  JsonWriter w(out);
  w.begin_object().member("z", 1).member("a", std::optional<std::int64_t>{}).key("list");
  w.begin_array().value("x").value(true).begin_object().end_object().end_array();
  w.end_object();
  EXPECT_EQ(out, R"({"z":1,"a":null,"list":["x",true,{}]})");
  nlohmann::json sorted = {{"b", 1}, {"a", "\xc3\xb1"}};
  EXPECT_EQ(to_json_text(sorted),
            "{\"a\":\"\xc3\xb1\""
            ",\"b\":1}");
}

TEST(Utf8, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim("\xc2\xa0\xe3\x80\x80 x y\t\xe2\x80\xa8"), "x y");
  EXPECT_EQ(trim("\xe2\x80\x8bx"), "\xe2\x80\x8bx");  // zero-width space is not White_Space
  EXPECT_TRUE(is_blank(" \xc2\x85\n"));
  EXPECT_EQ(code_point_count("\xc3\xb1\xc3\xb1\xc3\xb1\xc3\xb1"
                             "abcd"),
            8u);
}
