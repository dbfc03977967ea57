// String helpers over UTF-8 text.  Cutting and padding keep the original
// bytes of the characters they keep (a bad byte stays as it was), so names
// with bytes that are not UTF-8 survive being shown and cut.
#include "screen/text.h"

#include <langinfo.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "screen/screen_internal.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kHeldBytes = 0xDC00;  // + the byte, for bytes 80h..FFh

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The first character starting at pos, as its byte length only.
size_t CharLength(std::string_view text, size_t pos) {
  return DecodeUtf8At(text, pos).length;
}

// The byte offset where character number count (from 0) starts, or
// text.size() when text has fewer characters.
constexpr char AsciiUpper(unsigned char b) {
  return static_cast<char>(b >= 'a' && b <= 'z' ? b - 0x20 : b);
}

// EncodeUtf8 of a valid character into out; returns the bytes written.
size_t EncodeUtf8To(char32_t ch, char* out) {
  auto byte = [](char32_t value) { return static_cast<char>(value); };
  if (ch < 0x80) {
    out[0] = byte(ch);
    return 1;
  }
  if (ch < 0x800) {
    out[0] = byte(0xC0 | (ch >> 6));
    out[1] = byte(0x80 | (ch & 0x3F));
    return 2;
  }
  if (ch < 0x10000) {
    out[0] = byte(0xE0 | (ch >> 12));
    out[1] = byte(0x80 | ((ch >> 6) & 0x3F));
    out[2] = byte(0x80 | (ch & 0x3F));
    return 3;
  }
  out[0] = byte(0xF0 | (ch >> 18));
  out[1] = byte(0x80 | ((ch >> 12) & 0x3F));
  out[2] = byte(0x80 | ((ch >> 6) & 0x3F));
  out[3] = byte(0x80 | (ch & 0x3F));
  return 4;
}

// UpperCase's bytes for the character at text[pos] (at least 1, at most 4)
// into out; pos moves past it.
size_t UpperBytesAt(std::string_view text, size_t& pos, char* out) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    out[0] = AsciiUpper(lead);
    ++pos;
    return 1;
  }
  const Utf8Step step = DecodeUtf8At(text, pos);
  size_t count = step.length;
  if (step.valid)
    count = EncodeUtf8To(UpperChar(step.ch), out);
  else
    text.copy(out, count, pos);  // bad bytes stay as they are
  pos += step.length;
  return count;
}

// The UpperCase form of text into out (capacity bytes); false when it does
// not fit.
bool FoldInto(std::string_view text, char* out, size_t capacity, size_t& used) {
  used = 0;
  for (size_t pos = 0; pos < text.size();) {
    if (capacity - used < 4) return false;
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
      out[used++] = AsciiUpper(b);
      ++pos;
    } else {
      used += UpperBytesAt(text, pos, out + used);
    }
  }
  return true;
}

// The character at text[pos] as DecodeKeepingBytes gives it; pos moves
// past it.  The bytes of a bad sequence are held one by one: each byte
// after its first cannot start a character, so none is lost or merged.
char32_t KeptCharAt(std::string_view text, size_t& pos) {
  const Utf8Step step = DecodeUtf8At(text, pos);
  if (step.valid) {
    pos += step.length;
    return step.ch;
  }
  return HeldByte(static_cast<unsigned char>(text[pos++]));
}

bool Utf8Locale() { return MB_CUR_MAX > 1 && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

size_t OffsetOfChar(std::string_view text, size_t count) {
  size_t pos = 0;
  for (size_t i = 0; i < count && pos < text.size(); ++i) pos += CharLength(text, pos);
  return pos;
}

}  // namespace

Utf8Step DecodeUtf8At(std::string_view text, size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return {lead, 1, true, false};
  // Length and the range of the second byte that keeps the sequence
  // well-formed (no overlong forms, no surrogates, nothing above U+10FFFF).
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  char32_t ch = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2; ch = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3; ch = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4; ch = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {kReplacement, 1, false, false};
  }
  size_t used = 1;
  while (used < length) {
    if (pos + used >= text.size()) return {kReplacement, used, false, true};
    const auto b = static_cast<unsigned char>(text[pos + used]);
    const bool fits = used == 1 ? (b >= low && b <= high) : IsContinuation(b);
    if (!fits) return {kReplacement, used, false, false};
    ch = (ch << 6) | (b & 0x3F);
    ++used;
  }
  return {ch, length, true, false};
}

int CharCells(char32_t ch) {
  if (ch < 0x80 || IsHeldByte(ch) || !Utf8Locale()) return 1;
  const int width = wcwidth(static_cast<wchar_t>(ch));
  return width < 0 ? 1 : width;
}

size_t ClusterEnd(std::string_view text, size_t pos, int& cells) {
  const Utf8Step first = DecodeUtf8At(text, pos);
  cells = std::max(CharCells(first.valid ? first.ch : kReplacement), 1);
  pos += first.length;
  while (pos < text.size()) {
    const Utf8Step next = DecodeUtf8At(text, pos);
    if (!next.valid || next.ch < 0x80 || CharCells(next.ch) != 0) break;
    pos += next.length;
  }
  return pos;
}

size_t TextWidth(std::string_view text) {
  size_t width = 0;
  int cells = 0;
  for (size_t pos = 0; pos < text.size(); width += static_cast<size_t>(cells))
    pos = ClusterEnd(text, pos, cells);
  return width;
}

std::string TextLeftCells(std::string_view text, size_t cells) {
  size_t pos = 0, width = 0;
  while (pos < text.size()) {
    int next = 0;
    const size_t end = ClusterEnd(text, pos, next);
    if (width + static_cast<size_t>(next) > cells) break;
    width += static_cast<size_t>(next);
    pos = end;
  }
  return std::string(text.substr(0, pos));
}

std::string TextRightCells(std::string_view text, size_t cells) {
  // Clusters are found from the front, so a mark never loses its character.
  size_t width = TextWidth(text), pos = 0;
  while (width > cells) {
    int next = 0;
    pos = ClusterEnd(text, pos, next);
    width -= static_cast<size_t>(next);
  }
  return std::string(text.substr(pos));
}

std::string CutWithMark(std::string_view text, size_t cells) {
  if (TextWidth(text) <= cells) return std::string(text);
  return cells == 0 ? std::string() : TextLeftCells(text, cells - 1) + "~";
}

std::string CutFrontWithMark(std::string_view text, size_t cells) {
  if (TextWidth(text) <= cells) return std::string(text);
  return cells == 0 ? std::string() : "~" + TextRightCells(text, cells - 1);
}

std::string VisibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const Utf8Step step = DecodeUtf8At(text, pos);
    const char32_t ch = step.ch;
    const bool control = ch < 0x20 || (ch >= 0x7F && ch <= 0x9F);
    if (!step.valid || control) {
      out += '?';
    } else {
      out.append(text.substr(pos, step.length));
    }
    pos += step.length;
  }
  return out;
}

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const Utf8Step step = DecodeUtf8At(text, pos);
    out.push_back(step.ch);
    pos += step.length;
  }
  return out;
}

char32_t HeldByte(unsigned char byte) { return kHeldBytes + byte; }

bool IsHeldByte(char32_t ch) { return ch >= kHeldBytes + 0x80 && ch <= kHeldBytes + 0xFF; }

std::u32string DecodeKeepingBytes(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) out.push_back(KeptCharAt(text, pos));
  return out;
}

std::string EncodeUtf8(char32_t ch) {
  if (IsHeldByte(ch)) return std::string(1, static_cast<char>(ch - kHeldBytes));
  if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = kReplacement;
  std::string out;
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t ch : text) out += EncodeUtf8(ch);
  return out;
}

size_t TextLength(std::string_view text) {
  size_t count = 0;
  for (size_t pos = 0; pos < text.size(); pos += CharLength(text, pos)) ++count;
  return count;
}

std::string TextLeft(std::string_view text, size_t count) {
  return std::string(text.substr(0, OffsetOfChar(text, count)));
}

std::string TextRight(std::string_view text, size_t count) {
  const size_t length = TextLength(text);
  if (count >= length) return std::string(text);
  return std::string(text.substr(OffsetOfChar(text, length - count)));
}

std::string CutToBytes(std::string_view text, size_t maxBytes) {
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t next = pos + CharLength(text, pos);
    if (next > maxBytes) break;
    pos = next;
  }
  return std::string(text.substr(0, pos));
}

std::string CharString(size_t count, char32_t ch) {
  const std::string one = EncodeUtf8(ch);
  std::string out;
  out.reserve(count * one.size());
  for (size_t i = 0; i < count; ++i) out += one;
  return out;
}

std::string PadRight(std::string_view text, size_t width, char32_t fill) {
  const size_t length = TextWidth(text);
  std::string out(text);
  if (length < width) out += CharString(width - length, fill);
  return out;
}

std::string PadLeft(std::string_view text, size_t width, char32_t fill) {
  const size_t length = TextWidth(text);
  if (length >= width) return std::string(text);
  return CharString(width - length, fill) + std::string(text);
}

std::string Center(std::string_view text, size_t width, char32_t fill) {
  const size_t length = TextWidth(text);
  if (length >= width) return std::string(text);
  const size_t before = (width - length) / 2;
  return CharString(before, fill) + std::string(text) +
         CharString(width - length - before, fill);
}

std::string Trim(std::string_view text) {
  // Blanks and control characters, as the DOS toolkit trims.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  size_t first = 0, last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

void RemoveLastChar(std::string& text) {
  std::u32string chars = DecodeKeepingBytes(text);
  if (chars.empty()) return;
  chars.pop_back();
  text = EncodeUtf8(chars);
}

std::string NumberToText(long long value, size_t width) {
  return PadLeft(std::to_string(value), width);
}

std::string NameExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  // A leading dot marks a hidden name on the host (".profile"), not an
  // extension; "." and ".." have none either.
  if (dot == std::string_view::npos || dot == 0) return {};
  return std::string(name.substr(dot + 1));
}

char32_t UpperChar(char32_t ch) {
  if (ch >= U'a' && ch <= U'z') return ch - 0x20;
  if (ch < 0xB5) return ch;
  // Latin-1: à..þ, except ÷; ÿ's capital lives in Latin Extended-A.
  if (ch >= 0xE0 && ch <= 0xFE) return ch == 0xF7 ? ch : ch - 0x20;
  if (ch == 0xFF) return 0x178;
  // Latin Extended-A: capital and small letter pairs; the pairing is even /
  // odd except in the two runs that start on an odd code point.
  if (ch >= 0x100 && ch <= 0x17F) {
    if (ch == 0x131) return U'I';   // dotless i
    if (ch == 0x17F) return U'S';   // long s
    const bool oddRun = (ch >= 0x139 && ch <= 0x148) || (ch >= 0x179 && ch <= 0x17E);
    if (oddRun) return (ch % 2 == 0) ? ch - 1 : ch;
    if (ch == 0x130 || ch == 0x138 || ch == 0x149 || ch == 0x178) return ch;
    return (ch % 2 == 1) ? ch - 1 : ch;
  }
  // Greek, with the accented small letters.
  if (ch >= 0x3B1 && ch <= 0x3C9) return ch == 0x3C2 ? 0x3A3 : ch - 0x20;
  if (ch == 0x3AC) return 0x386;
  if (ch >= 0x3AD && ch <= 0x3AF) return ch - 0x25;
  if (ch == 0x3CA || ch == 0x3CB) return ch - 0x20;
  if (ch == 0x3CC) return 0x38C;
  if (ch == 0x3CD || ch == 0x3CE) return ch - 0x3F;
  // Cyrillic.
  if (ch >= 0x430 && ch <= 0x44F) return ch - 0x20;
  if (ch >= 0x450 && ch <= 0x45F) return ch - 0x50;
  return ch;
}

std::string UpperCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const Utf8Step step = DecodeUtf8At(text, pos);
    if (step.valid)
      out += EncodeUtf8(UpperChar(step.ch));
    else
      out.append(text.substr(pos, step.length));  // bad bytes stay as they are
    pos += step.length;
  }
  return out;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return UpperCase(a) == UpperCase(b);
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return UpperCase(text).starts_with(UpperCase(prefix));
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  return UpperCase(text).find(UpperCase(part)) != std::string::npos;
}

bool StartsWithFolded(std::string_view text, std::string_view upperPrefix) {
  size_t pos = 0;
  for (size_t j = 0; j < upperPrefix.size();) {
    if (pos >= text.size()) return false;
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
      if (AsciiUpper(b) != upperPrefix[j]) return false;
      ++pos;
      ++j;
      continue;
    }
    // The prefix may end inside the folded character: its bytes compare
    // one by one, as starts_with on the folded text does.
    char bytes[4];
    const size_t count = UpperBytesAt(text, pos, bytes);
    for (size_t k = 0; k < count && j < upperPrefix.size(); ++k, ++j)
      if (bytes[k] != upperPrefix[j]) return false;
  }
  return true;
}

bool ContainsFolded(std::string_view text, std::string_view upperPart) {
  constexpr size_t kFoldBytes = 1024;  // a host name folds into far less
  char folded[kFoldBytes];
  size_t used = 0;
  if (!FoldInto(text, folded, kFoldBytes, used))
    return UpperCase(text).find(upperPart) != std::string::npos;
  return std::string_view(folded, used).find(upperPart) != std::string_view::npos;
}

char32_t UpperCharAt(std::string_view text, size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    ++pos;
    return static_cast<unsigned char>(AsciiUpper(lead));
  }
  return UpperChar(KeptCharAt(text, pos));
}
