/*
 * Turns UTF-16 text into code page 936 bytes through one ICU converter, opened by the constructor
 * and closed by the destructor. encode() does the conversion and the search for a failing
 * character; bytes() and truncated() are built on it, and characterAt() cuts out the character at
 * the index it reports. The converter keeps state between calls, so one codec must not be used by
 * two threads at once.
 */
#include "gbkcodec.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <stdexcept>

namespace qz::exportfile {

GbkCodec::GbkCodec()
{
    UErrorCode status = U_ZERO_ERROR;
    m_converter = ucnv_open("windows-936", &status);
    if (U_FAILURE(status) || !m_converter)
        throw std::runtime_error("ICU has no converter for code page 936");
    // Stop at a character the page lacks instead of writing a substitute.
    status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(m_converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFallback(m_converter, false);
}

GbkCodec::~GbkCodec()
{
    if (m_converter)
        ucnv_close(m_converter);
}

qsizetype GbkCodec::encode(const QString &text, QByteArray &out)
{
    const qsizetype n = text.size();
    const char16_t *src = reinterpret_cast<const char16_t *>(text.utf16());
    // Codes below 0x80 are the same single bytes in page 936, so plain ASCII text is copied
    // without calling ICU.
    bool ascii = true;
    for (qsizetype i = 0; i < n; ++i) {
        if (src[i] >= 0x80) {
            ascii = false;
            break;
        }
    }
    const qsizetype start = out.size();
    if (ascii) {
        out.resize(start + n);
        char *dst = out.data() + start;
        for (qsizetype i = 0; i < n; ++i)
            dst[i] = static_cast<char>(src[i]);
        return -1;
    }
    // A UTF-16 unit needs at most two bytes here, and four more leave room to spare. "药品" reserves
    // 8 bytes, writes 4 and is cut back to those.
    out.resize(start + 2 * n + 4);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written = ucnv_fromUChars(m_converter, out.data() + start, int32_t(2 * n + 4),
                                            reinterpret_cast<const UChar *>(src), int32_t(n), &status);
    if (U_SUCCESS(status)) {
        out.resize(start + written);
        return -1;
    }
    out.resize(start);
    // Find the first character that fails on its own, for the message.
    char buffer[16];
    for (qsizetype i = 0; i < n; ++i) {
        // A surrogate pair is tried as one character, and the index returned is that of its first
        // half.
        const int units = (QChar::isHighSurrogate(src[i]) && i + 1 < n && QChar::isLowSurrogate(src[i + 1])) ? 2 : 1;
        UErrorCode one = U_ZERO_ERROR;
        ucnv_fromUChars(m_converter, buffer, sizeof buffer, reinterpret_cast<const UChar *>(src + i), units, &one);
        if (U_FAILURE(one))
            return i;
        i += units - 1;
    }
    // Reached when the whole text failed but each character passes alone; any index from 0 up
    // still tells the caller of a failure.
    return 0;
}

QByteArray GbkCodec::bytes(const QString &text, qsizetype *bad)
{
    QByteArray out;
    const qsizetype at = encode(text, out);
    // On success *bad becomes -1, which tells an empty text from a failed one.
    if (bad)
        *bad = at;
    return at < 0 ? out : QByteArray();
}

QString GbkCodec::characterAt(const QString &text, qsizetype index)
{
    if (index < 0 || index >= text.size())
        return QString();
    if (text.at(index).isHighSurrogate() && index + 1 < text.size())
        return text.mid(index, 2);
    return text.mid(index, 1);
}

QByteArray GbkCodec::truncated(const QString &text, int maxBytes)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int units = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        QByteArray piece;
        if (encode(text.mid(i, units), piece) >= 0)
            break;
        // With maxBytes 3, "药品" gives only the two bytes of "药", as the second character would
        // make four.
        if (out.size() + piece.size() > maxBytes)
            break;
        out += piece;
        i += units - 1;
    }
    return out;
}

} // namespace qz::exportfile
