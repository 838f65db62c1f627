#include "data/exchangefile.h"

#include "data/columnvalue.h"
#include "data/documentcheck.h"
#include "data/errorreport.h"
#include "data/filemaintenance.h"
#include "data/passwords.h"
#include "platform/dao/readtransaction.h"
#include "data/stockkey.h"
#include "platform/dao/database.h"
#include "platform/dao/presence.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/sqltext.h"
#include "platform/dao/transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace qz::data {

namespace {

using dao::Database;
using dao::EngineError;
using dao::FieldInfo;
namespace Err = dao::ErrorNumber;

QString engineMessage(int number, const QString& text)
{
    return QStringLiteral("错误号：") + QString::number(number) + QLatin1Char('\n') + ErrorText({number, text});
}

// The column as the exchange file declares it: the live type and size, nothing else.
QString bareDeclaredType(FieldInfo f)
{
    f.required = false;
    f.defaultValue = QVariant();
    return f.declaredType();
}

void createTable(Database& out, const QString& table, const QList<FieldInfo>& columns)
{
    QStringList defs;
    for (const FieldInfo& f : columns)
        defs << dao::quoteIdentifier(f.name) + QLatin1Char(' ') + bareDeclaredType(f);
    out.execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(dao::quoteIdentifier(table), defs.join(QStringLiteral(", "))));
}

QString insertStatement(const QString& table, const QList<FieldInfo>& columns)
{
    QStringList names, marks;
    for (const FieldInfo& f : columns) {
        names << dao::quoteIdentifier(f.name);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(dao::quoteIdentifier(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

QVariantList valuesInOrder(const QVariantMap& row, const QList<FieldInfo>& columns)
{
    QVariantList values;
    values.reserve(columns.size());
    for (const FieldInfo& f : columns)
        values << row.value(f.name);
    return values;
}

// A name beside target that no other writer picks, hidden from the folder's listing.
QString stagingPathFor(const QString& target)
{
    const QFileInfo info(target);
    return info.absoluteDir().filePath(QStringLiteral(".%1.%2.part").arg(info.fileName()).arg(QCoreApplication::applicationPid()));
}

QString renameOver(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

// --- Reading ----------------------------------------------------------------------------

struct Refusal {
    QString message;
};

// The value of one cell as the live column takes it; throws a Refusal naming the place.
QVariant convertCell(const QVariant& v, const FieldInfo& live, const QString& table, int row, const ValueDoor& door)
{
    QString why;
    const std::optional<QVariant> converted = ValueForColumn(v, live, &why, door);
    if (!converted)
        throw Refusal{QStringLiteral("单据文件中表'%1'第%2行的列'%3'%4，不能读入").arg(table).arg(row).arg(live.name, why)};
    return *converted;
}

struct TableRead {
    QStringList columns;
    QList<QVariantMap> rows;
};

// Reads a table of the file, each column checked against the live one of the same name.
TableRead readTable(Database& file, Database& live, const QString& table, int maxRows)
{
    QHash<QString, FieldInfo> liveColumns;
    for (const FieldInfo& f : live.columns(table))
        liveColumns.insert(f.name, f);
    TableRead out;
    QList<FieldInfo> targets;
    for (const FieldInfo& f : file.columns(table)) {
        const auto it = liveColumns.constFind(f.name);
        if (it == liveColumns.constEnd())
            // The system's report of the column, and where it was found.
            throw Refusal{engineMessage(Err::ItemNotFound, dao::ItemNotFoundText(f.name, table, file.name()))};
        out.columns << f.name;
        targets << *it;
    }
    QStringList quoted;
    for (const QString& c : out.columns)
        quoted << dao::quoteIdentifier(c);
    // A code or name the data file already holds passes, as it would from a window.
    ValueDoor door;
    door.storedAlready = StoredTextLookup(live, table);
    int row = 0;
    std::optional<Refusal> refused; // kept until the statement has finished
    file.forEachRow(QStringLiteral("SELECT %1 FROM %2").arg(quoted.join(QStringLiteral(", ")), dao::quoteIdentifier(table)),
                    {}, [&](const QVariantList& values) {
                        ++row;
                        if (row > maxRows)
                            return false;
                        QVariantMap m;
                        try {
                            for (int i = 0; i < values.size() && i < targets.size(); ++i)
                                m.insert(targets[i].name, convertCell(values[i], targets[i], table, row, door));
                        } catch (const Refusal& r) {
                            refused = r;
                            return false;
                        }
                        out.rows << m;
                        return true;
                    });
    if (refused)
        throw *refused;
    if (row > maxRows)
        out.rows << QVariantMap(); // one past the limit: the caller refuses by the count
    return out;
}

void requireColumns(const TableRead& t, const QString& table, const QStringList& names)
{
    for (const QString& n : names)
        if (!t.columns.contains(n))
            throw Refusal{QStringLiteral("单据文件中表'%1'没有列'%2'，不能读入").arg(table, n)};
}

bool looksLikeJet(const QString& path)
{
    // Through the program's own descriptor when the file chosen is one it has open (the data
    // file itself): a second one, closed, would drop the program's locks on it.
    const QByteArray head = dao::ReadFileStart(path, 32).bytes;
    return head.contains("Standard Jet DB") || head.contains("Standard ACE DB");
}

ExchangeReadResult ExchangeReadFailure(const QString& message)
{
    ExchangeReadResult r;
    r.message = message;
    return r;
}

} // namespace

bool IsExchangeKind(DocumentKind kind)
{
    return kind == DocumentKind::StockIn || kind == DocumentKind::Sale;
}

QString ExchangeFilePath(const QString& folder, const QString& number)
{
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('/');
    return path + number + QStringLiteral(".dj");
}

QString ExchangeOverwriteText(const QString& path)
{
    return path + QStringLiteral("已存在！覆盖吗？");
}

QString ExchangeNoDocumentText()
{
    return QStringLiteral("没有可导入的单据资料！");
}

QString ExchangeNumberExistsText(const QString& number)
{
    return QStringLiteral("要导入的单据'") + number + QStringLiteral("'在数据库中已存在！");
}

ExchangeWriteResult WriteExchangeFile(dao::Database& db, DocumentKind kind, const QString& number, const QString& path)
{
    if (!IsExchangeKind(kind))
        return {false, 0, QStringLiteral("只有入库单和销售单可以导出为可读入的单据")};
    const DocumentKindInfo& info = KindInfo(kind);
    std::optional<Document> doc;
    QList<FieldInfo> headerColumns, lineColumns;
    try {
        dao::ReadTransaction read(db);
        doc = ReadStoredDocument(db, kind, number);
        headerColumns = db.columns(info.headerTable);
        // The key of a line's batch row names a row of this file only; a file read in elsewhere
        // (or by an earlier program, which knows no such column) goes without it.
        for (const FieldInfo& f : db.columns(info.lineTable))
            if (f.name.compare(LineBatchKeyColumn, Qt::CaseInsensitive) != 0)
                lineColumns << f;
    } catch (const EngineError& e) {
        return {false, e.number(), engineMessage(e.number(), e.text())};
    }
    if (!doc)
        return {false, Err::NoCurrentRecord, engineMessage(Err::NoCurrentRecord, QString())};

    const QString staging = stagingPathFor(path);
    QFile::remove(staging); // left by a run of this process that was cut off
    try {
        // 1 KiB pages, as the earlier program writes and reads them: a shop not yet updated
        // still reads the file.
        auto out = Database::create(staging, MainPassword(), Database::OlderPageSize);
        dao::Transaction tx(*out);
        createTable(*out, info.headerTable, headerColumns);
        createTable(*out, info.lineTable, lineColumns);
        out->execute(insertStatement(info.headerTable, headerColumns), valuesInOrder(doc->header, headerColumns));
        const QString lineSql = insertStatement(info.lineTable, lineColumns);
        for (const DocumentLine& line : doc->lines)
            out->execute(lineSql, valuesInOrder(line.cells, lineColumns));
        tx.commit();
        out->close();
    } catch (const EngineError& e) {
        QFile::remove(staging);
        return {false, e.number(), engineMessage(e.number(), e.text())};
    }
    const QString error = renameOver(staging, path);
    if (!error.isEmpty()) {
        QFile::remove(staging);
        return {false, 0, QStringLiteral("不能写入'") + path + QStringLiteral("'（") + error + QStringLiteral("）")};
    }
    return {true, 0, QString()};
}

ExchangeReadResult ReadExchangeFile(dao::Database& db, DocumentKind kind, const QString& path)
{
    if (!IsExchangeKind(kind))
        return ExchangeReadFailure(QStringLiteral("只有入库单和销售单可以读入"));
    const DocumentKindInfo& info = KindInfo(kind);
    const QFileInfo fi(path);
    if (!fi.isFile())
        return ExchangeReadFailure(QStringLiteral("找不到单据文件'") + path + QStringLiteral("'"));
    if (looksLikeJet(path))
        return ExchangeReadFailure(QStringLiteral("'") + path
                                   + QStringLiteral("'是旧格式（Jet 数据库）的单据文件，本系统不能读入，请在导出方用本系统重新导出"));

    std::unique_ptr<Database> file;
    try {
        file = OpenUntrustedWithDataKey(path, true);
        // Opening reads nothing; the first look at the file's tables shows whether it is one.
        file->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
        // Another shop's file is checked whole before any of its rows is read.
        const QStringList damage = file->quickCheck();
        if (!damage.isEmpty())
            return ExchangeReadFailure(DamagedFileText(path, QStringLiteral("单据文件"), damage) + QStringLiteral("，不能读入"));
    } catch (const EngineError& e) {
        return ExchangeReadFailure(UnreadableFileText(path, e, QStringLiteral("单据文件")) + QStringLiteral("，不能读入"));
    }

    ExchangeReadResult result;
    try {
        // Exactly the two tables of the kind, and nothing else that could act on a read.
        bool hasHeader = false, hasLines = false;
        QString extra;
        file->forEachRow(QStringLiteral("SELECT type, name FROM sqlite_master"), {}, [&](const QVariantList& row) {
            const QString type = row.value(0).toString(), name = row.value(1).toString();
            if (type == QLatin1String("table") && name == info.headerTable)
                hasHeader = true;
            else if (type == QLatin1String("table") && name == info.lineTable)
                hasLines = true;
            else if (extra.isNull())
                extra = name;
            return true;
        });
        // A file of another kind (or none) lacks the tables: the system's report of a missing table.
        if (!hasHeader || !hasLines)
            throw Refusal{engineMessage(Err::TableNotFound, QString())};
        if (!extra.isNull())
            throw Refusal{QStringLiteral("单据文件中有不属于单据的对象'%1'，不能读入").arg(extra)};

        const TableRead header = readTable(*file, db, info.headerTable, 2);
        requireColumns(header, info.headerTable,
                       {QStringLiteral("单号"), QStringLiteral("日期"), QStringLiteral("库房"), info.partnerColumn});
        if (header.rows.isEmpty())
            throw Refusal{ExchangeNoDocumentText()};
        if (header.rows.size() > 1)
            throw Refusal{QStringLiteral("单据文件中有多张单据，不能读入")};
        const QVariantMap& h = header.rows.first();
        const QString number = h.value(QStringLiteral("单号")).toString();
        if (number.trimmed().isEmpty())
            throw Refusal{QStringLiteral("单据文件中的单号为空，不能读入")};
        if (h.value(info.partnerColumn).toString().trimmed().isEmpty())
            throw Refusal{QStringLiteral("单据文件中的%1为空，不能读入").arg(info.partnerColumn)};

        const TableRead lines = readTable(*file, db, info.lineTable, MaxExchangeLines);
        requireColumns(lines, info.lineTable, {QStringLiteral("单号"), QStringLiteral("编号"), QStringLiteral("数量")});
        if (lines.rows.size() > MaxExchangeLines)
            throw Refusal{QStringLiteral("单据文件中的药品超过%1行，不能读入").arg(MaxExchangeLines)};
        QSet<qint64> dindexes;
        int n = 0;
        for (const QVariantMap& row : lines.rows) {
            ++n;
            if (row.value(QStringLiteral("单号")).toString() != number)
                throw Refusal{QStringLiteral("单据文件中第%1行药品不属于单据'%2'，不能读入").arg(n).arg(number)};
            if (row.value(QStringLiteral("编号")).toString().trimmed().isEmpty())
                throw Refusal{QStringLiteral("单据文件中第%1行药品的编号为空，不能读入").arg(n)};
            const QVariant dindex = row.value(QStringLiteral("Dindex"));
            if (!dindex.isNull()) {
                if (dindexes.contains(dindex.toLongLong()))
                    throw Refusal{QStringLiteral("单据文件中第%1行药品的序号与前面的重复，不能读入").arg(n)};
                dindexes.insert(dindex.toLongLong());
            }
            DocumentLine line;
            line.cells = row;
            line.dindex = dindex.isNull() ? n : dindex.toInt();
            result.document.lines << line;
        }

        if (!db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE \"单号\" = ?").arg(dao::quoteIdentifier(info.headerTable)),
                       {number})
                 .isNull())
            throw Refusal{ExchangeNumberExistsText(number)};

        result.document.kind = kind;
        result.document.header = h;
        // The store's door, so that a refusal comes before any question about the file.
        if (const std::optional<QString> why = DocumentRefusal(db, result.document, DocumentOrigin::ExchangeFile))
            throw Refusal{*why};
        result.headerColumns = header.columns;
        result.lineColumns = lines.columns;
        result.ok = true;
        return result;
    } catch (const Refusal& r) {
        return ExchangeReadFailure(r.message);
    } catch (const EngineError& e) {
        return ExchangeReadFailure(QStringLiteral("单据文件'") + path + QStringLiteral("'已损坏，不能读入（") + e.text()
                                   + QStringLiteral("）"));
    }
}

} // namespace qz::data
