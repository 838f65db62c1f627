#include "printing/stockinslips.h"

#include "data/shareddata.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "printing/pagemodel.h"
#include "printing/printstate.h"
#include "printing/tblprint.h"
#include "shell/core/optionglobals.h"

#include <QDate>

namespace qz::printing {

namespace {

// The grid columns a slip reads, per document kind.
struct GridColumns {
    int code, name, guiGe, unit, qty, price, batch, expiry, approval, maker, form, pack;
};
constexpr GridColumns StockInColumns{1, 2, 3, 5, 6, 7, 12, 13, 14, 15, 16, 17};
constexpr GridColumns SalesColumns{1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15};

// What format 1 does differently for the stock-in and the sales slip.
struct Format1Kind {
    int mode;
    const char* section;
    const char* title;
    const char* title2;        // sub-title default; nullptr: none
    double titleY;
    const char* partnerCaption;
    const char* numberCaption;
    const char* partnerControl;
    bool supplier;             // partner looked up among suppliers (else customers)
    double partnerX;
    double sixthRule;
    GridColumns cols;
    int makerChars;
    double expiryX;
    const char* totalControl;
    const char* shuoMing;
    const char* shuoMing2;
    const char* shuoMing3;     // nullptr: not read
    const char* shuoMing4;
};

const Format1Kind Format1Kinds[] = {
    {1, "PrintRuKuDan", "XX医药公司药品验收进仓单(此标题可在选项设置)", nullptr, 5, "供货单位：", "入库单号：",
     "cboGHS", true, 19, 143, StockInColumns, 17, 154, "lblRuKuSum",
     "单据说明：（白色：存根联，红色：财务联，绿色：仓库联，蓝色：购销组）",
     "验收结论：以上药品质量均为合格，准予进仓。           验收人：       仓管员： ", nullptr, nullptr},
    {10, "PrintSaleDan", "XX医药有限公司药品销售单(此标题可在选项设置)", "(只作发票附件)  注：本单未加销货单位章无效", 2,
     "客 户：", "销售单号：", "cboKeHu", false, 16, 142, SalesColumns, 18, 153, "lblChuKuSum",
     "单据说明：（白色：存根联，红色：客户，黄色：财务，绿色：仓库，蓝色：随货同行）（可在选项中设置）",
     "发货人：       出库复核：     签收人：",
     "公司地址：广东省禾丰市(在选项设置地址等)  电话：(0XXX)XXXXXXXX  手机：13XXXXXXXXX",
     "以上药品质量均合格,非质量问题退货不超10天"},
};

// What format 2 does differently for the stock-in and the sales slip.
struct Format2Kind {
    int mode;
    const char* section;
    const char* title;
    const char* title2;
    const char* partnerCaption;
    const char* dateCaption;
    const char* numberCaption;
    const char* partnerControl;
    bool supplier;
    const char* priceCaption;
    int nameChars;             // 0: cut to 27 mm
    int originChars;           // 0: whole
    int batchCol, expiryCol, retailCol;
    double smallCapsX;         // "(小写)："
    const char* totalControl;
    const char* shuoMing;
    double shuoMingDy;
    const char* shuoMing2;
    double signatureDy;
    const char* shuoMing3;     // nullptr: not printed
};

const Format2Kind Format2Kinds[] = {
    {2, "PrintRuKuDan", "XX医药公司药品验收进仓单(此标题可在选项设置)", nullptr, "供应商：", "入库日期：", "入库单号：",
     "cboGHS", true, "进 价", 0, 0, 12, 13, 11, 90, "lblRuKuSum",
     "单据说明：（白色：存根联，红色：财务联，绿色：仓库联，蓝色：购销组）", 2,
     "验收结论：以上药品质量均为合格，准予进仓。 验收人：       仓管员： ", 0, nullptr},
    {11, "PrintSaleDan", "XX医药有限公司药品销售单(此标题可在选项设置)", "(只作发票附件)  注：本单未加销货单位章无效",
     "客 户：", "开单日期：", "销售单号：", "cboKeHu", false, "售 价", 12, 5, 9, 10, 12, 100, "lblChuKuSum",
     "单据说明：（白色：存根联，红色：客户，黄色：财务，绿色：仓库，蓝色：随货同行）（可在选项中设置）", 1,
     "以上药品质量均为合格。 发货人：          出库复核：      签收人：", 3,
     "公司地址：广东省禾丰市(在选项设置地址等)  电话：(0XXX)XXXXXXXX  手机：13XXXXXXXXX"},
};

const Format1Kind* format1(int mode)
{
    for (const Format1Kind& k : Format1Kinds)
        if (k.mode == mode)
            return &k;
    return nullptr;
}

QString text(const char* s)
{
    return QString::fromUtf8(s);
}

// The partner's name followed by " <编号>" when the partner table knows the name.
QString partnerText(const QString& name, bool supplier)
{
    auto& rs = supplier ? data::Shared().SupplierRs : data::Shared().CustomerRs;
    if (name.isEmpty() || !rs)
        return name;
    try {
        rs->setIndex(QStringLiteral("名称"));
        if (rs->seek(QStringLiteral("="), name) && !rs->noMatch())
            return name + QStringLiteral(" <") + rs->field(QStringLiteral("编号")).value().toString() + QLatin1Char('>');
    } catch (const std::exception&) {
        // A look-up that fails prints as a miss: the name alone still identifies the partner.
    }
    return name;
}

// The catalogue's 商品名 of a drug code; blank when the code is unknown or the name is Null.
QString tradeName(const QString& code)
{
    auto& rs = data::Shared().DrugCatalogRs;
    if (code.isEmpty() || !rs)
        return {};
    try {
        rs->setIndex(QStringLiteral("编号"));
        if (rs->seek(QStringLiteral("="), code) && !rs->noMatch())
            return rs->field(QStringLiteral("商品名")).value().toString();
    } catch (const std::exception&) {
        // A look-up that fails prints as a miss: the generic name beside it still names the drug.
    }
    return {};
}

QString expiryFormat()
{
    const QString f = shell::Options().ExpiryFormat;
    return f.isEmpty() ? QStringLiteral("yyyy-MM-dd") : f;
}

QString dateText(const QVariant& value)
{
    QDate d = value.toDate();
    if (!d.isValid())
        d = QDate::fromString(value.toString(), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("yyyy年MM月dd日")) : value.toString();
}

rt::Currency lineAmount(const QString& qty, const QString& price)
{
    return rt::Currency(rt::LeadingNumber(qty) * rt::LeadingNumber(price));
}

} // namespace

QString SlipText(const char* section, const char* key, const QString& slipDefault)
{
    return settings::GetSetting(data::session().SettingsAppName, text(section), text(key), slipDefault);
}

void PrintSlip1(int mode, const TblPrint& job, const PrintState& s, SlipPage& page)
{
    const Format1Kind* kind = format1(mode);
    if (!kind)
        return;
    const double x0 = s.sngLeft;
    const double y0 = s.sngTop;
    const int n = s.PageRows;
    const double T = y0 + 17;
    const double B = T + 8 * n + 16;
    const double sumY = T + 8 * n + 10;

    if (!s.bTaoDa) {
        page.setFontSize(16);
        page.setUnderline(true);
        page.setBold(true);
        page.textCentredOver(x0, 200, y0 + kind->titleY, SlipText(kind->section, "Title", text(kind->title)));
        page.setUnderline(false);
        page.setBold(false);
        page.setFontSize(10);
        if (kind->title2)
            page.textCentredOver(x0, 200, y0 + 8, SlipText(kind->section, "Title2", text(kind->title2)));
        page.textLeft(x0, y0 + 12, text(kind->partnerCaption));
        page.textLeft(x0 + 90, y0 + 12, QStringLiteral("开单日期："));
        page.textLeft(x0 + 150, y0 + 12, text(kind->numberCaption));

        page.setDrawWidth(2 * s.PrintScale);
        page.boxMm(x0, T, x0 + 200, B);
        page.setDrawWidth(1);
        for (int i = 1; i <= n + 2; ++i)
            page.lineMm(x0, T + 8 * i, x0 + 200, T + 8 * i);
        for (double x : {16.0, 88.0, 97.0, 108.0, 125.0, kind->sixthRule, 163.0, 188.0})
            page.lineMm(x0 + x, T, x0 + x, T + 8 * n + 8);

        const struct { double x, dy; const char* caption; } captions[] = {
            {3.5, 2, "编 号"}, {40, 0.8, "药品名称 / 剂 型"}, {40, 4.2, "规 格 / 生产企业"}, {89.5, 2, "单位"},
            {99, 2, "数量"}, {112, 2, "单 价"}, {129, 2, "金 额"}, {149, 0.8, "批号"}, {147, 4.2, "有效期"},
            {168, 2, "批准文号"}, {190, 0.8, "包装"}, {190, 4.2, "规格"},
        };
        for (const auto& c : captions)
            page.textLeft(x0 + c.x, T + c.dy, text(c.caption));
        page.textLeft(x0 + 2, sumY, QStringLiteral("本页金额(大写)："));
        page.textLeft(x0 + 110, sumY, QStringLiteral("(小写)："));
        page.textLeft(x0 + 155, sumY, QStringLiteral("本单合计："));

        const QString operatorName = data::session().CurrentOperator;
        if (kind->shuoMing3) {
            page.setFontSize(9);
            page.textLeft(x0, B + 1, SlipText(kind->section, "ShuoMing", text(kind->shuoMing)));
            page.textLeft(x0, B + 9, SlipText(kind->section, "ShuoMing4", text(kind->shuoMing4)));
            page.setFontSize(10);
            page.textLeft(x0 + 80, B + 9, SlipText(kind->section, "ShuoMing2", text(kind->shuoMing2)));
            page.textLeft(x0 + 175, B + 9, QStringLiteral("制单：") + operatorName);
            page.setFontSize(9);
            page.textLeft(x0, B + 5, SlipText(kind->section, "ShuoMing3", text(kind->shuoMing3)));
        } else {
            page.setFontSize(9);
            page.textLeft(x0 + 2, B + 2, SlipText(kind->section, "ShuoMing", text(kind->shuoMing)));
            page.setFontSize(10);
            page.textLeft(x0 + 2, B + 6.5, SlipText(kind->section, "ShuoMing2", text(kind->shuoMing2)));
            page.textLeft(x0 + 155, B + 6.5, QStringLiteral("(业务)制单：") + operatorName);
        }
    }

    page.setFontSize(10);
    page.setUnderline(false);
    page.setBold(false);
    page.textLeft(x0 + kind->partnerX, y0 + 12,
                  partnerText(job.headerText(text(kind->partnerControl)), kind->supplier));
    page.textLeft(x0 + 108, y0 + 12, dateText(job.header.value(QStringLiteral("dtpDate"))));
    page.textLeft(x0 + 168, y0 + 12, job.headerText(QStringLiteral("txtDanHao")));

    const GridColumns& col = kind->cols;
    rt::Currency pageSum;
    int c = 0;
    for (int row : s.pageLines()) {
        ++c;
        const auto cell = [&](int column) { return job.oGrd->textMatrix(row, column); };
        const double R = T + 8 * c;
        page.textCentred(x0 + 9, R + 2, cell(col.code));
        page.textLeft(x0 + 17, R + 0.8, page.cutTo(cell(col.name) + QStringLiteral("、") + cell(col.form), 70));
        page.textLeft(x0 + 17, R + 4.2,
                      page.cutTo(cell(col.guiGe).left(15) + QStringLiteral("、") + cell(col.maker).left(kind->makerChars), 70));
        page.textLeft(x0 + 90, R + 2, cell(col.unit));
        page.textRight(x0 + 107, R + 2, cell(col.qty));
        page.textRight(x0 + 124, R + 2, rt::Format(cell(col.price), QStringLiteral("0.000")));
        const rt::Currency amount = lineAmount(cell(col.qty), cell(col.price));
        page.textRight(x0 + 142, R + 2, rt::Format(rt::LeadingNumber(cell(col.qty)) * rt::LeadingNumber(cell(col.price)),
                                                   QStringLiteral("0.00")));
        if (cell(col.batch) == QLatin1String(" ")) {
            page.textLeft(x0 + 151, R + 2, QStringLiteral("--")); // kept without batch numbers: no expiry
        } else {
            page.textCentred(x0 + 153, R + 0.8, cell(col.batch));
            page.textCentred(x0 + kind->expiryX, R + 4.2, rt::Format(cell(col.expiry), expiryFormat()));
        }
        const QString approval = cell(col.approval);
        if (page.textWidth(approval) <= 18 * page.k()) {
            page.textLeft(x0 + 164, R + 2, approval);
        } else {
            page.textLeft(x0 + 166, R + 0.8, SplitApprovalNumber(page, approval, true));
            page.textLeft(x0 + 164, R + 4.2, SplitApprovalNumber(page, approval, false));
        }
        page.textLeft(x0 + 189, R + 2, cell(col.pack));
        pageSum += amount;
    }

    page.textLeft(x0 + 39, sumY, AmountInCapitals(pageSum.toString()));
    page.textRight(x0 + 142, sumY, rt::Format(pageSum.toDouble(), QStringLiteral("0.00")));
    page.textLeft(x0 + 175, sumY, job.headerText(text(kind->totalControl)));
    page.textLeft(x0 + 176, B + 2,
                  QStringLiteral("共:%1页；第%2页").arg(s.PageCount).arg(s.CurrentPage));
}

void PrintSlip2(int mode, const TblPrint& job, const PrintState& s, SlipPage& page)
{
    const Format2Kind* kind = nullptr;
    for (const Format2Kind& k : Format2Kinds)
        if (k.mode == mode)
            kind = &k;
    if (!kind)
        return;
    const double x0 = s.sngLeft;
    const double y0 = s.sngTop;
    const int n = s.PageRows;
    // Pre-printed forms put the table 2 mm higher.
    const double T = y0 + (s.bTaoDa ? 15 : 17);
    const double sumY = T + (n + 1) * 5 + 1;

    // x of each column's caption, and the column rules.
    const struct { double x; const char* caption; } captions[] = {
        {3.5, "编 号"}, {30, "药品名称"}, {65, "规 格"}, {80, "单位"}, {91, "数量"}, {105, kind->priceCaption},
        {121, "金 额"}, {139, "产地"}, {156, "批号"}, {171, "有效期"}, {188, "零售价"},
    };
    if (!s.bTaoDa) {
        page.setFontSize(14);
        page.setBold(true);
        page.setUnderline(true);
        page.textCentredOver(x0, 200, y0 + 2, SlipText(kind->section, "Title", text(kind->title)));
        page.setBold(false);
        page.setUnderline(false);
        page.setFontSize(9);
        if (kind->title2)
            page.textCentredOver(x0, 200, y0 + 8, SlipText(kind->section, "Title2", text(kind->title2)));
        page.textLeft(x0, y0 + 12, text(kind->partnerCaption));
        page.textLeft(x0 + 85, y0 + 12, text(kind->dateCaption));
        page.textLeft(x0 + 145, y0 + 12, text(kind->numberCaption));

        page.setDrawWidth(2 * s.PrintScale);
        page.boxMm(x0, T, x0 + 200, T + (n + 2) * 5);
        page.setDrawWidth(1);
        for (int i = 1; i <= n + 2; ++i)
            page.lineMm(x0, T + 5 * i, x0 + 200, T + 5 * i);
        for (double x : {16, 56, 79, 87, 101, 117, 133, 152, 167, 185})
            page.lineMm(x0 + x, T, x0 + x, T + (n + 1) * 5);
        for (const auto& c : captions)
            page.textLeft(x0 + c.x, T + 1, text(c.caption));
        page.textLeft(x0 + 2, sumY, QStringLiteral("本页金额(大写)："));
        page.textLeft(x0 + kind->smallCapsX, sumY, QStringLiteral("(小写)："));
        page.textLeft(x0 + 146, sumY, QStringLiteral("本单合计："));

        page.setFontSize(8);
        page.textLeft(x0 + 2, T + (n + 2) * 5 + kind->shuoMingDy, SlipText(kind->section, "ShuoMing", text(kind->shuoMing)));
        page.setFontSize(9);
        const double signY = T + (n + 3) * 5 + kind->signatureDy;
        page.textLeft(x0 + 2, signY, SlipText(kind->section, "ShuoMing2", text(kind->shuoMing2)));
        page.textLeft(x0 + 162, signY, QStringLiteral("(业务)制单：") + data::session().CurrentOperator);
        if (kind->shuoMing3)
            page.textLeft(x0 + 2, T + (n + 3) * 5 - 0.6, SlipText(kind->section, "ShuoMing3", text(kind->shuoMing3)));
    }

    page.setFontSize(9);
    page.setBold(false);
    page.setUnderline(false);
    page.textLeft(x0 + 16, T - 5, partnerText(job.headerText(text(kind->partnerControl)), kind->supplier));
    page.textLeft(x0 + 103, T - 5, dateText(job.header.value(QStringLiteral("dtpDate"))));
    page.textLeft(x0 + 163, T - 5, job.headerText(QStringLiteral("txtDanHao")));

    rt::Currency pageSum;
    int r = 0;
    for (int row : s.pageLines()) {
        ++r;
        const auto cell = [&](int column) { return job.oGrd->textMatrix(row, column); };
        const double y = T + 5 * r + 1;
        page.textCentred(x0 + 9, y, cell(1));
        page.textLeft(x0 + 17, y, kind->nameChars ? cell(2).left(kind->nameChars) : page.cutTo(cell(2), 27));
        page.textLeft(x0 + 57, y, page.cutTo(cell(3), 22));
        page.textLeft(x0 + 81, y, cell(5));
        page.textRight(x0 + 100, y, cell(6));
        page.textRight(x0 + 116, y, rt::Format(cell(7), QStringLiteral("0.000")));
        page.textRight(x0 + 133, y, rt::Format(rt::LeadingNumber(cell(6)) * rt::LeadingNumber(cell(7)), QStringLiteral("0.00")));
        page.textLeft(x0 + 134, y, kind->originChars ? cell(4).left(kind->originChars) : cell(4));
        page.textLeft(x0 + 153, y, cell(kind->batchCol));
        page.textCentred(x0 + 176, y, rt::Format(cell(kind->expiryCol), expiryFormat()));
        page.textRight(x0 + 199, y, rt::Format(rt::LeadingNumber(cell(kind->retailCol)), QStringLiteral("0.00")));
        pageSum += lineAmount(cell(6), cell(7));
    }

    page.textLeft(x0 + 28, sumY, AmountInCapitals(pageSum.toString()));
    page.textRight(x0 + 133, sumY, rt::Format(pageSum.toDouble(), QStringLiteral("0.00")));
    page.textLeft(x0 + 165, sumY, job.headerText(text(kind->totalControl)));
    page.textLeft(x0 + 175, T + (n + 2) * 5 + 1, QStringLiteral("共:%1页；第%2页").arg(s.PageCount).arg(s.CurrentPage));
}

void PrintAcceptanceRecord(const TblPrint& job, const PrintState& s, SlipPage& page)
{
    const double x0 = s.sngLeft;
    const double y0 = s.sngTop;
    const double T = y0 + 20;
    const struct { double x; const char* caption; } upper[] = {
        {12, "通  用  名"}, {53, "商 品 名"}, {84, "剂 型"}, {100, "规 格"}, {115, "单位"}, {127, "数量"},
        {139, "件数"}, {160, "生 产 企 业"},
    };
    const struct { double x; const char* caption; } lower[] = {
        {11, "批 准 文 号"}, {52, "产 品 批 号"}, {90, "有 效 期"}, {120, "质 量 状 况"}, {161, "验 收 结 论"},
    };
    if (!s.bTaoDa) {
        page.setFontSize(16);
        page.setBold(true);
        page.setUnderline(true);
        page.textCentredOver(x0, 200, y0 + 2, SlipText("PrintRuKuDan", "Title", QStringLiteral("XX医药公司药品验收进仓单(此标题可在选项设置)")));
        page.setFontSize(10);
        page.setBold(false);
        page.setUnderline(false);
        const struct { double x; const char* caption; } heading[] = {
            {1, "供货单位："}, {80, "入库单号："}, {136, "到货日期："}, {163, "年"}, {175, "月"}, {186, "日"},
        };
        for (const auto& h : heading)
            page.textLeft(x0 + h.x, y0 + 16, text(h.caption));
        page.setDrawWidth(2 * s.PrintScale);
        page.boxMm(x0, T, x0 + 197, T + 59);
        page.setDrawWidth(1);
        for (double y : {7.5, 29.0, 36.5})
            page.lineMm(x0, T + y, x0 + 197, T + y);
        for (double x : {45, 82, 113, 149})
            page.lineMm(x0 + x, T, x0 + x, T + 59);
        for (double x : {98, 125, 137})
            page.lineMm(x0 + x, T, x0 + x, T + 29);
        for (const auto& c : upper)
            page.textLeft(x0 + c.x, T + 2, text(c.caption));
        for (const auto& c : lower)
            page.textLeft(x0 + c.x, T + 31, text(c.caption));
        page.textLeft(x0 + 3, T + 61, QStringLiteral("计划员："));
        page.textLeft(x0 + 76, T + 61, QStringLiteral("保管员："));
        page.textLeft(x0 + 145, T + 61, QStringLiteral("验收员："));
    }

    page.setFontSize(9.5);
    page.setBold(false);
    page.setUnderline(false);
    const QDate today = rt::Today(); // the day the goods are checked in is the day of printing
    page.textLeft(x0 + 19, T - 4, partnerText(job.headerText(QStringLiteral("cboGHS")), true));
    page.textLeft(x0 + 100, T - 4, job.headerText(QStringLiteral("txtDanHao")));
    page.textLeft(x0 + 155, T - 4, QString::number(today.year()));
    page.textLeft(x0 + 170, T - 4, QString::number(today.month()));
    page.textLeft(x0 + 180, T - 4, QString::number(today.day()));

    int n = 0;
    for (int row : s.pageLines()) {
        ++n;
        const auto cell = [&](int column) { return job.oGrd->textMatrix(row, column); };
        const double y1 = T + n * 4.3 + 4;
        const double y2 = T + n * 4.3 + 33;
        page.textLeft(x0 + 3, y1, page.cutTo(cell(2), 43));
        page.textLeft(x0 + 47, y1, page.cutTo(tradeName(cell(1)), 34));
        page.textLeft(x0 + 83, y1, page.cutTo(cell(16), 15));
        page.textLeft(x0 + 99, y1, page.cutTo(cell(3), 15));
        page.textLeft(x0 + 115, y1, cell(5));
        page.textRight(x0 + 136, y1, cell(6));
        page.textLeft(x0 + 152, y1, page.cutTo(cell(4).isEmpty() ? cell(15) : cell(4), 45));
        page.textLeft(x0 + 3, y2, page.cutTo(cell(14), 43));
        page.textLeft(x0 + 47, y2, page.cutTo(cell(12), 34));
        page.textLeft(x0 + 83, y2, page.cutTo(cell(13), 34));
    }
    page.textLeft(x0 + 16, T + 61, job.headerText(QStringLiteral("txtYaoPingKaiJi")));
    page.textLeft(x0 + 93, T + 61, job.headerText(QStringLiteral("txtCangGuanYuan")));
    page.textLeft(x0 + 162, T + 61, job.headerText(QStringLiteral("txtCaiGouYuan")));
}

void RegisterSlipLayouts()
{
    for (const Format1Kind& k : Format1Kinds) {
        const int mode = k.mode;
        RegisterSlipPageLayout(mode, [mode](const TblPrint& job, const PrintState& state, SlipPage& page) {
            PrintSlip1(mode, job, state, page);
        });
    }
    for (const Format2Kind& k : Format2Kinds) {
        const int mode = k.mode;
        RegisterSlipPageLayout(mode, [mode](const TblPrint& job, const PrintState& state, SlipPage& page) {
            PrintSlip2(mode, job, state, page);
        });
    }
    RegisterSlipPageLayout(5, [](const TblPrint& job, const PrintState& state, SlipPage& page) {
        PrintAcceptanceRecord(job, state, page);
    });
}

} // namespace qz::printing
