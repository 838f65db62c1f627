#include "data/columnvalue.h"

#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/dates.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>

namespace qz::data {

namespace {

using dao::FieldType;

bool isNumericVariant(const QVariant& v)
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

// The number a value is, or none: a number, or a text that is one number.
std::optional<double> numberOf(const QVariant& v)
{
    if (isNumericVariant(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double n = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

// The columns whose texts keep a role's rules. Every table names a column alike wherever it
// holds the same thing, so the name tells the role.
const QHash<QString, TextRole>& roles()
{
    static const QHash<QString, TextRole> all = [] {
        QHash<QString, TextRole> r;
        for (const char* c : {"编号", "单号", "批号", "库房", "源库房", "目标库房", "盘点库房", "Dept_No", "Prod_Type"})
            r.insert(QString::fromUtf8(c), TextRole::Code);
        for (const char* c : {"名称", "姓名", "商品名", "供货商", "客户", "退货单位", "药品会计", "仓管员", "采购员", "请领人",
                              "审核", "接收人", "监督人", "制单人", "发货人", "签收人", "负责人", "联系人", "连锁店名",
                              "上级店名", "UserName"})
            r.insert(QString::fromUtf8(c), TextRole::Name);
        return r;
    }();
    return all;
}

// Where a column of that name is looked up: the table and column its texts come from.
struct Home {
    const char* table;
    const char* column;
};
QList<Home> homesOf(const QString& column)
{
    static const QHash<QString, QList<Home>> all = [] {
        QHash<QString, QList<Home>> h;
        const auto add = [&h](const char* column, QList<Home> homes) { h.insert(QString::fromUtf8(column), homes); };
        add("编号", {{"药品名录", "编号"}});
        add("名称", {{"药品名录", "名称"}});
        add("批号", {{"FCKC", "批号"}});
        for (const char* room : {"库房", "源库房", "目标库房", "盘点库房"})
            add(room, {{"库房资料", "编号"}});
        add("供货商", {{"供货单位", "名称"}});
        add("客户", {{"分销客户", "名称"}});
        add("退货单位", {{"供货单位", "名称"}, {"分销客户", "名称"}});
        for (const char* person : {"药品会计", "仓管员", "采购员", "请领人", "审核", "接收人", "监督人", "制单人", "发货人", "签收人",
                                   "负责人"})
            add(person, {{"Users", "姓名"}});
        add("Dept_No", {{"Prod_Dept", "编号"}});
        add("Prod_Type", {{"Prod_Type", "编号"}});
        return h;
    }();
    return all.value(column);
}

// The batch number of a drug kept without batch numbers, as every window writes it.
const QString NoBatch = QStringLiteral(" ");

bool isFullWidthForm(char16_t u)
{
    return (u >= 0xFF01 && u <= 0xFF5E) || u == 0x3000;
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

bool isControl(char32_t c, TextRole role)
{
    // A line or paragraph separator breaks a code over two lines as a line feed does.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (role == TextRole::Code && (c == 0x2028 || c == 0x2029));
}

// Why a text of column, of role (not Free), breaks the rules of its role; empty when it keeps them.
QString textRuleBroken(TextRole role, const QString& column, const QString& text)
{
    // Code points, not units: a format character beyond the first plane (a tag character) is
    // as invisible as one within it.
    const QList<uint> points = text.toUcs4();
    if (std::any_of(points.cbegin(), points.cend(), [role](uint c) { return isControl(c, role); }))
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

TextRole TextRoleOf(const QString& column)
{
    return roles().value(column, TextRole::Free);
}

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

QString FoldedText(const QString& column, const QString& text)
{
    return TextRoleOf(column) == TextRole::Code ? HalfWidth(text) : text;
}

QStringList LookUpTexts(const QString& column, const QString& text)
{
    const QString folded = FoldedText(column, text);
    return folded == text ? QStringList{text} : QStringList{text, folded};
}

bool FindTyped(dao::Recordset& rs, const QString& column, const QString& typed)
{
    for (const QString& text : LookUpTexts(column, typed))
        if (rs.findFirst({{column, dao::CompareOp::Equal, text}}))
            return true;
    return false;
}

std::function<bool(const QString&, const QString&)> StoredTextLookup(dao::Database& db, const QString& table)
{
    return [&db, table](const QString& column, const QString& text) {
        const auto holds = [&](const QString& t, const QString& c) {
            return !db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1").arg(dao::quoteIdentifier(t), dao::quoteIdentifier(c)),
                              {text})
                        .isNull();
        };
        for (const Home& home : homesOf(column))
            if (holds(QString::fromUtf8(home.table), QString::fromUtf8(home.column)))
                return true;
        return holds(table, column);
    };
}

bool IsNumberColumn(FieldType type)
{
    switch (type) {
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long:
    case FieldType::Currency:
    case FieldType::Single:
    case FieldType::Double:
    case FieldType::BigInt:
        return true;
    default:
        return false;
    }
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
    if (IsNumberColumn(live.type)) {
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
        if (live.type == FieldType::Text && live.size > 0 && text.size() > live.size)
            return refuse(QStringLiteral("超过%1个字符").arg(live.size));
        QString why;
        const std::optional<QString> written = textAsWritten(live.name, text, door, &why);
        if (!written)
            return refuse(why);
        return *written;
    }
    return v;
}

} // namespace qz::data
