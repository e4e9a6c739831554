#pragma once

#include <optional>
#include <string_view>

#include "commit/data_tree.h"

// The value a JavaScript or TypeScript module exports (module.exports = …,
// export default …, export =, or a const it names), read as literal data and
// never run: strings, numbers, booleans, null, arrays and objects, with
// comments, trailing commas and type annotations passed over, and the
// top-level consts of such data it refers to. Anything else there (a call, a
// function, an operator, a name of code, a spread of one) is a value of Kind
// kUnknown, and an object or array that holds such a spread is Partial; a
// const that other statements may change is unknown too. Nothing when the
// text is not one such module: broken UTF-8, unbalanced brackets, nesting
// deeper than kMaxDataDepth, too many values, no export found.
std::optional<DataValue> ParseJsLiteral(std::string_view text);
