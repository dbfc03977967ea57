// Terminal input bytes to the key words of the PC keyboard.  Terminals send
// the cursor and function keys as escape sequences (xterm and VT: CSI and
// SS3 with ";m" modifiers, rxvt's "^" and "$" forms, the Linux console's
// "CSI [ A".."E" for F1..F5) and Alt+key as ESC and the key; typed text
// comes as UTF-8, or, from a terminal set to a one-byte character set, as
// single bytes that are no UTF-8 and stay those bytes.  Every key becomes
// the scan code and character a DOS PC would have given, so the command
// tables work unchanged.
#include <array>
#include <vector>

#include "screen/screen_internal.h"
#include "screen/text.h"

namespace {

constexpr unsigned char kEsc = 0x1B;
// A sequence longer than this without its final byte is garbage.
constexpr size_t kMaxSequence = 32;

// ---- Scan codes -------------------------------------------------------------

constexpr uint8_t kScanSpace = 0x39;
constexpr uint8_t kScanShiftTab = 0x0F;

// Locale-free: only the ASCII letters are keys with letter scan codes.
bool IsAsciiLetter(char32_t ch) { return (ch >= U'a' && ch <= U'z') || (ch >= U'A' && ch <= U'Z'); }

uint8_t DigitScanCode(char digit) {  // '1'..'9' 02h..0Ah, '0' 0Bh
  return digit == '0' ? 0x0B : static_cast<uint8_t>(digit - '1' + 0x02);
}

uint8_t AltDigitScanCode(char digit) {  // Alt-1..Alt-9 78h..80h, Alt-0 81h
  return digit == '0' ? 0x81 : static_cast<uint8_t>(digit - '1' + 0x78);
}

// The scan code a typed character carries: its key's for letters, digits
// and the blank; 0 for the rest (no command looks at those).
uint8_t TypedScanCode(char32_t ch) {
  if (IsAsciiLetter(ch)) return LetterScanCode(static_cast<char>(ch));
  if (ch >= U'0' && ch <= U'9') return DigitScanCode(static_cast<char>(ch));
  if (ch == U' ') return kScanSpace;
  return 0;
}

// ---- Named keys and their modified forms ----------------------------------

enum NamedKey : uint8_t {
  kUp, kDown, kRight, kLeft, kHome, kEnd, kPgUp, kPgDn, kIns, kDel,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kNoKey,
};

// Scan codes of each key plain, with Shift, with Ctrl and with Alt, as the
// enhanced PC keyboard gives them (Shift leaves the cursor keys as they are).
struct ScanForms {
  uint8_t plain, shift, ctrl, alt;
};
constexpr std::array<ScanForms, kNoKey> kScanForms = {{
    {0x48, 0x48, 0x8D, 0x98},  // Up
    {0x50, 0x50, 0x91, 0xA0},  // Down
    {0x4D, 0x4D, 0x74, 0x9D},  // Right
    {0x4B, 0x4B, 0x73, 0x9B},  // Left
    {0x47, 0x47, 0x77, 0x97},  // Home
    {0x4F, 0x4F, 0x75, 0x9F},  // End
    {0x49, 0x49, 0x84, 0x99},  // PgUp
    {0x51, 0x51, 0x76, 0xA1},  // PgDn
    {0x52, 0x52, 0x92, 0xA2},  // Ins
    {0x53, 0x53, 0x93, 0xA3},  // Del
    {0x3B, 0x54, 0x5E, 0x68},  // F1
    {0x3C, 0x55, 0x5F, 0x69},
    {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B},
    {0x3F, 0x58, 0x62, 0x6C},  // F5 (Alt-F5 6Ch)
    {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E},
    {0x42, 0x5B, 0x65, 0x6F},  // F8 (Alt-F8 6Fh)
    {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71},  // F10
    {0x85, 0x87, 0x89, 0x8B},  // F11
    {0x86, 0x88, 0x8A, 0x8C},  // F12
}};

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
constexpr int kModShift = 1, kModAlt = 2, kModCtrl = 4, kModMeta = 8;

KeyWord ModifiedKey(NamedKey key, int modifierParam) {
  if (key == kNoKey) return 0;
  const ScanForms& forms = kScanForms[key];
  const int mods = modifierParam > 1 ? modifierParam - 1 : 0;
  uint8_t scan = forms.plain;
  if (mods & kModCtrl)
    scan = forms.ctrl;
  else if (mods & (kModAlt | kModMeta))
    scan = forms.alt;
  else if (mods & kModShift)
    scan = forms.shift;
  return ExtendedKey(scan);
}

// The key of "CSI n ~" (VT220 and xterm numbering).
NamedKey TildeKey(int n) {
  switch (n) {
    case 1: case 7: return kHome;
    case 2: return kIns;
    case 3: return kDel;
    case 4: case 8: return kEnd;
    case 5: return kPgUp;
    case 6: return kPgDn;
    case 11: case 12: case 13: case 14: case 15:
      return static_cast<NamedKey>(kF1 + (n - 11));
    case 17: case 18: case 19: case 20: case 21:
      return static_cast<NamedKey>(kF6 + (n - 17));
    case 23: return kF11;
    case 24: return kF12;
    default: return kNoKey;
  }
}

// The key of a final letter shared by CSI and SS3.
NamedKey LetterKey(char final) {
  switch (final) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return kF1;
    case 'Q': return kF2;
    case 'R': return kF3;
    case 'S': return kF4;
    default: return kNoKey;
  }
}

// ---- Control sequences --------------------------------------------------

struct Sequence {
  bool complete = false;
  bool malformed = false;   // a byte that cannot be in a sequence
  size_t length = 0;        // bytes of the whole sequence (or up to the bad byte)
  std::string_view params;  // parameter bytes
  char final = 0;
};

// Scans the parameter and intermediate bytes and the final byte of a
// sequence whose body starts at bytes[start].
Sequence ScanSequence(std::string_view bytes, size_t start) {
  Sequence seq;
  size_t pos = start;
  while (pos < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[pos]);
    if (b >= 0x40 && b <= 0x7E) {
      seq.complete = true;
      seq.length = pos + 1;
      seq.params = bytes.substr(start, pos - start);
      seq.final = static_cast<char>(b);
      return seq;
    }
    if (b < 0x20 || b > 0x7E) {
      seq.malformed = true;
      seq.length = pos;
      return seq;
    }
    ++pos;
  }
  seq.length = pos;
  return seq;
}

// "1;5" -> {1, 5}; empty fields count as 1, as terminals mean them.
std::vector<int> ParseParams(std::string_view params) {
  std::vector<int> values;
  int value = -1;
  for (char c : params) {
    if (c == ';') {
      values.push_back(value < 0 ? 1 : value);
      value = -1;
    } else if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 9999) value = 9999;
    }
  }
  if (value >= 0 || !params.empty()) values.push_back(value < 0 ? 1 : value);
  return values;
}

int ParamOr(const std::vector<int>& values, size_t index, int fallback) {
  return index < values.size() ? values[index] : fallback;
}

// ---- Mouse reports ----------------------------------------------------------

// X10 coordinates and buttons travel as one byte each, offset by a blank.
constexpr int kX10Offset = 32;
constexpr size_t kX10Length = 6;  // ESC [ M b x y
constexpr int kX10Release = 3;    // the button bits of a release

KeyWord X10Report(std::string_view bytes, MouseReport& mouse) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]) - kX10Offset; };
  mouse.button = byte(3);
  mouse.press = (mouse.button & 3) != kX10Release || mouse.button >= 64;
  mouse.col = byte(4);
  mouse.row = byte(5);
  return kKeyMouse;
}

// "CSI M b x y": the three bytes after the M belong to it, whatever they are.
KeyWord DecodeX10(std::string_view bytes, bool final, size_t& consumed, MouseReport& mouse) {
  if (bytes.size() >= kX10Length) {
    consumed = kX10Length;
    return X10Report(bytes, mouse);
  }
  if (final) consumed = bytes.size();  // cut off: dropped whole
  return 0;
}

// "CSI < b ; x ; y M" for a press, "... m" for a release.
KeyWord SgrReport(const Sequence& seq, MouseReport& mouse) {
  if (seq.params.empty() || seq.params[0] != '<' || (seq.final != 'M' && seq.final != 'm'))
    return 0;
  const std::vector<int> values = ParseParams(seq.params.substr(1));
  if (values.size() != 3) return 0;
  mouse = {values[0], seq.final == 'M', values[2], values[1]};
  return kKeyMouse;
}

// A CSI sequence once complete.  Unknown ones give 0 (ignored).
KeyWord CsiKey(const Sequence& seq) {
  if (!seq.params.empty() && seq.params[0] >= '<' && seq.params[0] <= '?')
    return 0;  // private sequences (mouse, focus reports)
  const std::vector<int> values = ParseParams(seq.params);
  switch (seq.final) {
    case '~': return ModifiedKey(TildeKey(ParamOr(values, 0, 0)), ParamOr(values, 1, 1));
    case '^': return ModifiedKey(TildeKey(ParamOr(values, 0, 0)), 1 + kModCtrl);
    case '@': return ModifiedKey(TildeKey(ParamOr(values, 0, 0)), 1 + kModCtrl + kModShift);
    case '$': return ModifiedKey(TildeKey(ParamOr(values, 0, 0)), 1 + kModShift);
    case 'Z': return ExtendedKey(kScanShiftTab);
    case 'a': return ExtendedKey(kScanForms[kUp].shift);     // rxvt Shift-arrows
    case 'b': return ExtendedKey(kScanForms[kDown].shift);
    case 'c': return ExtendedKey(kScanForms[kRight].shift);
    case 'd': return ExtendedKey(kScanForms[kLeft].shift);
    default: break;
  }
  // "CSI 1;5H", and the older "CSI 5H" with the modifier alone.
  const int modifier = values.size() >= 2 ? values[1] : ParamOr(values, 0, 1);
  return ModifiedKey(LetterKey(seq.final), modifier);
}

// An SS3 sequence once complete.
KeyWord Ss3Key(const Sequence& seq) {
  const std::vector<int> values = ParseParams(seq.params);
  const int modifier = values.empty() ? 1 : values.back();
  const char f = seq.final;
  if (f >= 'a' && f <= 'd') {  // rxvt Ctrl-arrows
    constexpr NamedKey kArrows[] = {kUp, kDown, kRight, kLeft};
    return ModifiedKey(kArrows[f - 'a'], 1 + kModCtrl);
  }
  if (f == 'M') return kKeyEnter;  // keypad Enter in application mode
  if (f >= 'j' && f <= 'y') return KeyOfChar(static_cast<char32_t>("*+,-./0123456789"[f - 'j']));
  if (f == 'X') return KeyOfChar(U'=');
  return ModifiedKey(LetterKey(f), modifier);
}

// bytes[0] is ESC and bytes[1] opens a sequence ('[' or 'O').
KeyWord DecodeSequence(std::string_view bytes, bool final, size_t& consumed, MouseReport& mouse) {
  const bool csi = bytes[1] == '[';
  if (bytes.size() == 2) {
    if (!final) return 0;
    consumed = 2;
    return csi ? 0 : AltKey('O');  // ESC O alone was Alt-O
  }
  if (csi && bytes[2] == '[') {  // Linux console: CSI [ A..E are F1..F5
    if (bytes.size() == 3) {
      if (!final) return 0;
      consumed = 3;
      return 0;
    }
    consumed = 4;
    const char f = bytes[3];
    return f >= 'A' && f <= 'E' ? ModifiedKey(static_cast<NamedKey>(kF1 + (f - 'A')), 1) : 0;
  }
  if (csi && bytes[2] == 'M') return DecodeX10(bytes, final, consumed, mouse);
  const Sequence seq = ScanSequence(bytes, 2);
  if (seq.malformed) {
    consumed = seq.length;
    return 0;
  }
  if (!seq.complete) {
    if (!final && seq.length < kMaxSequence) return 0;
    consumed = seq.length;  // cut off for good: dropped whole
    return 0;
  }
  consumed = seq.length;
  if (csi && SgrReport(seq, mouse) == kKeyMouse) return kKeyMouse;
  return csi ? CsiKey(seq) : Ss3Key(seq);
}

KeyWord DecodeEscape(std::string_view bytes, bool final, size_t& consumed, MouseReport& mouse) {
  if (bytes.size() == 1) {
    if (final) consumed = 1;
    return final ? kKeyEsc : 0;
  }
  const char second = bytes[1];
  if (second == '[' || second == 'O') return DecodeSequence(bytes, final, consumed, mouse);
  if (IsAsciiLetter(static_cast<unsigned char>(second))) {
    consumed = 2;
    return AltKey(second);
  }
  if (second >= '0' && second <= '9') {
    consumed = 2;
    return ExtendedKey(AltDigitScanCode(second));
  }
  // Anything else: the Esc key, and the next bytes are a key of their own.
  consumed = 1;
  return kKeyEsc;
}

}  // namespace

KeyWord KeyOfChar(char32_t ch) {
  switch (ch) {
    case 0x00: return 0;
    case U'\r': case U'\n': return kKeyEnter;  // raw terminals send CR; LF too
    case 0x1B: return kKeyEsc;
    case 0x03: return kKeyCtrlC;
    case 0x08: case 0x7F: return kKeyBackspace;
    case U'\t': return kKeyTab;
    case 0x1C: return MakeKey(0x2B, ch);  // Ctrl-Backslash
    case 0x1D: return MakeKey(0x1B, ch);  // Ctrl-]
    case 0x1E: return MakeKey(0x07, ch);  // Ctrl-^
    case 0x1F: return MakeKey(0x0C, ch);  // Ctrl-_
    default: break;
  }
  if (ch < 0x20) return CtrlKey(static_cast<char>('A' + ch - 1));
  if (ch >= 0x80 && ch < 0xA0) return 0;  // C1 controls are no keys
  return MakeKey(TypedScanCode(ch), ch);
}

KeyWord DecodeTerminalKey(std::string_view bytes, bool final, size_t& consumed) {
  // A report of the mouse is no key without the report.
  MouseReport unused;
  const KeyWord key = DecodeTerminalInput(bytes, final, consumed, unused);
  return key == kKeyMouse ? 0 : key;
}

KeyWord DecodeTerminalInput(std::string_view bytes, bool final, size_t& consumed,
                            MouseReport& mouse) {
  consumed = 0;
  if (bytes.empty()) return 0;
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (first == kEsc) return DecodeEscape(bytes, final, consumed, mouse);
  if (first < 0x80) {
    consumed = 1;
    return KeyOfChar(first);
  }
  const Utf8Step step = DecodeUtf8At(bytes, 0);
  if (step.truncated && !final) return 0;
  consumed = step.length;
  if (step.valid) return KeyOfChar(step.ch);
  // A lone byte is a typed character of a one-byte character set (Latin-1
  // "\xE9"), kept as the byte that names on such a host hold; a cut
  // sequence of several is garbage.
  return step.length == 1 ? KeyOfChar(HeldByte(first)) : 0;
}
