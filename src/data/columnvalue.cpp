#include "data/columnvalue.h"

#include "platform/dao/readtransaction.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/dates.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>

namespace qz::data {

namespace {

using dao::FieldType;

// The number a value is, or none: a number, or a text that is one number.
std::optional<double> numberOf(const QVariant& v)
{
    if (IsNumberValue(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double n = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

// The batch number of a drug kept without batch numbers, as every window writes it.
const QString NoBatch = QStringLiteral(" ");

bool isFullWidthForm(char16_t u)
{
    return (u >= 0xFF01 && u <= 0xFF5E) || u == 0x3000;
}

bool foldsForms(TextRole role)
{
    return role == TextRole::Code || role == TextRole::Initials;
}

// The full-width forms that fold to c, in the order the engine sorts them: a letter's capital
// and small letter (the column compares ASCII letters without regard to case, but not their
// full-width forms), another ASCII character's one form, the ideographic space for a blank.
QList<char16_t> fullWidthFormsOf(char16_t c)
{
    if (c == u' ')
        return {0x3000};
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) {
        const char16_t capital = c & ~char16_t(0x20);
        return {char16_t(capital - 0x21 + 0xFF01), char16_t(capital + 0x20 - 0x21 + 0xFF01)};
    }
    if (c > 0x20 && c < 0x7F)
        return {char16_t(c - 0x21 + 0xFF01)};
    return {};
}


// Whether a UTF-16 unit may need its text's role looked at: a character some role refuses or a
// code folds. Plain ASCII and Chinese texts hold none.
bool unusual(char16_t u)
{
    if (u < 0x80)
        return u < 0x20 || u == 0x7F;
    return u <= 0x9F || QChar::isSurrogate(u) || u == 0x2028 || u == 0x2029 || isFullWidthForm(u)
           || QChar::category(char32_t(u)) == QChar::Other_Format;
}

bool isControl(char32_t c)
{
    // A line or paragraph separator breaks a code or a name over two lines as a line feed does,
    // and a name that ends in one is another name than the one it shows.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Why a text of column, of role (not Free), breaks the rules of its role; empty when it keeps them.
QString textRuleBroken(TextRole role, const QString& column, const QString& text)
{
    // Code points, not units: a format character beyond the first plane (a tag character) is
    // as invisible as one within it.
    const QList<uint> points = text.toUcs4();
    if (std::any_of(points.cbegin(), points.cend(), [](uint c) { return isControl(c); }))
        return QStringLiteral("不能含有控制字符");
    // A zero-width space or a direction mark shows nothing: two codes that look the same would
    // be two codes, and the one typed would find neither.
    if (std::any_of(points.cbegin(), points.cend(), [](uint c) { return QChar::category(char32_t(c)) == QChar::Other_Format; }))
        return QStringLiteral("不能含有不可见字符");
    if (role != TextRole::Code || (text == NoBatch && column == QStringLiteral("批号")))
        return {};
    if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
        return QStringLiteral("前后不能有空格");
    // An unpaired surrogate cannot be written as it is: the stored text would not be the text
    // given, and nothing would find it by this one.
    if (!QStringView(text).isValidUtf16())
        return QStringLiteral("不能含有无效字符");
    return {};
}

// The text of column as a door writes it, or none with why set.
std::optional<QString> textAsWritten(const QString& column, const QString& text, const ValueDoor& door, QString* why)
{
    // Nearly every text keeps every rule and folds to itself: only one that might not asks its
    // column's role.
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return unusual(c.unicode()); })
        && (text.isEmpty() || !(text.front().isSpace() || text.back().isSpace())))
        return text;
    const TextRole role = TextRoleOf(column);
    if (role == TextRole::Free)
        return text;
    if (role == TextRole::Initials)
        return door.keepForms ? text : HalfWidth(text);
    const QString folded = role == TextRole::Code && !door.keepForms ? HalfWidth(text) : text;
    const QString broken = textRuleBroken(role, column, folded);
    if (broken.isEmpty() && folded == text)
        return text;
    // What the file already holds is written as it is, so that what names it still finds it.
    if (door.storedAlready && door.storedAlready(column, text))
        return text;
    if (!broken.isEmpty()) {
        *why = broken;
        return std::nullopt;
    }
    return folded;
}

} // namespace

QString HalfWidth(const QString& text)
{
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return isFullWidthForm(c.unicode()); }))
        return text;
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u == 0x3000)
            c = QLatin1Char(' ');
        else if (isFullWidthForm(u))
            c = QChar(char16_t(u - 0xFF01 + 0x21));
    }
    return out;
}

bool IsUnseenCharacter(char32_t c)
{
    return isControl(c) || QChar::category(c) == QChar::Other_Format;
}

QString FoldedText(const QString& column, const QString& text)
{
    return foldsForms(TextRoleOf(column)) ? HalfWidth(text) : text;
}

QStringList LookUpTexts(const QString& column, const QString& text)
{
    const QString folded = FoldedText(column, text);
    return folded == text ? QStringList{text} : QStringList{text, folded};
}

QStringList StoredLookAlikes(dao::Database& db, const QString& table, const QString& column, const QString& typed)
{
    if (!foldsForms(TextRoleOf(column)))
        return {};
    const QString t = HalfWidth(typed);
    const QString c = dao::quoteIdentifier(column);
    const QString from = QStringLiteral(" FROM ") + dao::quoteIdentifier(table) + QStringLiteral(" WHERE ");
    const QString begins = QStringLiteral("SELECT 1") + from + QStringLiteral("%1 >= ? AND %1 < ? LIMIT 1").arg(c);
    const QString equals = QStringLiteral("SELECT DISTINCT %1").arg(c) + from + QStringLiteral("%1 = ? ORDER BY %1").arg(c);
    QStringList found;
    // Place by place, each character as typed or as one of its full-width forms, going on only
    // from a beginning some stored text has: one index seek per form and place, however many
    // texts begin alike (a whole catalogue kept in full-width forms among them). The forms come
    // in the column's order, so the texts are found in it.
    std::function<void(const QString&, bool)> descend = [&](const QString& begun, bool anyForm) {
        const qsizetype at = begun.size();
        const char16_t typedUnit = t.at(at).unicode();
        // The column compares ASCII letters without regard to case, its bounds in small letters.
        const char16_t asTyped = typedUnit >= u'A' && typedUnit <= u'Z' ? char16_t(typedUnit + 0x20) : typedUnit;
        QList<char16_t> forms{asTyped};
        forms += fullWidthFormsOf(typedUnit);
        for (const char16_t form : forms) {
            const QString next = begun + QChar(form);
            const bool folded = anyForm || form != asTyped;
            if (next.size() == t.size()) {
                if (folded) // the text as typed was sought before
                    db.forEachRow(equals, {next}, [&](const QVariantList& row) {
                        if (!found.contains(row.value(0).toString()))
                            found << row.value(0).toString();
                        return true;
                    });
                continue;
            }
            bool any = form == 0xFFFF; // no bound above it: go on and let the texts tell
            if (!any)
                db.forEachRow(begins, {next, begun + QChar(char16_t(form + 1))}, [&](const QVariantList&) {
                    any = true;
                    return false;
                });
            if (any)
                descend(next, folded);
        }
    };
    if (!t.isEmpty()) {
        // Seeks that each took the file's lock and read its first page again would cost more
        // than the seeks themselves.
        dao::ReadTransaction read(db);
        descend(QString(), false);
    }
    return found;
}

bool LookUpTyped(dao::Database& db, const QString& table, const QString& column, const QString& typed,
                 const std::function<bool(const QString&)>& found)
{
    for (const QString& text : LookUpTexts(column, typed))
        if (found(text))
            return true;
    for (const QString& text : StoredLookAlikes(db, table, column, typed))
        if (found(text))
            return true;
    return false;
}

bool FindTyped(dao::Recordset& rs, const QString& column, const QString& typed)
{
    const auto find = [&](const QString& text) { return rs.findFirst({{column, dao::CompareOp::Equal, text}}); };
    dao::Database* db = rs.database();
    if (!db || rs.baseTable().isEmpty()) {
        const QStringList texts = LookUpTexts(column, typed);
        return std::any_of(texts.cbegin(), texts.cend(), find);
    }
    return LookUpTyped(*db, rs.baseTable(), column, typed, find);
}

std::function<bool(const QString&, const QString&)> StoredTextLookup(dao::Database& db, const QString& table)
{
    return [&db, table](const QString& column, const QString& text) {
        const auto holds = [&](const QString& t, const QString& c) {
            return !db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1").arg(dao::quoteIdentifier(t), dao::quoteIdentifier(c)),
                              {text})
                        .isNull();
        };
        for (const auto& [homeTable, homeColumn] : HomesOf(table, column))
            if (holds(homeTable, homeColumn))
                return true;
        return holds(table, column);
    };
}

std::optional<QVariant> ValueForColumn(const QVariant& v, const dao::FieldInfo& live, QString* whyOut, const ValueDoor& door)
{
    const auto refuse = [&](const QString& why) -> std::optional<QVariant> {
        if (whyOut)
            *whyOut = why;
        return std::nullopt;
    };
    if (v.isNull())
        return QVariant();
    if (live.type == FieldType::Date) {
        if (door.expiryTexts && v.typeId() == QMetaType::QString) {
            const QString text = v.toString().trimmed();
            if (text.isEmpty() || rt::ParseExpiryText(text))
                return v;
        }
        // A day stays a day: the engine stores it at 00:00:00 without a look at the local zone,
        // which a document's every line would otherwise pay for.
        if (v.typeId() == QMetaType::QDate) {
            if (!v.toDate().isValid())
                return refuse(QStringLiteral("不是日期"));
            return v;
        }
        QDateTime d;
        if (v.typeId() == QMetaType::QDateTime)
            d = v.toDateTime();
        else if (v.typeId() == QMetaType::QString)
            d = dao::parseDateTimeText(v.toString());
        if (!d.isValid())
            return refuse(QStringLiteral("不是日期"));
        return d;
    }
    if (live.type == FieldType::Boolean) {
        // Yes or no, and nothing that only might mean one: a 2 or a 0.5 taken as yes would give
        // an operator a right, or a drug no batches, that nobody chose.
        if (v.typeId() == QMetaType::Bool)
            return QVariant(qint64(v.toBool() ? 1 : 0));
        const std::optional<double> n = numberOf(v);
        if (!n || (*n != 0 && *n != 1))
            return refuse(QStringLiteral("不是是/否值"));
        return QVariant(qint64(*n == 1 ? 1 : 0));
    }
    if (dao::IsNumberType(live.type)) {
        const std::optional<double> parsed = numberOf(v);
        if (!parsed || !std::isfinite(*parsed))
            return refuse(QStringLiteral("不是数字"));
        const double n = *parsed;
        double low = -std::numeric_limits<double>::max(), high = std::numeric_limits<double>::max();
        switch (live.type) {
        case FieldType::Byte: low = 0; high = 255; break;
        case FieldType::Integer: low = -32768; high = 32767; break;
        case FieldType::Long: low = -2147483648.0; high = 2147483647.0; break;
        case FieldType::Currency: low = -922337203685477.0; high = 922337203685477.0; break;
        default: break;
        }
        if (n < low || n > high || (door.numberLimit > 0 && std::abs(n) > door.numberLimit))
            return refuse(QStringLiteral("超出范围"));
        if (live.type == FieldType::Byte || live.type == FieldType::Integer || live.type == FieldType::Long
            || live.type == FieldType::BigInt)
            return QVariant(qint64(std::llround(n)));
        return n;
    }
    if (live.type == FieldType::Text || live.type == FieldType::Memo) {
        if (v.typeId() == QMetaType::QByteArray)
            return refuse(QStringLiteral("不是文本"));
        const QString text = v.typeId() == QMetaType::QDateTime ? dao::dateTimeText(v.toDateTime()) : v.toString();
        // The rules of the role first: a code one character too long because of a zero-width
        // space is refused for the character the clerk cannot see.
        QString why;
        const std::optional<QString> written = textAsWritten(live.name, text, door, &why);
        if (!written)
            return refuse(why);
        if (live.type == FieldType::Text && live.size > 0 && written->size() > live.size)
            return refuse(QStringLiteral("超过%1个字符").arg(live.size));
        return *written;
    }
    return v;
}

bool IsNumberValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

} // namespace qz::data
