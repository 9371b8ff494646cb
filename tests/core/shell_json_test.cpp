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

TEST(JsonWriter, RecordsKeepMemberOrderAndCommas) {
  std::string out;
  JsonWriter w(out);
  w.begin_object().member("z", 1).member("a", std::optional<std::int64_t>{}).key("list");
  w.begin_array().value("x").value(true).begin_object().end_object().end_array();
  w.end_object();
  EXPECT_EQ(out, R"({"z":1,"a":null,"list":["x",true,{}]})");
  nlohmann::json sorted = {{"b", 1}, {"a", "\xc3\xb1"}};
  EXPECT_EQ(to_json_text(sorted), "{\"a\":\"\xc3\xb1\"" ",\"b\":1}");
}

TEST(Utf8, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim("\xc2\xa0\xe3\x80\x80 x y\t\xe2\x80\xa8"), "x y");
  EXPECT_EQ(trim("\xe2\x80\x8bx"), "\xe2\x80\x8bx");  // zero-width space is not White_Space
  EXPECT_TRUE(is_blank(" \xc2\x85\n"));
  EXPECT_EQ(code_point_count("\xc3\xb1\xc3\xb1\xc3\xb1\xc3\xb1" "abcd"), 8u);
}
