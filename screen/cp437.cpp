// Code page 437 as Unicode: the glyphs the PC's character generator shows
// for each byte, the control range 01h..1Fh included.
#include <string_view>

#include "screen/screen.h"

namespace {

constexpr std::u32string_view kCp437 =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"   // 00h shows as a blank
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    U" !\"#$%&'()*+,-./"
    U"0123456789:;<=>?"
    U"@ABCDEFGHIJKLMNO"
    U"PQRSTUVWXYZ[\\]^_"
    U"`abcdefghijklmno"
    U"pqrstuvwxyz{|}~⌂"
    U"ÇüéâäàåçêëèïîìÄÅ"
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩"
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(kCp437.size() == 256);

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) { return kCp437[byte]; }
