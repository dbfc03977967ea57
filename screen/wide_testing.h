// For tests of names as the terminal shows them: the character widths of
// a UTF-8 locale, as a user's terminal has them, while a keeper lives; the
// C locale (one column for every character) again after.
#pragma once

#include <clocale>

namespace wide_testing {

struct Utf8Widths {
  Utf8Widths() { std::setlocale(LC_CTYPE, "C.UTF-8"); }
  ~Utf8Widths() { std::setlocale(LC_CTYPE, "C"); }
  Utf8Widths(const Utf8Widths&) = delete;
  Utf8Widths& operator=(const Utf8Widths&) = delete;
};

// Names of every width: wide (CJK, emoji), with a combining accent, with a
// zero-width joiner.
inline constexpr const char* kCjk = "日本語";
inline constexpr const char* kEmoji = "emoji😀";
inline constexpr const char* kCombining = "e\u0301te";
inline constexpr const char* kJoined = "a\u200Db";

}  // namespace wide_testing
