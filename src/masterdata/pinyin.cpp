#include "masterdata/pinyin.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz::masterdata {

namespace {

static_assert(std::is_sorted(PinYinTable.begin(), PinYinTable.end(),
                             [](const PinYinBound &a, const PinYinBound &b) { return a.start < b.start; }));
static_assert(PinYinTable.front().start == PinYinLowestCode);

// Codes 1..159 stand for themselves: the byte decoded by the code page (0x80 is "€"; 0x81..0x9F
// only ever lead a byte pair, so no character has those codes and they stay empty).
constexpr int SingleByteLimit = 160;

struct Cp936 {
    UConverter *converter = nullptr;
    QString singleByte[SingleByteLimit];

    Cp936()
    {
        UErrorCode status = U_ZERO_ERROR;
        converter = ucnv_open("windows-936", &status);
        if (U_FAILURE(status) || !converter)
            throw std::runtime_error(std::string("code page 936 converter not available: ") + u_errorName(status));
        // A character the code page lacks contributes nothing, rather than a "?" that would pass as
        // ASCII; both directions stop on anything unmapped instead of substituting.
        status = U_ZERO_ERROR;
        ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &status);
        ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        for (int code = 1; code < SingleByteLimit; ++code) {
            const char byte = char(code);
            UChar out[4];
            status = U_ZERO_ERROR;
            const int32_t n = ucnv_toUChars(converter, out, 4, &byte, 1, &status);
            if (U_SUCCESS(status) && n > 0)
                singleByte[code] = QString(reinterpret_cast<const QChar *>(out), n);
        }
        ucnv_reset(converter);
    }
    ~Cp936() { ucnv_close(converter); }
    Cp936(const Cp936 &) = delete;
    Cp936 &operator=(const Cp936 &) = delete;
};

// A converter keeps conversion state, so each thread that builds initials (the catalogue window,
// the import) gets its own, opened on first use and kept.
Cp936 &cp936()
{
    thread_local Cp936 instance;
    return instance;
}

char letterOf(int code)
{
    // The greatest bound not above the code; the caller has checked the lower bound.
    const auto it = std::upper_bound(PinYinTable.begin(), PinYinTable.end(), code,
                                     [](int c, const PinYinBound &b) { return c < b.start; });
    return std::prev(it)->letter;
}

void appendFor(QString &out, const Cp936 &cp, int code)
{
    if (code > 0 && code < SingleByteLimit)
        out += cp.singleByte[code];
    else if (code >= PinYinLowestCode && code <= PinYinHighestCode)
        out += QLatin1Char(letterOf(code));
}

} // namespace

QString GetPinYinInitial(std::int16_t code)
{
    QString out;
    appendFor(out, cp936(), code);
    return out;
}

QString GetPinYinCode(const QString &text)
{
    if (text.isEmpty())
        return {};
    Cp936 &cp = cp936();

    // Every character the code page holds takes one or two bytes per UTF-16 unit; the rest are skipped.
    const auto *src = reinterpret_cast<const UChar *>(text.constData());
    const UChar *const srcEnd = src + text.size();
    std::vector<char> bytes(std::size_t(text.size()) * 2 + 16);
    char *dst = bytes.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(cp.converter);
    ucnv_fromUnicode(cp.converter, &dst, bytes.data() + bytes.size(), &src, srcEnd, nullptr, true, &status);
    if (U_FAILURE(status)) {
        ucnv_resetFromUnicode(cp.converter);
        throw std::runtime_error(std::string("code page 936 conversion failed: ") + u_errorName(status));
    }

    QString out;
    out.reserve(text.size());
    for (const char *p = bytes.data(); p < dst; ++p) {
        const auto first = static_cast<unsigned char>(*p);
        int code = first;
        // Bytes 0x81..0xFE lead a pair; the pair's code is negative as a signed 16-bit number.
        if (first > 0x80 && p + 1 < dst) {
            const auto second = static_cast<unsigned char>(*++p);
            code = (first << 8 | second) - 65536;
        }
        appendFor(out, cp, code);
    }
    return out;
}

} // namespace qz::masterdata
