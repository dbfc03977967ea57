// String helpers over UTF-8 text; lengths count characters (code points),
// widths count the terminal's columns, and neither ever cuts inside a
// character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

std::u32string DecodeUtf8(std::string_view text);  // bad bytes become U+FFFD
// A byte that is not part of a well-formed character, held in decoded text
// as a code point of its own (U+DC80..U+DCFF: surrogates, which no UTF-8
// decodes to), so that a host name that is not UTF-8 can be edited and
// matched and still gives back its bytes.
char32_t HeldByte(unsigned char byte);
bool IsHeldByte(char32_t ch);
// As DecodeUtf8, but each byte that does not decode becomes its HeldByte.
std::u32string DecodeKeepingBytes(std::string_view text);
// A HeldByte gives its byte back; another surrogate or a code point beyond
// U+10FFFF becomes U+FFFD.
std::string EncodeUtf8(std::u32string_view text);
std::string EncodeUtf8(char32_t ch);
size_t TextLength(std::string_view text);           // in characters
// The columns ch takes on the terminal: 2 for a wide character, 0 for one
// that joins the character before it (a combining mark, a zero-width
// joiner), else 1: a character the terminal cannot show goes as a
// one-column stand-in.  Under a locale that is not UTF-8 the terminal gets
// a one-column stand-in for every character beyond ASCII.
int CharCells(char32_t ch);
// Where the character at text[pos] ends together with the marks that join
// it; cells receives its columns (a mark with nothing before it stands on
// a blank of its own: 1).
size_t ClusterEnd(std::string_view text, size_t pos, int& cells);
size_t TextWidth(std::string_view text);             // in columns
// The longest start (end) of text in at most cells columns; a wide
// character that does not fit whole is left out, a mark stays with its
// character.
std::string TextLeftCells(std::string_view text, size_t cells);
std::string TextRightCells(std::string_view text, size_t cells);
std::string TextLeft(std::string_view text, size_t count);   // first count characters
std::string TextRight(std::string_view text, size_t count);  // last count characters
// text as the console may show it: every control character (below 20h,
// 7Fh, and C1 80h-9Fh) and every byte that is not part of a well-formed
// character becomes "?", so that no name can send the terminal a command.
std::string VisibleText(std::string_view text);
// text in at most cells columns; a longer text is cut and "~" is its last
// shown character, so the user sees that it goes on.  Where a wide
// character would be cut in half, "~" takes the freed column and the text
// is one column short.
std::string CutWithMark(std::string_view text, size_t cells);
// The same, cut at the front: "~" and the end, which tells paths apart.
std::string CutFrontWithMark(std::string_view text, size_t cells);
// At most maxBytes bytes, cut at a character boundary.
std::string CutToBytes(std::string_view text, size_t maxBytes);

// Padding and centring count columns.
std::string PadRight(std::string_view text, size_t width, char32_t fill = U' ');
std::string PadLeft(std::string_view text, size_t width, char32_t fill = U' ');
// (width - length) div 2 fill characters before, the rest after; text
// unchanged when not shorter than width.
std::string Center(std::string_view text, size_t width, char32_t fill = U' ');
std::string CharString(size_t count, char32_t ch);
std::string Trim(std::string_view text);
// text without its last character, or its last byte when that byte does not
// decode, so that Backspace takes back exactly one typed key.
void RemoveLastChar(std::string& text);
std::string NumberToText(long long value, size_t width = 0);  // right-aligned
// The extension of a file name (after its last dot), empty when none.
std::string NameExtension(std::string_view name);

// Upper case: a–z and the accented letters of Latin, Greek and Cyrillic.
char32_t UpperChar(char32_t ch);
std::string UpperCase(std::string_view text);
// Comparisons of typed text with names, ignoring case.
bool SameIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);
bool ContainsIgnoringCase(std::string_view text, std::string_view part);
// The same two with the typed text already in UpperCase form, made once for
// a pass over many names: they fold the name as they go, byte by byte for
// ASCII, and allocate nothing (the jump runs them on every directory).
bool StartsWithFolded(std::string_view text, std::string_view upperPrefix);
bool ContainsFolded(std::string_view text, std::string_view upperPart);
// The character at text[pos] in upper case, the HeldByte of a byte that
// does not decode (as DecodeKeepingBytes gives it); pos moves past it.
char32_t UpperCharAt(std::string_view text, size_t& pos);
