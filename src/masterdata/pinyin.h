// Pinyin initials of a text, the key by which clerks look drugs up: one lower-case letter for each
// common (GB2312 first-level) Chinese character, ASCII and the other single-byte characters of code
// page 936 unchanged, everything else dropped. The drug catalogue proposes them as 拼音码 and the
// import fills the 拼音码 of the drugs it adds.
//
// A character's code is its code page 936 (GBK) byte sequence read as a signed 16-bit number: a
// single byte as it is, a byte pair as (first × 256 + second) − 65536. The first-level characters
// B0 A1 .. D7 F9 (−20319 .. −10247) are filed in pinyin order, so each initial covers one unbroken
// range of codes; the filing, not the everyday reading, decides (参 is filed under "can").
#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace qz::masterdata {

// The code at which an initial starts; the initial holds up to the next bound.
struct PinYinBound {
    std::int16_t start;
    char letter;
};

// The lowest and highest code that gets a letter.
inline constexpr std::int16_t PinYinLowestCode = -20319;  // B0 A1 啊
inline constexpr std::int16_t PinYinHighestCode = -10247; // D7 F9 座

// The 23 bounds, ascending (no syllable begins with i, u or v).
inline constexpr std::array<PinYinBound, 23> PinYinTable{{
    {-20319, 'a'}, {-20283, 'b'}, {-19775, 'c'}, {-19218, 'd'}, {-18710, 'e'}, {-18526, 'f'},
    {-18239, 'g'}, {-17922, 'h'}, {-17417, 'j'}, {-16474, 'k'}, {-16212, 'l'}, {-15640, 'm'},
    {-15165, 'n'}, {-14922, 'o'}, {-14914, 'p'}, {-14630, 'q'}, {-14149, 'r'}, {-14090, 's'},
    {-13318, 't'}, {-12838, 'w'}, {-12556, 'x'}, {-11847, 'y'}, {-11055, 'z'},
}};

// What a character code contributes: the single-byte character for 1..159, the initial for a code
// inside −20319..−10247 (any GBK character there, by number alone), otherwise the empty text.
QString GetPinYinInitial(std::int16_t code);

// The initials of the whole text, in order. Characters code page 936 lacks are dropped. No length
// limit. Throws std::runtime_error when the code page 936 converter cannot be opened.
QString GetPinYinCode(const QString &text);

} // namespace qz::masterdata
