/*
 * Shared help for writers that store text in code page 936: one function builds the failure for a
 * character that can't be encoded, the other uses it while shortening field names.
 */
#include "tablewriter.h"

#include "gbkcodec.h"

#include <QSet>

namespace qz::exportfile {

ExportFailure GbkFailure(const QString &text, qsizetype bad, qint64 row, int field, const QString &fieldName)
{
    const QString character = GbkCodec::characterAt(text, bad);
    const QString message = row > 0
        ? QStringLiteral("第%1行“%2”字段中的字符“%3”不能以中文代码页(936)保存，导出已停止。")
              .arg(row)
              .arg(fieldName, character)
        : QStringLiteral("字段名“%1”中的字符“%2”不能以中文代码页(936)保存，导出已停止。").arg(fieldName, character);
    return ExportFailure{message, 0, row, field};
}

QList<QByteArray> ShortFieldNames(const QList<ExportField> &fields, int maxBytes)
{
    GbkCodec gbk;
    QList<QByteArray> names;
    QSet<QByteArray> taken;
    for (int k = 0; k < fields.size(); ++k) {
        const QString &name = fields.at(k).name;
        qsizetype bad = -1;
        // Encoded in full first, so a bad character is refused even where the cut would drop it.
        gbk.bytes(name, &bad);
        if (bad >= 0)
            throw GbkFailure(name, bad, 0, k, name);
        QByteArray chosen = gbk.truncated(name, maxBytes);
        // With maxBytes 10, ABCDEFGHIJK gives ABCDEFGHIJ; abcdefghijk then collides and becomes
        // abcdefghi1. Each retry cuts the original name again, leaving room for longer numbers.
        for (int n = 1; taken.contains(chosen.toUpper()); ++n) {
            const QByteArray digit = QByteArray::number(n);
            chosen = gbk.truncated(name, maxBytes - int(digit.size())) + digit;
        }
        taken.insert(chosen.toUpper());
        names.append(chosen);
    }
    return names;
}

} // namespace qz::exportfile
