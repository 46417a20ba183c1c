// CLI11, for the files that read parmpatch's options: include this, never
// <CLI/CLI.hpp> itself.
//
// CLI11's headers include <iostream> for what parmpatch never calls
// (App::exit's default streams, the warnings of deprecated and retired
// options, CLI::Timer). With libstdc++ that header puts a static
// std::ios_base::Init into the file, which at every start builds the eight
// standard streams and the classic locale with all its facets: a third of
// `parmpatch --version`. Here <iostream> is held back and only the two
// streams that CLI11 names are declared, as <iostream> declares them; they are
// never used, so they are never built. Every text of the program goes through
// platform/io.
#pragma once

#include <istream>
#include <ostream>

#if defined(__GLIBCXX__) && !defined(_GLIBCXX_IOSTREAM)
#define _GLIBCXX_IOSTREAM 1
namespace std {  // NOLINT: the declarations of <iostream>, nothing more
extern ostream cout;
extern ostream cerr;
}  // namespace std
#endif

#include <CLI/CLI.hpp>
