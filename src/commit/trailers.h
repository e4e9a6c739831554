#pragma once

// git's reading of the trailers that end a commit message (trailer.c and
// commit.c of git 2.39), with the default trailer.separators ":", no
// trailer.<token> set and no patch divider: the last paragraph after the
// title that holds only trailers, or at least a quarter of trailers and one
// git writes itself; comments, "Conflicts:" lists and blank lines at the end
// aside. The hook's reading of git's file and the amend's parse share it;
// comment is git's comment string.

#include <cstddef>
#include <string_view>

// The line after git's comment string that ends the part of a message git
// reads: "# ------------------------ >8 ------------------------".
inline constexpr std::string_view kScissors =
    " ------------------------ >8 ------------------------";

// The white space of git's own character table (not the C library's: no
// vertical tab, no form feed): what makes a line blank for git.
bool IsGitSpace(char c);
bool IsGitBlank(std::string_view line);

// git's find_separator for ":": where the separator of a trailer "Token:" or
// "Token :" stands in line, or npos.
size_t TrailerSeparator(std::string_view line);

// A line git writes itself: "Signed-off-by: " or "(cherry picked from
// commit ".
bool IsGeneratedTrailer(std::string_view line);

// Whether git reads line as the start of a trailer.
bool IsGitTrailer(std::string_view line);

// How many bytes at the end of text git leaves out when it looks for
// trailers (commit.c, ignore_non_trailer): the scissors line and all after
// it, then the run of comment lines, empty lines and "Conflicts:" lists
// that ends the rest.
size_t IgnoredEnd(std::string_view text, std::string_view comment);

// Where git reads the trailers of message: [Begin, End), Begin the start of
// the block's first line and End where what git leaves out starts; empty
// when it reads none. git reads the message as a C string, up to a NUL.
struct TrailerRange {
  size_t Begin = 0, End = 0;
};
TrailerRange FindTrailers(std::string_view message, std::string_view comment);
