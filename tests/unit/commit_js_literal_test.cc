#include "commit/js_literal.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "commit_data_show.h"

namespace {

std::string Read(std::string_view text) {
  std::optional<DataValue> v = ParseJsLiteral(text);
  return v.has_value() ? Show(*v) : "(unreadable)";
}

struct Case {
  const char* text;
  const char* want;
};

TEST(ParseJsLiteral, ReadsTheExportedLiteral) {
  const Case kCases[] = {
      {"module.exports = {extends: ['@commitlint/config-conventional']};",
       R"({extends:["@commitlint/config-conventional"]})"},
      {"export default {\n  rules: {\n    'header-max-length': [2, 'always', 72,],\n  },\n};\n",
       R"({rules:{header-max-length:[2,"always",72]}})"},
      {"'use strict';\n/** @type {import('@commitlint/types').UserConfig} */\n// a note\n"
       "module.exports = { /* inline */ rules: {}, \"quoted-key\": 1, 7: 'seven' }",
       R"({rules:{},quoted-key:1,7:"seven"})"},
      // Type annotations, satisfies, as const.
      {"import type { UserConfig } from '@commitlint/types';\n"
       "const Configuration: UserConfig = {\n  extends: ['@commitlint/config-conventional'],\n};\n"
       "export default Configuration;\n",
       R"({extends:["@commitlint/config-conventional"]})"},
      {"import { RuleConfigSeverity, type UserConfig } from '@commitlint/types';\n"
       "export default {\n  rules: { 'type-enum': [RuleConfigSeverity.Error, 'always', ['feat']] "
       "},\n"
       "} satisfies UserConfig;\n",
       R"({rules:{type-enum:[2,"always",["feat"]]}})"},
      {"export default { rules: { a: [2, 'always', 50] as const } } as const;",
       R"({rules:{a:[2,"always",50]}})"},
      {"const { RuleConfigSeverity: Level } = require('@commitlint/types')\n"
       "module.exports = { rules: { a: [Level.Warning, 'never'], b: [Level.Disabled] } }",
       R"({rules:{a:[1,"never"],b:[0]}})"},
      {"import * as types from '@commitlint/types';\n"
       "export default { rules: { a: [types.RuleConfigSeverity.Error] } };",
       R"({rules:{a:[2]}})"},
      // Consts of data, by name, spread, shorthand and member.
      {"const types = ['feat', 'fix']\nconst rules = { 'type-enum': [2, 'always', types] }\n"
       "module.exports = { rules }\n",
       R"({rules:{type-enum:[2,"always",["feat","fix"]]}})"},
      {"const base = { a: 1, b: 1 };\nconst list = [1];\n"
       "module.exports = { ...base, b: 2, c: [...list, 2], d: base.a, e: base['b'], f: list[0] };",
       "{a:1,b:2,c:[1,2],d:1,e:1,f:1}"},
      {"const c = {a: 1};\nexport { c as default };", "{a:1}"},
      {"export = { a: 1 };", "{a:1}"},
      {"export default ({ a: (1), b: ([2]) })", "{a:1,b:[2]}"},
      {"module.exports = { a: '\\u00e9\\x41\\n', b: \"\\ud83d\\ude00\", c: `plain`, d: 'it\\'s' }",
       "{a:\"\xc3\xa9"
       "A\n\",b:\"\xf0\x9f\x98\x80\",c:\"plain\",d:\"it's\"}"},
      {"module.exports = [0x10, 1_000, .5, -3, +4, 1e2, 0b11, 0o17]",
       "[16,1000,0.5,-3,4,100,3,15]"},
      {"#!/usr/bin/env node\nmodule.exports = {a: true, b: false, c: null}",
       "{a:true,b:false,c:null}"},
      // Spaces and line ends beyond ASCII part names, as in JavaScript.
      {"module.exports = {\xe3\x80\x80"
       "a:\xc2\xa0 1, b\xe2\x80\xa8: 2}",
       "{a:1,b:2}"},
      {"const c = [1]\xe2\x80\xa8module.exports = c", "[1]"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Read(c.text), c.want) << c.text;
  }
}

TEST(ParseJsLiteral, CodeIsUnknownNeverRun) {
  const Case kCases[] = {
      // The whole export computed.
      {"module.exports = defineConfig({ rules: {} })", "?"},
      {"module.exports = require('./base')", "?"},
      {"const c = { rules: {} };\nc.rules['a'] = [2];\nmodule.exports = c;", "?"},
      {"const c = { rules: {} };\nmodule.exports = c;\nmodule.exports.rules.a = [2];", "?"},
      {"module.exports = cond ? {} : { a: 1 }", "?"},
      {"module.exports = (a, b) => ({ a })", "?"},
      {"module.exports = ({ a: 1 }).a + 1", "?"},
      // One value computed: the rest stands.
      {"module.exports = { rules: { 'scope-enum': [2, 'always', getScopes()], b: [2] } }",
       R"({rules:{scope-enum:[2,"always",?],b:[2]}})"},
      {"const fs = require('fs')\nconst scopes = fs.readdirSync('packages')\n"
       "module.exports = { rules: { 'scope-enum': [2, 'always', scopes] } }",
       R"({rules:{scope-enum:[2,"always",?]}})"},
      {"module.exports = { ignores: [(c) => c.includes('WIP'), c => true], rules: {} }",
       "{ignores:[?,?],rules:{}}"},
      {"module.exports = { a: `x${y}`, b: /^(\\w*)(?:\\((.*)\\))?!?: (.*)$/u, c: 1 + 2, d: "
       "undefined }",
       "{a:?,b:?,c:?,d:?}"},
      {"module.exports = { rules: {}, format() { return '}' }, get x() { return 1 } }",
       "{rules:{},format:?,get:?,...}"},
      // A spread of code: what came before it may be replaced.
      {"module.exports = { extends: ['x'], ...shared, rules: {} }", "{extends:?,rules:{},...}"},
      {"module.exports = { a: [...more, 'x'] }", "{a:?}"},
      {"module.exports = { [key]: 1, a: 2 }", "{a:2,...}"},
      {"const a = { b: a }\nmodule.exports = a", "{b:?}"},
      {"import typeEnum from '@commitlint/config-angular-type-enum';\n"
       "export default { rules: { 'type-enum': typeEnum.rules['type-enum'] } };",
       "{rules:{type-enum:?}}"},
      {"function scopes() {\n  return ['a'];\n}\nmodule.exports = { rules: { s: [2, 'always', "
       "scopes()] } };",
       R"({rules:{s:[2,"always",?]}})"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Read(c.text), c.want) << c.text;
  }
}

TEST(ParseJsLiteral, RefusesWhatIsNotOneModule) {
  std::string deep = "module.exports = ";
  deep.append(static_cast<std::size_t>(kMaxDataDepth) + 1, '[');
  deep.append(static_cast<std::size_t>(kMaxDataDepth) + 1, ']');
  std::string laughs = "const a = [1, 1, 1, 1, 1, 1, 1, 1, 1, 1]\n";
  for (char c = 'b'; c <= 'j'; ++c) {
    laughs += "const ";
    laughs += c;
    laughs += " = [";
    for (int i = 0; i < 10; ++i) {
      laughs += i > 0 ? ", " : "";
      laughs += static_cast<char>(c - 1);
    }
    laughs += "]\n";
  }
  laughs += "module.exports = { j }\n";
  const std::string kCases[] = {
      "const a = { rules: {} }",  // nothing exported
      "module.exports = { a: [1, 2 }",
      "module.exports = { a: 1 }}",
      "module.exports = { a: 'open }",
      "module.exports = { a: 1 } /* open",
      "module.exports = { a: \"\xc3\x28\" }",
      "module.exports = { a: \"\xed\xa0\x80\" }",  // a surrogate in UTF-8
      "module.exports = { a: 1x }",
      "export { default } from './base'",
      deep,
      laughs,
  };
  for (const std::string& text : kCases) {
    EXPECT_EQ(Read(text), "(unreadable)") << text.substr(0, 80);
  }
  std::string atLimit = "module.exports = ";
  atLimit.append(static_cast<std::size_t>(kMaxDataDepth), '[');
  atLimit.append(static_cast<std::size_t>(kMaxDataDepth), ']');
  EXPECT_NE(Read(atLimit), "(unreadable)");
}

}  // namespace
