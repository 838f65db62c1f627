#include "printing/stockinslips.h"

#include "data/shareddata.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "printing/pagemodel.h"
#include "printing/printstate.h"
#include "printing/tblprint.h"
#include "shell/core/optionglobals.h"

#include <QDate>

#include <functional>
#include <initializer_list>

namespace qz::printing {

namespace {

using data::LineRole;

// What a document kind brings to the ruled 8 mm slips (formats 1, 3 and 4): its section and
// texts, its header controls, its grid and where its notes stand.
struct DocKind {
    const char* section;
    const char* title;
    const char* title2;        // sub-title default; nullptr: none
    const char* partnerCaption;
    const char* numberCaption;
    const char* partnerControl;
    bool supplier;             // partner looked up among suppliers (else customers)
    double partnerX;
    LineRole price;            // the price a line prints: the stock-in's 进价, the sale's 单价
    const char* totalControl;
    const char* shuoMing;
    const char* shuoMing2;
    const char* shuoMing3;     // nullptr: not read (and the stock-in note layout)
    const char* shuoMing4;
};

// The header line of the ruled slips: the sub-title above it, the date's caption in it.
constexpr double SubTitleY = 8;
constexpr double DateCaptionX = 90;
constexpr double NumberCaptionX = 150;

const DocKind StockInKind{
    "PrintRuKuDan", "XX医药公司药品验收进仓单(此标题可在选项设置)", nullptr, "供货单位：", "入库单号：", "cboGHS", true, 19,
    LineRole::Cost, "lblRuKuSum", "单据说明：（白色：存根联，红色：财务联，绿色：仓库联，蓝色：购销组）",
    "验收结论：以上药品质量均为合格，准予进仓。           验收人：       仓管员： ", nullptr, nullptr};
const DocKind SalesKind{
    "PrintSaleDan", "XX医药有限公司药品销售单(此标题可在选项设置)", "(只作发票附件)  注：本单未加销货单位章无效", "客 户：",
    "销售单号：", "cboKeHu", false, 16, LineRole::Sale, "lblChuKuSum",
    "单据说明：（白色：存根联，红色：客户，黄色：财务，绿色：仓库，蓝色：随货同行）（可在选项中设置）",
    "发货人：       出库复核：     签收人：", "公司地址：广东省禾丰市(在选项设置地址等)  电话：(0XXX)XXXXXXXX  手机：13XXXXXXXXX",
    "以上药品质量均合格,非质量问题退货不超10天"};

// The cell of a grid column a slip column reads.
enum class Col { None, Code, Name, GuiGe, Origin, Unit, Qty, Price, Batch, Expiry, Approval, Maker, Form, Pack };

LineRole roleOf(Col c, const DocKind& kind)
{
    switch (c) {
    case Col::Code: return LineRole::Code;
    case Col::Name: return LineRole::Name;
    case Col::GuiGe: return LineRole::Spec;
    case Col::Origin: return LineRole::Origin;
    case Col::Unit: return LineRole::Unit;
    case Col::Qty: return LineRole::Quantity;
    case Col::Price: return kind.price;
    case Col::Batch: return LineRole::Batch;
    case Col::Expiry: return LineRole::Expiry;
    case Col::Approval: return LineRole::Approval;
    case Col::Maker: return LineRole::Maker;
    case Col::Form: return LineRole::Form;
    case Col::Pack: return LineRole::Packing;
    case Col::None: break;
    }
    return LineRole::None;
}

// How a slip column puts its cell into the row.
enum class Fit {
    Left,        // as stored, left at x (cut to width mm when width > 0)
    Right,       // as stored, right edge at x
    Centred,     // as stored, centred on x
    Price,       // the price with the decimals it has, at least three, right edge at x, left edge not past x2
    Amount,      // Val(quantity) × Val(price) formatted "0.00", right edge at x
    Wrap,        // one line at +2, or two lines at +0.8 and +4.2, width mm a line
    Joined,      // col (first chars1) & "、" & other (first chars2), cut to width, at +dy
    Batch,       // batch centred on x at +0.8, expiry centred on x2 at +4.2; one blank: "--" at x3, no expiry
    Approval,    // one line at x (up to 18 mm), else two split lines at x2 (+0.8) and x3 (+4.2)
};

struct SlipCell {
    Col col;
    Fit fit;
    double x;
    double dy = 2;
    double width = 0;          // mm: cut or wrap width
    Col other = Col::None;     // fallback when col's cell is empty; Joined: the second cell
    double x2 = 0, x3 = 0;
    int chars1 = 0, chars2 = 0;
    double drawPoints = 0;     // drawn at this size after being measured at 10 pt (0: as measured)
};

struct Caption {
    double x, dy;
    const char* text;
};

// One ruled 8 mm slip: a format for one document kind.
struct RuledSlip {
    int mode;
    const DocKind* kind;
    double titleY;
    QList<double> rules;       // column rules through the caption and line rows
    QList<Caption> captions;
    QList<SlipCell> cells;     // drawn in this order for every line
};

const QList<Caption> Format1Captions{
    {3.5, 2, "编 号"}, {40, 0.8, "药品名称 / 剂 型"}, {40, 4.2, "规 格 / 生产企业"}, {89.5, 2, "单位"}, {99, 2, "数量"},
    {112, 2, "单 价"}, {129, 2, "金 额"}, {149, 0.8, "批号"}, {147, 4.2, "有效期"}, {168, 2, "批准文号"},
    {190, 0.8, "包装"}, {190, 4.2, "规格"},
};

QList<SlipCell> format1Cells(int makerChars, double expiryX)
{
    return {
        {Col::Code, Fit::Centred, 9},
        {Col::Name, Fit::Joined, 17, 0.8, 70, Col::Form},
        {Col::GuiGe, Fit::Joined, 17, 4.2, 70, Col::Maker, 0, 0, 15, makerChars},
        {Col::Unit, Fit::Left, 90},
        {Col::Qty, Fit::Right, 107},
        {Col::Price, Fit::Price, 124, 2, 0, Col::None, 108.5},
        {Col::Qty, Fit::Amount, 142},
        {Col::Batch, Fit::Batch, 153, 2, 0, Col::None, expiryX, 151},
        {Col::Approval, Fit::Approval, 164, 2, 0, Col::None, 166, 164},
        {Col::Pack, Fit::Left, 189},
    };
}

// Formats 3 and 4 caption the same columns; the maker and the name sit further left in format 4.
QList<Caption> wideCaptions(double makerX, double nameX)
{
    return {{3.5, 2, "编 号"}, {makerX, 0.8, "生产企业"}, {makerX, 4.2, "(产地)"}, {nameX, 2, "药品名称"},
            {73, 2, "规 格"}, {92, 2, "数量"}, {103, 2, "单位"}, {114, 2, "单 价"}, {130, 2, "金 额"},
            {150, 0.8, "批号"}, {148, 4.2, "有效期"}, {168, 2, "批准文号"}, {190, 2, "备注"}};
}

// The cells of formats 3 and 4: the code, their own name and maker cells, the cells from 规格
// to the batch that both draw alike, then their own cells that end the row.
QList<SlipCell> wideCells(const SlipCell& name, const SlipCell& maker, double amountX, double expiryX,
                          std::initializer_list<SlipCell> end)
{
    QList<SlipCell> cells{
        {Col::Code, Fit::Centred, 9},
        name,
        maker,
        {Col::GuiGe, Fit::Wrap, 69, 2, 20},
        {Col::Unit, Fit::Left, 104},
        {Col::Qty, Fit::Right, 101},
        {Col::Price, Fit::Price, 126, 2, 0, Col::None, 111.5},
        {Col::Qty, Fit::Amount, amountX},
        {Col::Batch, Fit::Batch, 153, 2, 0, Col::None, expiryX, 152},
    };
    cells.append(QList<SlipCell>(end));
    return cells;
}

// Format 3 wraps the long cells; the maker falls back to the origin.
QList<SlipCell> format3Cells(double amountX, double expiryX, Col approvalFallback, double ax, double ax2, double ax3)
{
    return wideCells({Col::Name, Fit::Wrap, 45, 2, 24}, {Col::Maker, Fit::Wrap, 17, 2, 28, Col::Origin}, amountX, expiryX,
                     {{Col::Approval, Fit::Approval, ax, 2, 0, approvalFallback, ax2, ax3}});
}

// Format 4 keeps every line on one row: the origin first, the packing under 备注.
QList<SlipCell> format4Cells(double nameX, double nameW, double namePoints, double makerW, double amountX, double expiryX)
{
    SlipCell name{Col::Name, Fit::Left, nameX, 2, nameW};
    name.drawPoints = namePoints;
    return wideCells(name, {Col::Origin, Fit::Left, 17, 2, makerW, Col::Maker}, amountX, expiryX,
                     {{Col::Approval, Fit::Approval, 164, 2, 0, Col::None, 166, 164}, {Col::Pack, Fit::Left, 189, 2, 12}});
}

const QList<RuledSlip>& RuledSlips()
{
    static const QList<RuledSlip> slips{
        {1, &StockInKind, 5, {16, 88, 97, 108, 125, 143, 163, 188}, Format1Captions, format1Cells(17, 154)},
        {10, &SalesKind, 2, {16, 88, 97, 108, 125, 142, 163, 188}, Format1Captions, format1Cells(18, 153)},
        {3, &StockInKind, 2, {16, 44, 68, 88, 102, 111, 126, 144, 163, 188}, wideCaptions(22, 47),
         format3Cells(144, 154, Col::Origin, 164, 166, 164)},
        {12, &SalesKind, 2, {16, 44, 68, 88, 102, 111, 126, 143, 163, 188}, wideCaptions(22, 47),
         format3Cells(143, 153, Col::None, 166, 167, 166)},
        {4, &StockInKind, 2, {16, 38, 68, 88, 102, 111, 126, 144, 163, 188}, wideCaptions(20, 46),
         format4Cells(40, 28, 0, 22, 144, 154)},
        {13, &SalesKind, 2, {16, 35, 68, 88, 102, 111, 126, 143, 163, 188}, wideCaptions(19, 44),
         format4Cells(36, 30, 11, 20, 143, 153)},
    };
    return slips;
}

const RuledSlip* ruledSlip(int mode)
{
    return RowOfMode(RuledSlips(), mode);
}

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
    LineRole price;
    double smallCapsX;         // "(小写)："
    const char* totalControl;
    const char* shuoMing;
    double shuoMingDy;
    const char* shuoMing2;
    double signatureDy;
    const char* shuoMing3;     // nullptr: not printed
};

// Format 2's title, and its date's and number's captions, where the values before them end.
constexpr double Format2TitleY = 2;
constexpr double Format2DateX = 85;
constexpr double Format2NumberX = 145;

const Format2Kind Format2Kinds[] = {
    {2, "PrintRuKuDan", "XX医药公司药品验收进仓单(此标题可在选项设置)", nullptr, "供应商：", "入库日期：", "入库单号：",
     "cboGHS", true, "进 价", 0, 0, LineRole::Cost, 90, "lblRuKuSum",
     "单据说明：（白色：存根联，红色：财务联，绿色：仓库联，蓝色：购销组）", 2,
     "验收结论：以上药品质量均为合格，准予进仓。 验收人：       仓管员： ", 0, nullptr},
    {11, "PrintSaleDan", "XX医药有限公司药品销售单(此标题可在选项设置)", "(只作发票附件)  注：本单未加销货单位章无效",
     "客 户：", "开单日期：", "销售单号：", "cboKeHu", false, "售 价", 12, 5, LineRole::Sale, 100, "lblChuKuSum",
     "单据说明：（白色：存根联，红色：客户，黄色：财务，绿色：仓库，蓝色：随货同行）（可在选项中设置）", 1,
     "以上药品质量均为合格。 发货人：          出库复核：      签收人：", 3,
     "公司地址：广东省禾丰市(在选项设置地址等)  电话：(0XXX)XXXXXXXX  手机：13XXXXXXXXX"},
};

QString text(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

QString PartnerCode(const QString& name, bool supplier)
{
    auto& rs = supplier ? data::Shared().SupplierRs : data::Shared().CustomerRs;
    if (name.isEmpty() || !rs)
        return {};
    try {
        rs->setIndex(QStringLiteral("名称"));
        if (rs->seek(QStringLiteral("="), name) && !rs->noMatch())
            return QStringLiteral(" <") + rs->field(QStringLiteral("编号")).value().toString() + QLatin1Char('>');
    } catch (const std::exception&) {
        // A look-up that fails prints as a miss: the name alone still identifies the partner.
    }
    return {};
}

QString PartnerText(const QString& name, bool supplier)
{
    return name + PartnerCode(name, supplier);
}

void PrintPartner(SlipPage& page, const BandRoom& room, const QString& name, bool supplier)
{
    page.textInBand(room, name, PartnerCode(name, supplier));
}

// The catalogue's 商品名 of a drug code; blank when the code is unknown or the name is Null.
QString TradeName(const QString& code)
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

QString SlipExpiryFormat()
{
    const QString f = shell::Options().ExpiryFormat;
    return f.isEmpty() ? QStringLiteral("yyyy-MM-dd") : f;
}

QString SlipDateText(const QVariant& value)
{
    QDate d = value.toDate();
    if (!d.isValid())
        d = QDate::fromString(value.toString(), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("yyyy年MM月dd日")) : value.toString();
}

// The line's amount as the line prints it and the document stores it: rounded once to the cent,
// so a page's sum is the sum of its printed lines.
QString LineCell(const TblPrint& job, int row, data::LineRole role)
{
    const int column = job.columns[role];
    return column < 0 || !job.oGrd ? QString() : job.oGrd->textMatrix(row, column);
}

rt::Currency SlipLineAmount(const QString& qty, const QString& price)
{
    return rt::CentsOf(rt::LeadingNumber(qty) * rt::LeadingNumber(price));
}


QString SlipText(const char* section, const char* key, const QString& slipDefault)
{
    return settings::GetSetting(data::session().SettingsAppName, text(section), text(key), slipDefault);
}

namespace {

// A cell too wide for one line of w mm: the first line as many characters as fit, the rest on a
// second line cut to the same width (what fits neither is not printed).
void wrapCell(SlipPage& page, double x, double R, double w, const QString& cell)
{
    const QString first = page.cutTo(cell, w);
    if (first == cell) {
        page.textLeft(x, R + 2, cell);
        return;
    }
    page.textLeft(x, R + 0.8, first);
    page.textLeft(x, R + 4.2, page.cutTo(cell.right(cell.size() - first.size()), w));
}

void drawCell(SlipPage& page, const SlipCell& c, double x0, double R, const DocKind& kind,
              const std::function<QString(LineRole)>& cell)
{
    QString v = cell(roleOf(c.col, kind));
    if (v.isEmpty() && c.other != Col::None && c.fit != Fit::Joined)
        v = cell(roleOf(c.other, kind));
    const double x = x0 + c.x;
    switch (c.fit) {
    case Fit::Left:
        if (c.width > 0)
            v = page.cutTo(v, c.width);
        if (c.drawPoints > 0) { // measured at the data size, drawn a little larger
            page.setFontSize(c.drawPoints);
            page.textLeft(x, R + c.dy, v);
            page.setFontSize(10);
        } else {
            page.textLeft(x, R + c.dy, v);
        }
        break;
    case Fit::Right:
        page.textRight(x, R + c.dy, v);
        break;
    case Fit::Centred:
        page.textCentred(x, R + c.dy, v);
        break;
    case Fit::Price:
        page.textRightWithin(x, x0 + c.x2, R + c.dy, SlipPriceText(v, 3));
        break;
    case Fit::Amount:
        page.textRight(x, R + c.dy, rt::Format(rt::LeadingNumber(cell(LineRole::Quantity)) * rt::LeadingNumber(cell(kind.price)),
                                              QStringLiteral("0.00")));
        break;
    case Fit::Wrap:
        wrapCell(page, x, R, c.width, v);
        break;
    case Fit::Joined: {
        const QString second = cell(roleOf(c.other, kind));
        page.textLeft(x, R + c.dy, page.cutTo((c.chars1 ? v.left(c.chars1) : v) + QStringLiteral("、")
                                                  + (c.chars2 ? second.left(c.chars2) : second), c.width));
        break;
    }
    case Fit::Batch:
        if (v == QLatin1String(" ")) {
            page.textLeft(x0 + c.x3, R + 2, QStringLiteral("--")); // kept without batch numbers: no expiry
        } else {
            page.textCentred(x, R + 0.8, v);
            page.textCentred(x0 + c.x2, R + 4.2, rt::Format(cell(LineRole::Expiry), SlipExpiryFormat()));
        }
        break;
    case Fit::Approval:
        if (page.textWidth(v) <= 18 * page.k()) {
            page.textLeft(x, R + 2, v);
        } else {
            page.textLeft(x0 + c.x2, R + 0.8, SplitApprovalNumber(page, v, true));
            page.textLeft(x0 + c.x3, R + 4.2, SplitApprovalNumber(page, v, false));
        }
        break;
    }
}

} // namespace

void PrintRuledSlip(int mode, const TblPrint& job, const PrintState& s, SlipPage& page)
{
    const RuledSlip* slip = ruledSlip(mode);
    if (!slip)
        return;
    const DocKind& kind = *slip->kind;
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
        page.textCentredOver(x0, 200, y0 + slip->titleY, SlipText(kind.section, "Title", text(kind.title)));
        page.setUnderline(false);
        page.setBold(false);
        page.setFontSize(10);
        if (kind.title2)
            page.textCentredOver(x0, 200, y0 + SubTitleY, SlipText(kind.section, "Title2", text(kind.title2)));
        page.textLeft(x0, y0 + 12, text(kind.partnerCaption));
        page.textLeft(x0 + DateCaptionX, y0 + 12, QStringLiteral("开单日期："));
        page.textLeft(x0 + NumberCaptionX, y0 + 12, text(kind.numberCaption));

        page.setDrawWidth(2 * s.PrintScale);
        page.boxMm(x0, T, x0 + 200, B);
        page.setDrawWidth(1);
        for (int i = 1; i <= n + 2; ++i)
            page.lineMm(x0, T + 8 * i, x0 + 200, T + 8 * i);
        for (double x : slip->rules)
            page.lineMm(x0 + x, T, x0 + x, T + 8 * n + 8);

        for (const Caption& c : slip->captions)
            page.textLeft(x0 + c.x, T + c.dy, text(c.text));
        page.textLeft(x0 + 2, sumY, QStringLiteral("本页金额(大写)："));
        page.textLeft(x0 + 110, sumY, QStringLiteral("(小写)："));
        page.textLeft(x0 + 155, sumY, QStringLiteral("本单合计："));

        const QString operatorName = data::session().CurrentOperator;
        if (kind.shuoMing3) {
            page.setFontSize(9);
            page.textLeft(x0, B + 1, SlipText(kind.section, "ShuoMing", text(kind.shuoMing)));
            page.textLeft(x0, B + 9, SlipText(kind.section, "ShuoMing4", text(kind.shuoMing4)));
            page.setFontSize(10);
            page.textLeft(x0 + 80, B + 9, SlipText(kind.section, "ShuoMing2", text(kind.shuoMing2)));
            page.textLeft(x0 + 175, B + 9, QStringLiteral("制单：") + operatorName);
            page.setFontSize(9);
            page.textLeft(x0, B + 5, SlipText(kind.section, "ShuoMing3", text(kind.shuoMing3)));
        } else {
            page.setFontSize(9);
            page.textLeft(x0 + 2, B + 2, SlipText(kind.section, "ShuoMing", text(kind.shuoMing)));
            page.setFontSize(10);
            page.textLeft(x0 + 2, B + 6.5, SlipText(kind.section, "ShuoMing2", text(kind.shuoMing2)));
            page.textLeft(x0 + 155, B + 6.5, QStringLiteral("(业务)制单：") + operatorName);
        }
    }

    page.setFontSize(10);
    page.setUnderline(false);
    page.setBold(false);
    // Each value's room ends at the next caption, and the band lies between the title (or the
    // sub-title) and the table; pre-printed forms have them in the same places.
    const double bandTop = kind.title2 ? y0 + SubTitleY + page.lineHeightMm(10) : y0 + slip->titleY + page.lineHeightMm(16);
    const HeaderBand band{y0 + 12, bandTop, T, x0 + 200, {x0, x0 + DateCaptionX, x0 + NumberCaptionX}};
    PrintPartner(page, band.roomFrom(x0 + kind.partnerX), job.headerText(text(kind.partnerControl)), kind.supplier);
    page.textInBand(band.roomFrom(x0 + 108), SlipDateText(job.header.value(QStringLiteral("dtpDate"))), {});
    page.textInBand(band.roomFrom(x0 + 168), job.headerText(QStringLiteral("txtDanHao")), {});

    rt::Currency pageSum;
    int c = 0;
    for (int row : s.pageLines()) {
        ++c;
        const std::function<QString(LineRole)> cell = [&](LineRole role) { return LineCell(job, row, role); };
        const double R = T + 8 * c;
        for (const SlipCell& cellDef : slip->cells)
            drawCell(page, cellDef, x0, R, kind, cell);
        pageSum += SlipLineAmount(cell(LineRole::Quantity), cell(kind.price));
    }

    page.textLeft(x0 + 39, sumY, AmountInCapitals(pageSum.toString()));
    page.textRight(x0 + 142, sumY, rt::Format(pageSum.toDouble(), QStringLiteral("0.00")));
    page.textLeft(x0 + 175, sumY, job.headerText(text(kind.totalControl)));
    page.textLeft(x0 + 176, B + 2, PageCounterText(s));
}

void PrintSlip2(int mode, const TblPrint& job, const PrintState& s, SlipPage& page)
{
    const Format2Kind* kind = RowOfMode(Format2Kinds, mode);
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
        page.textCentredOver(x0, 200, y0 + Format2TitleY, SlipText(kind->section, "Title", text(kind->title)));
        page.setBold(false);
        page.setUnderline(false);
        page.setFontSize(9);
        if (kind->title2)
            page.textCentredOver(x0, 200, y0 + SubTitleY, SlipText(kind->section, "Title2", text(kind->title2)));
        page.textLeft(x0, y0 + 12, text(kind->partnerCaption));
        page.textLeft(x0 + Format2DateX, y0 + 12, text(kind->dateCaption));
        page.textLeft(x0 + Format2NumberX, y0 + 12, text(kind->numberCaption));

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
    // Between the title (or the sub-title) and the table, as on the ruled slips; overlay prints
    // the line and the table 2 mm higher.
    const double bandTop = kind->title2 ? y0 + SubTitleY + page.lineHeightMm(9) : y0 + Format2TitleY + page.lineHeightMm(14);
    const HeaderBand band{T - 5, bandTop, T, x0 + 200, {x0, x0 + Format2DateX, x0 + Format2NumberX}};
    PrintPartner(page, band.roomFrom(x0 + 16), job.headerText(text(kind->partnerControl)), kind->supplier);
    page.textInBand(band.roomFrom(x0 + 103), SlipDateText(job.header.value(QStringLiteral("dtpDate"))), {});
    page.textInBand(band.roomFrom(x0 + 163), job.headerText(QStringLiteral("txtDanHao")), {});

    rt::Currency pageSum;
    int r = 0;
    for (int row : s.pageLines()) {
        ++r;
        const auto cell = [&](LineRole role) { return LineCell(job, row, role); };
        const double y = T + 5 * r + 1;
        const QString name = cell(LineRole::Name);
        const QString quantity = cell(LineRole::Quantity);
        const QString price = cell(kind->price);
        const QString origin = cell(LineRole::Origin);
        page.textCentred(x0 + 9, y, cell(LineRole::Code));
        page.textLeft(x0 + 17, y, kind->nameChars ? name.left(kind->nameChars) : page.cutTo(name, 27));
        page.textLeft(x0 + 57, y, page.cutTo(cell(LineRole::Spec), 22));
        page.textLeft(x0 + 81, y, cell(LineRole::Unit));
        page.textRight(x0 + 100, y, quantity);
        page.textRightWithin(x0 + 116, x0 + 101.5, y, SlipPriceText(price, 3));
        page.textRight(x0 + 133, y, rt::Format(rt::LeadingNumber(quantity) * rt::LeadingNumber(price), QStringLiteral("0.00")));
        page.textLeft(x0 + 134, y, kind->originChars ? origin.left(kind->originChars) : origin);
        page.textLeft(x0 + 153, y, cell(LineRole::Batch));
        page.textCentred(x0 + 176, y, rt::Format(cell(LineRole::Expiry), SlipExpiryFormat()));
        page.textRightWithin(x0 + 199, x0 + 185.5, y, rt::PriceText(rt::LeadingNumber(cell(LineRole::Retail)), 2));
        pageSum += SlipLineAmount(quantity, price);
    }

    page.textLeft(x0 + 28, sumY, AmountInCapitals(pageSum.toString()));
    page.textRight(x0 + 133, sumY, rt::Format(pageSum.toDouble(), QStringLiteral("0.00")));
    page.textLeft(x0 + 165, sumY, job.headerText(text(kind->totalControl)));
    page.textLeft(x0 + 175, T + (n + 2) * 5 + 1, PageCounterText(s));
}

void PrintAcceptanceRecord(const TblPrint& job, const PrintState& s, SlipPage& page)
{
    const double x0 = s.sngLeft;
    const double y0 = s.sngTop;
    const double T = y0 + 20;
    constexpr double TitleY = 2;
    constexpr double NumberCaptionX = 80; // where the supplier's room ends
    const struct { double x; const char* caption; } heading[] = {
        {1, "供货单位："}, {NumberCaptionX, "入库单号："}, {136, "到货日期："}, {163, "年"}, {175, "月"}, {186, "日"},
    };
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
        page.textCentredOver(x0, 200, y0 + TitleY, SlipText("PrintRuKuDan", "Title", QStringLiteral("XX医药公司药品验收进仓单(此标题可在选项设置)")));
        page.setFontSize(10);
        page.setBold(false);
        page.setUnderline(false);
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
    // Each value up to the next caption, between the title and the table.
    HeaderBand band{T - 4, y0 + TitleY + page.lineHeightMm(16), T, x0 + 197, {}};
    for (const auto& h : heading)
        band.captions << x0 + h.x;
    PrintPartner(page, band.roomFrom(x0 + 19), job.headerText(QStringLiteral("cboGHS")), true);
    page.textInBand(band.roomFrom(x0 + 100), job.headerText(QStringLiteral("txtDanHao")), {});
    page.textInBand(band.roomFrom(x0 + 155), QString::number(today.year()), {});
    page.textInBand(band.roomFrom(x0 + 170), QString::number(today.month()), {});
    page.textInBand(band.roomFrom(x0 + 180), QString::number(today.day()), {});

    int n = 0;
    for (int row : s.pageLines()) {
        ++n;
        const auto cell = [&](LineRole role) { return LineCell(job, row, role); };
        const double y1 = T + n * 4.3 + 4;
        const double y2 = T + n * 4.3 + 33;
        const QString origin = cell(LineRole::Origin);
        page.textLeft(x0 + 3, y1, page.cutTo(cell(LineRole::Name), 43));
        page.textLeft(x0 + 47, y1, page.cutTo(TradeName(cell(LineRole::Code)), 34));
        page.textLeft(x0 + 83, y1, page.cutTo(cell(LineRole::Form), 15));
        page.textLeft(x0 + 99, y1, page.cutTo(cell(LineRole::Spec), 15));
        page.textLeft(x0 + 115, y1, cell(LineRole::Unit));
        page.textRight(x0 + 136, y1, cell(LineRole::Quantity));
        page.textLeft(x0 + 152, y1, page.cutTo(origin.isEmpty() ? cell(LineRole::Maker) : origin, 45));
        page.textLeft(x0 + 3, y2, page.cutTo(cell(LineRole::Approval), 43));
        page.textLeft(x0 + 47, y2, page.cutTo(cell(LineRole::Batch), 34));
        page.textLeft(x0 + 83, y2, page.cutTo(cell(LineRole::Expiry), 34));
    }
    page.textLeft(x0 + 16, T + 61, job.headerText(QStringLiteral("txtYaoPingKaiJi")));
    page.textLeft(x0 + 93, T + 61, job.headerText(QStringLiteral("txtCangGuanYuan")));
    page.textLeft(x0 + 162, T + 61, job.headerText(QStringLiteral("txtCaiGouYuan")));
}

void RegisterSlipLayouts()
{
    for (const RuledSlip& r : RuledSlips()) {
        const int mode = r.mode;
        RegisterSlipPageLayout(mode, [mode](const TblPrint& job, const PrintState& state, SlipPage& page) {
            PrintRuledSlip(mode, job, state, page);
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
