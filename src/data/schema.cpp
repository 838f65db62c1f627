#include "data/schema.h"

#include "data/counters.h"
#include "data/documentkinds.h"

#include "data/passwords.h"
#include "data/readinmarks.h"
#include "data/stockkey.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/sqltext.h"
#include "platform/dao/transaction.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QVariantList>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace qz::data {

namespace {

// Declared types: the dao layer reads field types and sizes back from these texts.
constexpr const char* Number = "DOUBLE";
constexpr const char* Single = "FLOAT";
constexpr const char* Whole = "INTEGER";
constexpr const char* Counter = "INTEGER NOT NULL DEFAULT 0";
constexpr const char* Date = "DATETIME";
constexpr const char* YesNo = "BOOLEAN NOT NULL DEFAULT 0";

// The declared type of a text column. It is a type of its own so that a text column is
// declared only with the role of its texts beside it (Column's second constructor).
struct TextType {
    QString declared;
};
const TextType Text{QStringLiteral("TEXT(50) COLLATE NOCASE")};
const TextType Text1{QStringLiteral("TEXT(1) COLLATE NOCASE")};
const TextType Text2{QStringLiteral("TEXT(2) COLLATE NOCASE")};
const TextType Text20{QStringLiteral("TEXT(20) COLLATE NOCASE")};
const TextType Text35{QStringLiteral("TEXT(35) COLLATE NOCASE")};
const TextType Text255{QStringLiteral("TEXT(255) COLLATE NOCASE")};
const TextType DrugCode{QStringLiteral("TEXT(7) COLLATE NOCASE")};
const TextType Memo{QStringLiteral("LONGTEXT COLLATE NOCASE")};

// Where a column's texts are looked up: the column of the rows they name.
struct Home {
    QString table;
    QString column;
};
const QList<Home> Drugs{{QStringLiteral("药品名录"), QStringLiteral("编号")}};
const QList<Home> DrugNames{{QStringLiteral("药品名录"), QStringLiteral("名称")}};
const QList<Home> Batches{{QStringLiteral("FCKC"), QStringLiteral("批号")}};
const QList<Home> Rooms{{QStringLiteral("库房资料"), QStringLiteral("编号")}};
const QList<Home> People{{QStringLiteral("Users"), QStringLiteral("姓名")}};
const QList<Home> Suppliers{{QStringLiteral("供货单位"), QStringLiteral("名称")}};
const QList<Home> Customers{{QStringLiteral("分销客户"), QStringLiteral("名称")}};

using enum TextRole;

struct Column {
    // A column of numbers, dates or yes/no values.
    Column(QString name, const char* type, QString since = {})
        : name(std::move(name))
        , type(QString::fromLatin1(type))
        , since(std::move(since))
    {
        // A text type given as plain text would leave the column without a role.
        if (this->type.startsWith(QLatin1String("TEXT")) || this->type.startsWith(QLatin1String("LONGTEXT")))
            throw std::logic_error("a text column is declared with its TextType and role");
    }
    // A text column: its type, what its texts hold and where they are looked up.
    Column(QString name, const TextType& type, TextRole role, QList<Home> homes = {}, QString since = {})
        : name(std::move(name))
        , type(type.declared)
        , role(role)
        , homes(std::move(homes))
        , since(std::move(since))
    {
    }

    QString name;
    QString type;
    TextRole role = Free;
    QList<Home> homes;
    QString since; // the version that added the column; empty = every version
    // Added to a file that lacks it when the file opens (AddMissingColumns), without a version
    // step: a file of any version works without it, only less well.
    bool addedOnOpen = false;
};

struct Index {
    QString name;    // the name table recordsets seek by; empty for indexes only queries use
    QStringList columns;
    bool unique;
    // A fixed engine name, for an index added after files were written without it: opening
    // such a file creates it (AddMissingIndexes).
    QString sqlName = {};
};

struct Table {
    QString name;
    QList<Column> columns;
    QList<Index> indexes;
    // Files of versions from before the table lack it; the program works without it (the login
    // says the file is old), so an opening does not ask for it.
    bool olderFilesLack = false;
};

double versionNumber(const QString& v) { return v.toDouble(); }

bool columnInVersion(const Column& c, const QString& version)
{
    return c.since.isEmpty() || versionNumber(version) >= versionNumber(c.since);
}

const QStringList& rightColumns()
{
    static const QStringList r = {
        QStringLiteral("基本资料"), QStringLiteral("药品名录"), QStringLiteral("计划单"),
        QStringLiteral("入库单"), QStringLiteral("请领单"), QStringLiteral("报损单"),
        QStringLiteral("调拨单"), QStringLiteral("盘点单"), QStringLiteral("销售单"),
        QStringLiteral("资料查看"), QStringLiteral("月结数据"), QStringLiteral("打印操作")};
    return r;
}

// A drug code in a line or batch row: renaming a drug follows; deleting one still named fails.
TextType drugReference()
{
    return {DrugCode.declared + QStringLiteral(" REFERENCES \"药品名录\"(\"编号\") ON UPDATE CASCADE")};
}

QList<Table> buildTables()
{
    QList<Table> t;
    const auto idx = [](const QString& name, QStringList cols, bool unique) {
        return Index{name, std::move(cols), unique};
    };

    t.append({QStringLiteral("System"),
              {{QStringLiteral("Ver"), Text20, Free}, {QStringLiteral("Month"), Text20, Free},
               {QStringLiteral("Date"), Date}},
              {}});

    Table autoNum{QStringLiteral("AutoNum"), {{QStringLiteral("Date"), Date}}, {}};
    for (const auto& c : {"采购计划", "入库资料", "药品请领", "库存损耗", "库存调拨", "库存退货", "库存盘点",
                          "药品销售", "库存变动"})
        autoNum.columns.append({QString::fromUtf8(c), Counter});
    t.append(autoNum);

    Table users{QStringLiteral("Users"),
                {{QStringLiteral("编号"), Text20, Code}, {QStringLiteral("姓名"), Text, Name},
                 {QStringLiteral("职务"), Text, Free}, {QStringLiteral("备注"), Text255, Free},
                 {QStringLiteral("PWD"), Text20, Free}, {QStringLiteral("是操作员"), YesNo}},
                {idx(QStringLiteral("编号"), {QStringLiteral("编号")}, true),
                 idx(QStringLiteral("姓名"), {QStringLiteral("姓名")}, true)}};
    for (const auto& r : rightColumns())
        users.columns.append({r, YesNo});
    t.append(users);

    t.append({QStringLiteral("NetUser"),
              {{QStringLiteral("UserName"), Text, Name}, {QStringLiteral("Time"), Date},
               {QStringLiteral("Computer"), Text, Free}},
              {idx({}, {QStringLiteral("UserName"), QStringLiteral("Computer")}, false)}});

    // Our own layout for the list printer's saved page settings, one row per list title.
    t.append({QStringLiteral("PrintSetup"),
              {{QStringLiteral("报表"), Text255, Free}, {QStringLiteral("纸张"), Whole},
               {QStringLiteral("方向"), Whole}, {QStringLiteral("上边距"), Number},
               {QStringLiteral("下边距"), Number}, {QStringLiteral("左边距"), Number},
               {QStringLiteral("右边距"), Number}, {QStringLiteral("字体"), Text, Free},
               {QStringLiteral("字号"), Number}, {QStringLiteral("设置"), Memo, Free}},
              {idx(QStringLiteral("报表"), {QStringLiteral("报表")}, false)}});

    t.append({QStringLiteral("Chain_Store"),
              {{QStringLiteral("连锁店名"), Text, Name}, {QStringLiteral("上级店名"), Text, Name},
               {QStringLiteral("级别"), Whole}, {QStringLiteral("创建日期"), Date}},
              {},
              true});

    t.append({QStringLiteral("药品名录"),
              {{QStringLiteral("编号"), DrugCode, Code},
               {QStringLiteral("名称"), Text, Name},
               {QStringLiteral("商品名"), Text, Name, {}, QStringLiteral("4.7")},
               {QStringLiteral("拼音码"), Text, Initials},
               {QStringLiteral("剂型"), Text35, Free, {}, QStringLiteral("4.3")},
               {QStringLiteral("规格"), Text, Free},
               {QStringLiteral("包装规格"), Text, Free},
               {QStringLiteral("批准文号"), Text, Free},
               {QStringLiteral("生产企业"), Text, Free},
               {QStringLiteral("产地"), Text, Free},
               {QStringLiteral("整量单位"), Text20, Free},
               {QStringLiteral("散量单位"), Text20, Free},
               {QStringLiteral("整散比"), "DOUBLE DEFAULT 1"},
               {QStringLiteral("中包装"), Number},
               {QStringLiteral("进价"), Number},
               {QStringLiteral("售价"), Number},
               {QStringLiteral("售价2"), Number},
               {QStringLiteral("零售价"), Number},
               {QStringLiteral("上限"), Number},
               {QStringLiteral("下限"), Number},
               {QStringLiteral("无批号"), YesNo}},
              {idx(QStringLiteral("编号"), {QStringLiteral("编号")}, true),
               idx(QStringLiteral("名称"), {QStringLiteral("名称")}, false),
               idx(QStringLiteral("拼音码"), {QStringLiteral("拼音码")}, false),
               // The stock table's 规格 and 单位 columns are sized from this narrow index instead
               // of every wide catalogue row.
               {{}, {QStringLiteral("规格"), QStringLiteral("散量单位")}, false, QStringLiteral("ixWidths_药品名录")}}});

    const Column note{QStringLiteral("备注"), Text255, Free};
    const Column className{QStringLiteral("名称"), Text, Name};
    const Column topClass{QStringLiteral("Dept_No"), Text1, Code, {{QStringLiteral("Prod_Dept"), QStringLiteral("编号")}}};
    t.append({QStringLiteral("Prod_Dept"),
              {{QStringLiteral("编号"), Text1, Code}, className, note},
              {idx(QStringLiteral("编号"), {QStringLiteral("编号")}, true)}});
    t.append({QStringLiteral("Prod_Type"),
              {topClass, {QStringLiteral("编号"), Text1, Code}, className, note},
              {idx(QStringLiteral("编号"), {QStringLiteral("Dept_No"), QStringLiteral("编号")}, true)}});
    t.append({QStringLiteral("Prod_Seek"),
              {topClass,
               {QStringLiteral("Prod_Type"), Text1, Code, {{QStringLiteral("Prod_Type"), QStringLiteral("编号")}}},
               {QStringLiteral("编号"), Text2, Code},
               className,
               note},
              {idx(QStringLiteral("编号"),
                   {QStringLiteral("Dept_No"), QStringLiteral("Prod_Type"), QStringLiteral("编号")}, true)}});

    t.append({QStringLiteral("库房资料"),
              {{QStringLiteral("编号"), Text20, Code}, {QStringLiteral("名称"), Text, Name},
               {QStringLiteral("位置"), Text, Free}, note},
              {idx(QStringLiteral("编号"), {QStringLiteral("编号")}, true),
               idx(QStringLiteral("名称"), {QStringLiteral("名称")}, true)}});

    t.append({QStringLiteral("计量单位"),
              {{QStringLiteral("名称"), Text20, Name}, note},
              {idx(QStringLiteral("名称"), {QStringLiteral("名称")}, true)}});

    const QList<Column> partner = {
        {QStringLiteral("编号"), Text20, Code},    {QStringLiteral("名称"), Text, Name},
        {QStringLiteral("电话"), Text, Free},      {QStringLiteral("联系人"), Text, Name},
        {QStringLiteral("地址"), Text255, Free},   {QStringLiteral("发生金额"), "DOUBLE DEFAULT 0"},
        note};
    const QList<Index> partnerIndexes = {idx(QStringLiteral("编号"), {QStringLiteral("编号")}, true),
                                         idx(QStringLiteral("名称"), {QStringLiteral("名称")}, true)};
    t.append({QStringLiteral("供货单位"), partner, partnerIndexes});
    Table customers{QStringLiteral("分销客户"), partner, partnerIndexes};
    customers.columns.append({QStringLiteral("折扣系数"), Single, QStringLiteral("4.6")});
    t.append(customers);

    t.append({QStringLiteral("FCKC"),
              {{QStringLiteral("Index"), Text255, Free},
               {QStringLiteral("库房"), Text20, Code, Rooms},
               {QStringLiteral("编号"), drugReference(), Code, Drugs},
               {QStringLiteral("名称"), Text, Name, DrugNames},
               {QStringLiteral("规格"), Text, Free},
               {QStringLiteral("产地"), Text, Free},
               {QStringLiteral("批准文号"), Text, Free},
               {QStringLiteral("生产企业"), Text, Free},
               {QStringLiteral("剂型"), Text35, Free},
               {QStringLiteral("包装规格"), Text, Free},
               {QStringLiteral("单位"), Text20, Free},
               {QStringLiteral("数量"), "DOUBLE DEFAULT 0"},
               {QStringLiteral("进价"), Number},
               {QStringLiteral("售价"), Number},
               {QStringLiteral("售价2"), Number},
               {QStringLiteral("零售价"), Number},
               {QStringLiteral("批号"), Text, Code},
               {QStringLiteral("效期"), Date},
               {QStringLiteral("进货日期"), Date},
               {QStringLiteral("条码"), Text, Free},
               note},
              {idx(QStringLiteral("Index"), {QStringLiteral("Index")}, true),
               idx(QStringLiteral("编号"), {QStringLiteral("Index")}, true),
               idx({}, {QStringLiteral("库房")}, false),
               idx({}, {QStringLiteral("编号")}, false),
               idx({}, {QStringLiteral("效期")}, false),
               idx({}, {QStringLiteral("进货日期")}, false),
               // The stock of a drug in a room (GetStockQty) is read from this index alone.
               {{}, {QStringLiteral("编号"), QStringLiteral("库房"), QStringLiteral("数量")}, false,
                QStringLiteral("ixStockQty_FCKC")},
               // The stock window lists the batches by day of receipt, then quantity.
               {{}, {QStringLiteral("进货日期"), QStringLiteral("数量")}, false, QStringLiteral("ixStockByDay_FCKC")},
               // 定位 by a name fragment reads this narrow index instead of every batch row.
               {{}, {QStringLiteral("名称"), QStringLiteral("Index")}, false, QStringLiteral("ixStockName_FCKC")},
               // The stock values by class and the stock table's totals are summed from this
               // index alone, without reading the wide batch rows.
               {{},
                {QStringLiteral("进货日期"), QStringLiteral("库房"), QStringLiteral("编号"), QStringLiteral("数量"),
                 QStringLiteral("进价"), QStringLiteral("售价")},
                false,
                QStringLiteral("ixStockValue_FCKC")},
               // One room's stock table seeks its room here: its totals, figures and names come
               // from the room's entries alone, and its pages in their printed order (day of
               // receipt, code, quantity), so page 1 reads page 1's batch rows and no other.
               {{},
                {QStringLiteral("库房"), QStringLiteral("进货日期"), QStringLiteral("编号"), QStringLiteral("数量"),
                 QStringLiteral("进价"), QStringLiteral("售价"), QStringLiteral("名称")},
                false,
                QString::fromLatin1(StockRoomIndex)}}});

    // Documents. The people a header names are operators; its rooms and partners are looked up
    // where they are kept.
    const auto person = [](const char* column) { return Column{QString::fromUtf8(column), Text, Name, People}; };
    const auto room = [](const char* column) { return Column{QString::fromUtf8(column), Text, Code, Rooms}; };
    for (const auto& kind : DocumentKinds()) {
        const QString header = kind.headerTable;
        const QString lines = kind.lineTable;
        const bool stockTaking = header == QStringLiteral("库存盘点");
        const bool sale = header == QStringLiteral("药品销售");

        Table h{header, {{QStringLiteral("单号"), Text20, Code}, {QStringLiteral("日期"), Date}}, {}};
        if (stockTaking) {
            h.columns.append(room("盘点库房"));
            h.columns.append(person("负责人"));
            h.columns.append({QStringLiteral("盘点行数"), Whole});
            for (const auto& c : {"盘点前货值", "盘点后货值", "损益合计"})
                h.columns.append({QString::fromUtf8(c), Number});
        } else {
            h.columns.append({QStringLiteral("行数"), Whole});
            for (const auto& c : {"进价合计", "售价合计", "差价合计"})
                h.columns.append({QString::fromUtf8(c), Number});
        }
        if (!sale) {
            h.columns.append(person("药品会计"));
            h.columns.append(person("仓管员"));
        }
        if (header == QStringLiteral("采购计划"))
            h.columns << person("采购员");
        else if (header == QStringLiteral("入库资料"))
            h.columns << Column{QStringLiteral("供货商"), Text, Name, Suppliers} << room("库房") << person("采购员")
                      << Column{QStringLiteral("发票号"), Text, Free};
        else if (header == QStringLiteral("药品请领"))
            h.columns << room("库房") << person("请领人");
        else if (header == QStringLiteral("库存损耗"))
            h.columns << room("库房") << person("审核");
        else if (header == QStringLiteral("库存调拨"))
            h.columns << room("源库房") << room("目标库房") << person("接收人");
        else if (header == QStringLiteral("库存退货"))
            h.columns << room("库房") << Column{QStringLiteral("退货单位"), Text, Name, Suppliers + Customers}
                      << Column{QStringLiteral("单据类型"), Text, Free} << person("监督人");
        else if (sale)
            h.columns << Column{QStringLiteral("客户"), Text, Name, Customers} << room("库房") << person("制单人")
                      << person("发货人") << person("签收人");
        h.columns.append(note);
        h.indexes = {idx(QStringLiteral("单号"), {QStringLiteral("单号")}, true),
                     idx({}, {QStringLiteral("日期")}, false)};
        t.append(h);

        Table l{lines,
                {{QStringLiteral("单号"),
                  TextType{Text20.declared + QStringLiteral(" REFERENCES ") + dao::quoteIdentifier(header)
                           + QStringLiteral("(\"单号\") ON DELETE CASCADE")},
                  Code},
                 {QStringLiteral("Dindex"), Whole},
                 {QStringLiteral("编号"), drugReference(), Code, Drugs},
                 {QStringLiteral("名称"), Text, Name, DrugNames},
                 {QStringLiteral("规格"), Text, Free},
                 {QStringLiteral("单位"), Text20, Free},
                 {QStringLiteral("进价"), Number}},
                {idx({}, {QStringLiteral("单号"), QStringLiteral("Dindex")}, false),
                 idx({}, {QStringLiteral("编号")}, false)}};
        // The class summaries add up a document's lines from this index alone, without
        // reading the wide line rows.
        if (!stockTaking)
            l.indexes.append({{},
                              {QStringLiteral("单号"), QStringLiteral("编号"), QStringLiteral("进价合计"),
                               QStringLiteral("售价合计")},
                              false,
                              QStringLiteral("ixTotals_") + lines});
        const Column batch{QStringLiteral("批号"), Text, Code, Batches};
        if (stockTaking) {
            l.columns.append(batch);
            for (const auto& c : {"盘点前库存数", "盘点后库存数", "盘点库存损益", "盘点损益金额"})
                l.columns.append({QString::fromUtf8(c), Number});
        } else {
            if (!sale)
                l.columns.append({QStringLiteral("售价"), Number});
            l.columns.append({kind.quantityColumn, Number});
            for (const auto& c : {"进价合计", "售价合计", "进销差价"})
                l.columns.append({QString::fromUtf8(c), Number});
            if (kind.linesCarryBatch)
                l.columns.append(batch);
            if (header == QStringLiteral("入库资料")) {
                l.columns.append({QStringLiteral("售价2"), Number});
                l.columns.append({QStringLiteral("零售价"), Number});
            }
            if (sale) {
                l.columns.append({QStringLiteral("单价"), Number});
                l.columns.append({QStringLiteral("金额"), Number});
                l.columns.append({QStringLiteral("零售价"), Number});
            }
            if (header == QStringLiteral("入库资料") || sale) {
                l.columns.append({QStringLiteral("效期"), Date});
                for (const auto& c : {"产地", "批准文号", "生产企业"})
                    l.columns.append({QString::fromUtf8(c), Text, Free});
                l.columns.append({QStringLiteral("剂型"), Text35, Free});
                l.columns.append({QStringLiteral("包装规格"), Text, Free});
            }
        }
        if (kind.linesCarryBatch) {
            Column batchKey{LineBatchKeyColumn, Text255, Free};
            batchKey.addedOnOpen = true;
            l.columns.append(batchKey);
        }
        t.append(l);
    }
    return t;
}

const QList<Table>& tables()
{
    static const QList<Table> t = buildTables();
    return t;
}

// The role of every text column by its name. A name declared with two roles would give one of
// its columns the other's rules: that is a fault of the declarations, refused here.
const QHash<QString, TextRole>& declaredRoles()
{
    static const QHash<QString, TextRole> roles = [] {
        QHash<QString, TextRole> r;
        for (const Table& t : tables())
            for (const Column& c : t.columns) {
                const auto it = r.constFind(c.name);
                if (it != r.constEnd() && *it != c.role)
                    throw std::logic_error("two roles declared for one column name: " + c.name.toStdString());
                r.insert(c.name, c.role);
            }
        return r;
    }();
    return roles;
}

// The program's own tables beside the documents that a file gets with its first use, not with
// its version: the numbers issued and the documents the read-in stored. Every file keeps what
// it has of them through a compaction, repair or restore.
struct SideTable {
    QString name;
    QString statement;
    QStringList columns;
};

const QList<SideTable>& sideTables()
{
    static const QList<SideTable> t = {
        {IssuedNumbersTable, IssuedNumbersStatement(), {QStringLiteral("单号")}},
        {ReadInDocumentsTable, ReadInDocumentsStatement(), {QStringLiteral("单据表"), QStringLiteral("单号")}},
    };
    return t;
}

} // namespace

QString NamedIndex(const QString& table, const QString& indexName)
{
    return table + QLatin1Char('.') + indexName;
}

TextRole TextRoleOf(const QString& column)
{
    return declaredRoles().value(column, TextRole::Free);
}

QList<QPair<QString, QString>> HomesOf(const QString& table, const QString& column)
{
    QList<QPair<QString, QString>> out;
    for (const Table& t : tables())
        if (t.name == table)
            for (const Column& c : t.columns)
                if (c.name == column)
                    for (const Home& home : c.homes)
                        out.append({home.table, home.column});
    return out;
}

namespace {

QString createIndexStatement(const QString& table, const Index& i, const QString& name, bool ifNotExists)
{
    QStringList ic;
    for (const auto& c : i.columns)
        ic << dao::quoteIdentifier(c);
    return QStringLiteral("CREATE %1INDEX %2%3 ON %4 (%5)")
        .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString(),
             dao::quoteIdentifier(name), dao::quoteIdentifier(table), ic.join(QStringLiteral(", ")));
}

} // namespace

namespace {

struct Statements {
    QStringList tables;
    QStringList indexes;
    QList<OwnIndex> indexDefinitions; // parallel to indexes
    QStringList interleaved;          // each table followed by its indexes
};

// The statements of `version`, with the columns of later versions that keep() asks for. Indexes
// hold no version: every version has them all, numbered the same way.
Statements statementsFor(const QString& version, const std::function<bool(const Table&, const Column&)>& keep = {})
{
    Statements out;
    int speed = 0;
    for (const Table& t : tables()) {
        QStringList cols;
        for (const Column& c : t.columns)
            if (columnInVersion(c, version) || (keep && keep(t, c)))
                cols << dao::quoteIdentifier(c.name) + QLatin1Char(' ') + c.type;
        const QString table =
            QStringLiteral("CREATE TABLE %1 (%2)").arg(dao::quoteIdentifier(t.name), cols.join(QStringLiteral(", ")));
        out.tables << table;
        out.interleaved << table;
        for (const Index& i : t.indexes) {
            const QString name = !i.sqlName.isEmpty() ? i.sqlName
                               : i.name.isEmpty()     ? QStringLiteral("ix%1_%2").arg(++speed).arg(t.name)
                                                      : NamedIndex(t.name, i.name);
            out.indexes << createIndexStatement(t.name, i, name, false);
            out.indexDefinitions.append({name, t.name, i.columns, i.unique});
            out.interleaved << out.indexes.last();
        }
    }
    return out;
}

} // namespace

QStringList SchemaStatements(const QString& version)
{
    return statementsFor(version).interleaved;
}

void AddMissingColumns(dao::Database& db)
{
    for (const Table& t : tables()) {
        try {
            QStringList missing;
            for (const Column& c : t.columns) {
                if (!c.addedOnOpen)
                    continue;
                bool present = false;
                for (const dao::FieldInfo& f : db.columns(t.name))
                    present = present || f.name.compare(c.name, Qt::CaseInsensitive) == 0;
                if (!present)
                    missing << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                   .arg(dao::quoteIdentifier(t.name), dao::quoteIdentifier(c.name), c.type);
            }
            if (missing.isEmpty())
                continue;
            dao::Transaction tx(db);
            for (const QString& statement : missing)
                db.execute(statement);
            tx.commit();
        } catch (const dao::EngineError&) {
            // The file works without the column (its lines are then found as older lines are),
            // and the next opening tries again.
        }
    }
}

void AddMissingIndexes(dao::Database& db)
{
    for (const Table& t : tables()) {
        for (const Index& i : t.indexes) {
            if (i.sqlName.isEmpty())
                continue;
            try {
                db.execute(createIndexStatement(t.name, i, i.sqlName, true));
            } catch (const dao::EngineError& e) {
                // Speed only: the file works the same without the index (another seat's long
                // write, a read-only folder), and the next opening tries again. Another seat
                // that holds the write lock holds it for the next index too: the rest wait for
                // that opening as well, and the start does not wait once for each.
                if (e.number() == dao::ErrorNumber::Locked)
                    return;
            }
        }
    }
}

namespace {

// What the engine tells of a table's columns and references, and of an index, in one text each,
// so that two files' objects compare as texts.
struct TableShape {
    QList<QPair<QString, QString>> columns; // name, "type|not null|default|key|hidden"
    QStringList collations;                 // each column's, in the order of columns
    QStringList references;                 // "from|table|to|on update|on delete|match", sorted
};

QString shapeValue(const QVariant& v)
{
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

TableShape readTableShape(dao::Database& db, const QString& schema, const QString& table)
{
    TableShape shape;
    const QString t = dao::quoteIdentifier(table);
    db.forEachRow(QStringLiteral("PRAGMA %1.table_xinfo(%2)").arg(schema, t), {}, [&](const QVariantList& r) {
        shape.columns.append({r.value(1).toString(),
                              QStringList{r.value(2).toString().simplified().toUpper(), shapeValue(r.value(3)),
                                          shapeValue(r.value(4)), shapeValue(r.value(5)), shapeValue(r.value(6))}
                                  .join(QLatin1Char('|'))});
        return true;
    });
    // The engine keeps a column's collation apart from its type: a key column that lost
    // NOCASE compares codes by letter case, and the table lists show nothing of it.
    for (const auto& column : shape.columns)
        shape.collations << db.columnCollation(table, column.first);
    db.forEachRow(QStringLiteral("PRAGMA %1.foreign_key_list(%2)").arg(schema, t), {}, [&](const QVariantList& r) {
        shape.references << QStringList{r.value(3).toString().toLower(), r.value(2).toString().toLower(),
                                        r.value(4).toString().toLower(), shapeValue(r.value(5)), shapeValue(r.value(6)),
                                        shapeValue(r.value(7))}
                                .join(QLatin1Char('|'));
        return true;
    });
    shape.references.sort();
    return shape;
}

struct IndexShape {
    QString table;
    QString shape;            // "unique|origin|partial|key columns"
    bool plain = true;        // not unique, not partial, from CREATE INDEX, plain ascending columns
    QStringList keyColumns;   // empty names for expressions
};

// The indexes of a table by name.
QHash<QString, IndexShape> readIndexShapes(dao::Database& db, const QString& schema, const QString& table)
{
    QHash<QString, IndexShape> out;
    QList<QPair<QString, QString>> listed; // name, "unique|origin|partial"
    db.forEachRow(QStringLiteral("PRAGMA %1.index_list(%2)").arg(schema, dao::quoteIdentifier(table)), {},
                  [&](const QVariantList& r) {
                      listed.append({r.value(1).toString(), QStringList{shapeValue(r.value(2)), shapeValue(r.value(3)),
                                                                        shapeValue(r.value(4))}
                                                                .join(QLatin1Char('|'))});
                      return true;
                  });
    for (const auto& [name, head] : listed) {
        IndexShape s;
        s.table = table;
        s.plain = head == QLatin1String("0|c|0");
        QStringList keys;
        db.forEachRow(QStringLiteral("PRAGMA %1.index_xinfo(%2)").arg(schema, dao::quoteIdentifier(name)), {},
                      [&](const QVariantList& r) {
                          if (r.value(5).toInt() == 0)
                              return true; // the row's own key, not a key column
                          const bool column = r.value(1).toInt() >= 0;
                          const QString coll = r.value(4).toString().toUpper();
                          s.keyColumns << (column ? r.value(2).toString() : QString());
                          s.plain = s.plain && column && r.value(3).toInt() == 0
                                    && (coll == QLatin1String("BINARY") || coll == QLatin1String("NOCASE"));
                          keys << QStringList{shapeValue(r.value(2)).toLower(), shapeValue(r.value(3)), coll}.join(
                              QLatin1Char('/'));
                          return true;
                      });
        s.shape = head + QLatin1Char('|') + keys.join(QLatin1Char(','));
        out.insert(name, s);
    }
    return out;
}

struct OwnShapes {
    QHash<QString, TableShape> tables;  // by table name
    QHash<QString, IndexShape> indexes; // by index name, the constraints' own ones included
};

// The program's own tables and indexes as the engine makes them, read once a process from an
// empty database in memory that today's statements are run in: what every file is compared to.
const OwnShapes& ownShapes()
{
    static const OwnShapes shapes = [] {
        OwnShapes out;
        auto scratch = dao::Database::createInMemory();
        for (const QString& s : SchemaStatements())
            scratch->execute(s);
        QStringList names;
        for (const Table& t : tables())
            names << t.name;
        for (const SideTable& t : sideTables()) {
            scratch->execute(t.statement);
            names << t.name;
        }
        const QString schema = QStringLiteral("main");
        for (const QString& t : names) {
            out.tables.insert(t, readTableShape(*scratch, schema, t));
            out.indexes.insert(readIndexShapes(*scratch, schema, t));
        }
        return out;
    }();
    return shapes;
}

// How the engine keeps a statement's text: without IF NOT EXISTS.
QString storedText(QString statement)
{
    return statement.replace(QStringLiteral(" IF NOT EXISTS "), QStringLiteral(" "));
}

// The texts the program's own statements leave in a file's table of objects, in every version.
const QSet<QString>& ownTexts()
{
    static const QSet<QString> texts = [] {
        QSet<QString> out;
        for (const char* v : SchemaVersions)
            for (const QString& s : SchemaStatements(QString::fromLatin1(v)))
                out.insert(storedText(s));
        for (const SideTable& t : sideTables())
            out.insert(storedText(t.statement));
        return out;
    }();
    return texts;
}

// Words of a table's text that make a constraint the engine's lists do not show: a CHECK, a
// conflict clause, a table option (STRICT, WITHOUT ROWID), or a collation other than the
// program's. The program's own statements use none of them.
QStringList constraintWords(const QString& sql)
{
    QStringList found;
    const auto note = [&](const QString& what) {
        if (!found.contains(what))
            found << what;
    };
    QString previous;
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql.at(i);
        // Comments hide nothing from the engine, and a quote inside one opens no quoted text:
        // read as text, "/*'*/ CHECK(…) --'" would hide the CHECK between two quotes.
        if (sql.mid(i, 2) == QLatin1String("--")) {
            i = sql.indexOf(QLatin1Char('\n'), i);
            if (i < 0)
                break;
            continue;
        }
        if (sql.mid(i, 2) == QLatin1String("/*")) {
            i = sql.indexOf(QLatin1String("*/"), i + 2);
            if (i < 0)
                break;
            i += 2;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            const qsizetype end = sql.indexOf(close, i + 1);
            if (end < 0)
                break;
            // A collation may be named in quotes too: COLLATE "RTRIM".
            if (previous == QLatin1String("COLLATE")
                && sql.mid(i + 1, end - i - 1).compare(QLatin1String("NOCASE"), Qt::CaseInsensitive) != 0)
                note(QStringLiteral("排序规则"));
            i = end + 1;
            previous.clear();
            continue;
        }
        if (!c.isLetter()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < sql.size() && (sql.at(end).isLetterOrNumber() || sql.at(end) == QLatin1Char('_')))
            ++end;
        const QString word = sql.mid(i, end - i).toUpper();
        if (word == QLatin1String("CHECK"))
            note(QStringLiteral("检查约束"));
        else if (word == QLatin1String("CONFLICT"))
            note(QStringLiteral("冲突处理"));
        else if (word == QLatin1String("STRICT") || word == QLatin1String("WITHOUT"))
            note(QStringLiteral("表选项"));
        if (previous == QLatin1String("COLLATE") && word != QLatin1String("NOCASE"))
            note(QStringLiteral("排序规则"));
        previous = word;
        i = end;
    }
    return found;
}

int columnIndex(const QList<QPair<QString, QString>>& columns, const QString& name)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const Table* ownTable(const QString& name)
{
    for (const Table& t : tables())
        if (t.name == name)
            return &t;
    return nullptr;
}

// What differs between a table of the file and the program's table of the same name.
void compareTable(dao::Database& db, const QString& table, const QString& sql, const QString& version,
                  SchemaComparison& out)
{
    const TableShape& own = ownShapes().tables.value(table);
    const TableShape file = readTableShape(db, QStringLiteral("main"), table);
    QStringList differs, missing;
    for (int i = 0; i < file.columns.size(); ++i) {
        const QString& name = file.columns.at(i).first;
        const int at = columnIndex(own.columns, name);
        if (at < 0)
            out.unplaceable << QStringLiteral("表'%1'的列'%2'").arg(table, name);
        else if (own.columns.at(at).second != file.columns.at(i).second)
            differs << QStringLiteral("列'%1'的定义").arg(name);
        else if (own.collations.at(at) != file.collations.at(i))
            differs << QStringLiteral("列'%1'的排序规则").arg(name);
    }
    if (const Table* t = ownTable(table); t && !version.isEmpty())
        for (const Column& c : t->columns)
            if (columnInVersion(c, version) && !c.addedOnOpen && columnIndex(file.columns, c.name) < 0)
                missing << c.name;
    QStringList ownReferences;
    for (const QString& r : own.references)
        if (columnIndex(file.columns, r.section(QLatin1Char('|'), 0, 0)) >= 0)
            ownReferences << r;
    if (file.references != ownReferences)
        differs << QStringLiteral("引用");
    differs << constraintWords(sql);
    if (!missing.isEmpty())
        differs.prepend(QStringLiteral("缺少列") + missing.join(QStringLiteral("、")));
    if (!differs.isEmpty())
        out.differing << QStringLiteral("表'%1'（%2）").arg(table, differs.join(QStringLiteral("，")));
}

} // namespace

QStringList SchemaComparison::all() const
{
    return foreign + unplaceable + differing + missing;
}

SchemaComparison CompareWithOwnSchema(dao::Database& db)
{
    static const QRegularExpression numbered(QStringLiteral("^ix[0-9]+_(.+)$"));
    static const QRegularExpression statistics(QStringLiteral("^sqlite_stat[1-4]$"));
    QSet<QString> ownNames;
    for (const Table& t : tables())
        ownNames.insert(t.name);
    for (const SideTable& t : sideTables())
        ownNames.insert(t.name);

    struct Object {
        QString type, name, table, sql;
    };
    QList<Object> objects;
    db.forEachRow(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid"), {},
                  [&](const QVariantList& r) {
                      objects.append({r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                                      r.value(3).toString()});
                      return true;
                  });

    SchemaComparison out;
    bool versionRead = false;
    const auto version = [&]() -> const QString& {
        if (!versionRead) {
            versionRead = true;
            try {
                out.version = db.scalar(QStringLiteral("SELECT \"Ver\" FROM \"System\"")).toString();
            } catch (const dao::EngineError&) {
                // Without a version no column counts as missing; the opening reports the table.
            }
        }
        return out.version;
    };
    QSet<QString> foreignTables;
    QHash<QString, QHash<QString, IndexShape>> fileIndexes; // read once a table
    for (const Object& o : objects) {
        if (o.type == QLatin1String("table")) {
            if (statistics.match(o.name).hasMatch()) {
                out.statistics = true;
            } else if (o.name == QLatin1String("sqlite_sequence")) {
                // The engine's counters of AUTOINCREMENT keys: the program's tables have none, so
                // a table that made it differs and is compared below.
            } else if (!ownNames.contains(o.name)) {
                out.foreign << QStringLiteral("table ") + o.name;
                foreignTables.insert(o.name);
            } else if (!ownTexts().contains(o.sql)) {
                compareTable(db, o.name, o.sql, version(), out);
            }
            continue;
        }
        if (o.type != QLatin1String("index")) {
            out.foreign << o.type + QLatin1Char(' ') + o.name;
            continue;
        }
        if (foreignTables.contains(o.table) || !ownNames.contains(o.table) || ownTexts().contains(o.sql))
            continue;
        if (!fileIndexes.contains(o.table))
            fileIndexes.insert(o.table, readIndexShapes(db, QStringLiteral("main"), o.table));
        const IndexShape file = fileIndexes.value(o.table).value(o.name);
        const OwnShapes& own = ownShapes();
        if (const auto it = own.indexes.constFind(o.name);
            it != own.indexes.constEnd() && it->table == o.table && it->shape == file.shape)
            continue;
        if (o.sql.isEmpty()) { // made by a constraint of the table's own text
            out.differing << QStringLiteral("表'%1'（唯一约束）").arg(o.table);
            continue;
        }
        const QRegularExpressionMatch m = numbered.match(o.name);
        bool earlier = m.hasMatch() && m.captured(1) == o.table && file.plain;
        const TableShape& ownTable = own.tables.value(o.table);
        for (const QString& c : file.keyColumns)
            earlier = earlier && columnIndex(ownTable.columns, c) >= 0;
        if (!earlier)
            out.foreign << QStringLiteral("index ") + o.name;
        else
            out.earlierIndexes = true;
    }
    // What the file lacks: no comparison of what is there sees it. Without a table every use of
    // it fails; without a unique named index two rows take one key. The indexes added for speed
    // alone are made by the opening when missing (AddMissingIndexes) and are not asked for.
    QSet<QString> present;
    for (const Object& o : objects)
        present.insert(o.type + QLatin1Char(' ') + o.name);
    for (const Table& t : tables()) {
        if (!present.contains(QStringLiteral("table ") + t.name)) {
            if (!t.olderFilesLack)
                out.missing << QStringLiteral("表'%1'").arg(t.name);
            continue;
        }
        for (const Index& i : t.indexes)
            if (!i.name.isEmpty() && !present.contains(QStringLiteral("index ") + NamedIndex(t.name, i.name)))
                out.missing << QStringLiteral("索引'%1'").arg(NamedIndex(t.name, i.name));
    }
    return out;
}

bool HoldsOnlyOwnStatements(dao::Database& db, const OwnSchema& own)
{
    QSet<QString> expected;
    for (const QString& statement : own.tables + own.indexes)
        expected.insert(storedText(statement));
    QSet<QString> found;
    bool other = false;
    db.forEachRow(QStringLiteral("SELECT type, name, sql FROM sqlite_master"), {}, [&](const QVariantList& r) {
        const QString sql = r.value(2).toString();
        // The index a key of the table's own text makes has no text: the table's says it all.
        if (r.value(0).toString() == QLatin1String("index") && r.value(2).isNull()
            && r.value(1).toString().startsWith(QLatin1String("sqlite_autoindex_")))
            return true;
        if (!expected.contains(sql) || found.contains(sql)) {
            other = true;
            return false;
        }
        found.insert(sql);
        return true;
    });
    return !other && found.size() == expected.size();
}

OwnSchema OwnSchemaFor(dao::Database& source, const QString& version)
{
    QHash<QString, QStringList> present; // the file's tables of the program's, with their columns
    QStringList fileTables = source.tableNames();
    for (const Table& t : tables()) {
        if (!fileTables.contains(t.name))
            continue;
        QStringList cols;
        for (const dao::FieldInfo& f : source.columns(t.name))
            cols << f.name;
        present.insert(t.name, cols);
    }
    const auto has = [](const QStringList& cols, const QString& name) {
        return std::any_of(cols.begin(), cols.end(),
                           [&](const QString& c) { return c.compare(name, Qt::CaseInsensitive) == 0; });
    };
    const Statements s = statementsFor(version, [&](const Table& t, const Column& c) {
        return has(present.value(t.name), c.name);
    });
    OwnSchema out{s.tables, s.indexes, s.indexDefinitions, {}};
    for (const Table& t : tables()) {
        if (!present.contains(t.name))
            continue;
        QStringList copied;
        for (const Column& c : t.columns)
            if (has(present.value(t.name), c.name))
                copied << c.name;
        out.copies.append({t.name, copied});
    }
    for (const SideTable& t : sideTables()) {
        if (fileTables.contains(t.name)) {
            out.tables << t.statement;
            out.copies.append({t.name, t.columns});
        }
    }
    return out;
}

int ColumnsInEveryVersion(const QString& table)
{
    for (const Table& t : tables())
        if (t.name == table)
            return int(std::count_if(t.columns.begin(), t.columns.end(),
                                     [](const Column& c) { return c.since.isEmpty() && !c.addedOnOpen; }));
    for (const SideTable& t : sideTables())
        if (t.name == table)
            return int(t.columns.size());
    return -1;
}

QString VersionByColumns(dao::Database& db)
{
    QHash<QString, QStringList> held;
    for (const Table& t : tables()) {
        if (!db.tableNames().contains(t.name))
            continue;
        QStringList cols;
        for (const dao::FieldInfo& f : db.columns(t.name))
            cols << f.name.toLower();
        held.insert(t.name, cols);
    }
    for (int v = int(std::size(SchemaVersions)) - 1; v > 0; --v) {
        const QString version = QString::fromLatin1(SchemaVersions[v]);
        bool all = true;
        for (const Table& t : tables())
            for (const Column& c : t.columns)
                if (!c.since.isEmpty() && columnInVersion(c, version))
                    all = all && held.value(t.name).contains(c.name.toLower());
        if (all)
            return version;
    }
    return QString::fromLatin1(SchemaVersions[0]);
}

void WriteAdminRow(dao::Database& db)
{
    QStringList cols = {QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("职务"), QStringLiteral("PWD"),
                        QStringLiteral("是操作员")};
    QVariantList values = {QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("系统管理员"),
                           QString::fromLatin1(InitialAdminPassword), true};
    for (const auto& r : rightColumns()) {
        cols << r;
        values << true;
    }
    QStringList quoted, marks;
    for (const auto& c : cols) {
        quoted << dao::quoteIdentifier(c);
        marks << QStringLiteral("?");
    }
    db.execute(QStringLiteral("INSERT INTO \"Users\" (%1) VALUES (%2)")
                   .arg(quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
               values);
}

void WriteSystemRow(dao::Database& db, const QString& version, const QDate& today)
{
    db.execute(QStringLiteral("INSERT INTO \"System\" (\"Ver\", \"Month\", \"Date\") VALUES (?, ?, ?)"),
               {version, today.toString(QStringLiteral("yyMM")), today});
}

void WriteSchema(dao::Database& db, const QString& version, const QDate& today)
{
    dao::Transaction tx(db);
    for (const QString& s : SchemaStatements(version))
        db.execute(s);

    WriteSystemRow(db, version, today);
    db.execute(QStringLiteral("INSERT INTO \"AutoNum\" (\"Date\") VALUES (?)"), {today});
    WriteAdminRow(db);
    tx.commit();
}

void WriteNewDataFile(const QString& path, const QString& version, const QString& key, const QDate& today)
{
    auto db = dao::Database::create(path, key.isEmpty() ? MainPassword() : key);
    WriteSchema(*db, version, today);
    db->close();
}

} // namespace qz::data
