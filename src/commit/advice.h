#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commit/conventions.h"
#include "dialogue/answers.h"

// The repository's commit-lint rules as advice on the answers while they are
// typed: what the linter would say of the message, checked as the linter
// checks it, and never a reason to refuse, change or cut an answer.

// The limit the rules hold the length at field to: the header at the
// questions of the header, a line of the body or of a footer at the others.
// Without a configuration, 100 (the usual linter's default); with one, its
// header-max-length, body-max-line-length or footer-max-line-length, and
// nothing when that rule is off or absent.
std::optional<size_t> LengthLimit(const Conventions* conventions, Field field);

// The notes on an answer, one a row, each beginning with the level of its
// rule ("警告: " for a warning, "错误: " for an error): at the type question
// type-enum's on the type's name; at the scope question scope-enum's and
// scope-case's; at the subject question subject-case's, subject-full-stop's,
// subject-empty's and header-full-stop's on the header the answers make.
// given holds the answers taken before (the type by its name); answer is the
// one typed, trimmed.
std::vector<std::string> AdviceNotes(const Conventions& conventions, Field field,
                                     const AnswerTexts& given, std::string_view answer);

// Whether text is in the case the linter names target ("lower-case",
// "sentence-case", ...), as its case check decides: quoted parts left out,
// the rest compared with itself turned to that case (words split and joined
// as the linter's string library does); nothing for a case it does not know.
std::optional<bool> InCase(std::string_view text, std::string_view target);
