#include "commit/data_tree.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "commit_data_show.h"

namespace {

using Kind = DataValue::Kind;

std::string Parsed(std::string_view text) {
  std::optional<DataValue> v = ParseData(text);
  return v.has_value() ? Show(*v) : "(unreadable)";
}

TEST(ParseData, JsonAsConfigurationsWriteIt) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case kCases[] = {
      {R"({"extends": ["@commitlint/config-conventional"]})",
       R"({extends:["@commitlint/config-conventional"]})"},
      {"{\n\t\"rules\": {\n\t\t\"header-max-length\": [2, \"always\", 72]\n\t}\n}\n",
       R"({rules:{header-max-length:[2,"always",72]}})"},
      {R"({"a":1,"b":[true,false,null],"c":"x"})", R"({a:1,b:[true,false,null],c:"x"})"},
      {R"({"n": -1.5e2, "s": "\u00e9\n\/\"", "e": {}, "l": []})",
       "{n:-150,s:\"\xc3\xa9\n/\"\",e:{},l:[]}"},
      // JavaScript keeps the last of two equal keys, where it first stood.
      {R"({"a": 1, "b": 2, "a": 3})", "{a:3,b:2}"},
      {"\xef\xbb\xbf{\"bom\": 1}", "{bom:1}"},
      {"", "null"},
      {"  \n", "null"},
      {"{", "(unreadable)"},
      {R"({"a": 1}})", "(unreadable)"},
      {"{\"broken\": \"\xff\xfe\"}", "(unreadable)"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Parsed(c.text), c.want) << c.text;
  }
}

TEST(ParseData, YamlAsConfigurationsWriteIt) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case kCases[] = {
      {"extends:\n  - '@commitlint/config-conventional'\nrules:\n  header-max-length: [1, always, "
       "72]\n  scope-enum:\n    - 2\n    - always\n    - [api, web]\n",
       R"({extends:["@commitlint/config-conventional"],rules:{header-max-length:[1,"always",72],)"
       R"(scope-enum:[2,"always",["api","web"]]}})"},
      // The core schema's scalars, as the linter's YAML reader resolves them.
      {"a: ~\nb: Null\nc: TRUE\nd: false\ne: 0x1F\nf: 0o17\ng: +12\nh: .5\ni: 1e3\nj: '72'\nk: "
       "yes\nl: 1_000\nm:\nn: 0b11\no: 012\np: -0x10\n",
       R"({a:null,b:null,c:true,d:false,e:31,f:15,g:12,h:0.5,i:1000,j:"72",k:"yes",l:"1_000",m:null,n:3,o:12,p:-16})"},
      {"s: !!str 72\nq: \"a\\tb\"\nblock: |\n  one\n  two\n",
       "{s:\"72\",q:\"a\tb\",block:\"one\ntwo\n\"}"},
      {"base: &b [1, 2]\ncopy: *b\n", "{base:[1,2],copy:[1,2]}"},
      {"# only a comment\n", "null"},
      {"packages:\n  - 'packages/*'\n  - '!**/test/**'\n",
       R"({packages:["packages/*","!**/test/**"]})"},
      {"---\na: 1\n---\nb: 2\n", "(unreadable)"},
      {"a: *missing\n", "(unreadable)"},
      {"? [a, b]\n: complex key\n", "(unreadable)"},
      {"a: [1, 2\n", "(unreadable)"},
      {"\ta: 1\n", "(unreadable)"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Parsed(c.text), c.want) << c.text;
  }
}

TEST(ParseData, RefusesDeepNestingAndRepeatedParts) {
  std::string ok(kMaxDataDepth, '[');
  ok += std::string(kMaxDataDepth, ']');
  EXPECT_TRUE(ParseData(ok).has_value());
  std::string deep(kMaxDataDepth + 1, '[');
  deep += std::string(kMaxDataDepth + 1, ']');
  EXPECT_FALSE(ParseData(deep).has_value());
  // Each alias repeats the one before it ten times: a billion values unless
  // counted.
  std::string laughs = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  for (char c = 'b'; c <= 'j'; ++c) {
    laughs += c;
    laughs += ": &";
    laughs += c;
    laughs += " [";
    for (int i = 0; i < 10; ++i) {
      laughs += i > 0 ? ", *" : "*";
      laughs += static_cast<char>(c - 1);
    }
    laughs += "]\n";
  }
  EXPECT_FALSE(ParseData(laughs).has_value());
}

TEST(ParseData, FindAndSetKeepOneValuePerKey) {
  std::optional<DataValue> v = ParseData(R"({"a": 1, "b": "x"})");
  ASSERT_TRUE(v.has_value());
  ASSERT_NE(v->Find("b"), nullptr);
  EXPECT_EQ(v->Find("b")->Text, "x");
  EXPECT_EQ(v->Find("c"), nullptr);
  v->Set("a", DataValue{.Type = Kind::kBool, .Bool = true});
  v->Set("c", DataValue{});
  EXPECT_EQ(Show(*v), "{a:true,b:\"x\",c:null}");
  EXPECT_EQ(v->Items[0].Find("a"), nullptr);  // not a map
  // An empty view may hold no address at all.
  EXPECT_EQ(Show(ParseData(std::string_view()).value()), "null");
}

}  // namespace
