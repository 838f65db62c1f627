#pragma once

// Code page 936 (GBK) bytes of a text, for the files of other programs that hold
// Chinese in that page. Only round-trip mappings count: a character the page
// lacks is reported, never replaced by "?".
//
// Example: GbkCodec c; c.encode("药品", out) == -1 and out == "\xd2\xa9\xc6\xb7".

#include <QByteArray>
#include <QString>

struct UConverter;

namespace qz::exportfile {

class GbkCodec
{
public:
    GbkCodec();
    ~GbkCodec();
    GbkCodec(const GbkCodec &) = delete;
    GbkCodec &operator=(const GbkCodec &) = delete;

    // Appends the bytes of text to out; returns -1, or the index in text of the
    // first character the page lacks (out is then left as it was).
    qsizetype encode(const QString &text, QByteArray &out);

    // The bytes, or an empty array with *bad set to the failing index.
    QByteArray bytes(const QString &text, qsizetype *bad);

    // The character (one or two UTF-16 units) at index, for messages.
    static QString characterAt(const QString &text, qsizetype index);

    // The longest prefix of text whose bytes fit maxBytes, cut on a character.
    QByteArray truncated(const QString &text, int maxBytes);

private:
    UConverter *m_converter = nullptr;
};

} // namespace qz::exportfile
