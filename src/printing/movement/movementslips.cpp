#include "printing/movement/movementslips.h"

#include "printing/movement/slipfacts.h"

#include "data/documenttotals.h"
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/ui/flexgrid.h"
#include "printing/pagemodel.h"
#include "printing/printstate.h"
#include "printing/stockinslips.h"
#include "printing/tblprint.h"
#include "shell/core/optionglobals.h"
#include "shell/core/settingkeys.h"

#include <QDate>

#include <initializer_list>
#include <vector>

namespace qz::printing {

namespace {

enum class Place { Left, Centre, Right };

// What a line cell prints.
enum class Value {
    Text,     // the grid cell as it stands
    Price,    // the grid cell's price with the decimals it has, at least format's; empty stays empty, a
              // text that is no number as typed; its left edge not past x2
    Amount,   // Val(col), or Val(col) × Val(times), under format; an empty cell gives 0
    NameLine, // the first 17 characters of col, "、", the dosage form
    SpecLine, // the first 10 characters of col, "、", the catalogue's maker cut to makerChars
    Expiry,   // the batch's 效期 under ExpiryFormat; nothing without a batch row
    Approval, // the catalogue's 批准文号, on two lines when wider than 16 mm
};

struct CellSpec {
    Value value;
    int col;
    int times;          // Amount: the second factor's column, 0 for none
    const char* format; // Price and Amount
    Place place;
    double x;           // Approval: x of the first of two lines
    double dy;
    double size;
    double x2 = 0;      // Approval: x of the second line and of a single line; Price: the column's left edge
};

struct Label {
    double x;
    const char* text;
};

// A header value: a control's text, or (control nullptr) the document date. Its room in the band
// runs to the next of the slip's labels, or to the frame's edge.
struct HeaderValue {
    const char* control;
    double x;
};

// One page accumulator: CCur(Val(col)), or CCur(Val(col) × Val(times)).
struct SumSpec {
    int col;
    int times;
};

struct MovementSlip {
    int mode;
    const char* textSection; // the section of the slip's texts, for the mode table
    shell::SettingKey title, shuoMing, shuoMing2;
    std::vector<Label> labels;
    std::vector<HeaderValue> values;
    std::vector<double> rules;
    std::vector<Label> headings; // x, and text; y from the heading table below
    std::vector<double> headingDy;
    std::vector<CellSpec> cells;
    int batchCol;   // 0: no batch, no batch look-up
    int makerChars;
    SumSpec capitalsSum, upperSum, lowerSum; // capitals also printed right at 162
    const char* sumFormat;
    const char* sumCaption;
    double totalLabelX, totalX;
    // A count's page: capitals the lines' profit or loss, upper Σ before-count × price rounded
    // once, lower upper + capitals (data::CountTotalsOf), as the window shows its totals.
    bool countTotals = false;
};

constexpr double Upper = 0.8, Lower = 4.2, Middle = 2;
constexpr double TitleY = 5, TitlePoints = 16;

// The cells every slip with a drug, a unit and a quantity begins with: the drug and its unit,
// the quantity, cost and sale price, their two amounts and the margin, all at 10 pt.
std::vector<CellSpec> quantityCells(double amountsX, double marginX, std::initializer_list<CellSpec> after)
{
    std::vector<CellSpec> cells = {
        {Value::Text, 1, 0, nullptr, Place::Centre, 9, Middle, 10},
        {Value::NameLine, 2, 0, nullptr, Place::Left, 17, Upper, 10},
        {Value::SpecLine, 3, 0, nullptr, Place::Left, 17, Lower, 10},
        {Value::Text, 4, 0, nullptr, Place::Left, 90, Middle, 10},
        {Value::Text, 5, 0, nullptr, Place::Right, 107, Middle, 10},
        {Value::Price, 6, 0, "0.000", Place::Right, 124, Upper, 10, 108.5},
        {Value::Price, 7, 0, "0.000", Place::Right, 124, Lower, 10, 108.5},
        {Value::Amount, 8, 0, "0.00", Place::Right, amountsX, Upper, 10},
        {Value::Amount, 9, 0, "0.00", Place::Right, amountsX, Lower, 10},
        {Value::Amount, 10, 0, "0.00", Place::Right, marginX, Middle, 10},
    };
    cells.insert(cells.end(), after);
    return cells;
}

// The transfer's frame: the quantity cells, then the batch, its expiry and the approval number.
std::vector<CellSpec> transferCells(double amountsX)
{
    return quantityCells(amountsX, 159,
                         {
                             // From the batch on the row is set at 9 pt, and so is what follows the rows.
                             {Value::Text, 11, 0, nullptr, Place::Left, 163, Upper, 9},
                             {Value::Expiry, 0, 0, nullptr, Place::Centre, 168, Lower, 9},
                             {Value::Approval, 0, 0, nullptr, Place::Left, 178, Middle, 9, 178},
                         });
}

const std::vector<Label> TransferHeadings = {
    {3.5, "编 号"}, {40, "药品名称 / 剂 型"}, {40, "规 格 / 生产企业"}, {89.5, "单位"}, {99, "数量"}, {112, "进 价"},
    {112, "售 价"}, {128, "进价合计"}, {128, "售价合计"}, {145, "进销差价"}, {165, "批号"}, {164, "有效期"}, {180, "批准文号"},
};
const std::vector<double> TransferHeadingDy = {Middle, Upper, Lower, Middle, Middle, Upper, Lower, Upper, Lower, Middle, Upper, Lower, Middle};

// A one-room slip of the transfer's frame (loss, requisition).
MovementSlip oneRoom(int mode, const char* section, const shell::SettingKey& title, const shell::SettingKey& shuoMing,
                     const shell::SettingKey& shuoMing2, const char* roomLabel, const char* numberLabel)
{
    return {mode, section, title, shuoMing, shuoMing2,
            {{0, roomLabel}, {90, "开单日期："}, {150, numberLabel}},
            {{"cboKF", 19}, {nullptr, 108}, {"txtDanHao", 168}},
            {16, 88, 97, 108, 125, 143, 159, 176}, TransferHeadings, TransferHeadingDy, transferCells(143),
            11, 10, {10, 0}, {8, 0}, {9, 0}, "0.00", "本页差价金额(大写)：", 165, 183};
}

const std::vector<MovementSlip>& Slips()
{
    namespace k = shell::keys;
    static const std::vector<MovementSlip> slips = {
        {30, "PrintDiaoBo", k::PrintDiaoBo::Title, k::PrintDiaoBo::ShuoMing, k::PrintDiaoBo::ShuoMing2,
         {{0, "拔出库房："}, {45, "拔入库房："}, {90, "开单日期："}, {150, "调拔单号："}},
         {{"cboKF", 19}, {"cboMuBiao", 68}, {nullptr, 108}, {"txtDanHao", 168}},
         {16, 88, 97, 108, 125, 143, 159, 176}, TransferHeadings, TransferHeadingDy, transferCells(142),
         11, 10, {10, 0}, {8, 0}, {9, 0}, "0.00", "本页差价金额(大写)：", 165, 183},
        oneRoom(120, "PrintSunHao", k::PrintSunHao::Title, k::PrintSunHao::ShuoMing, k::PrintSunHao::ShuoMing2,
                "报损库房：", "报损单号："),
        oneRoom(110, "PrintQingLing", k::PrintQingLing::Title, k::PrintQingLing::ShuoMing, k::PrintQingLing::ShuoMing2,
                "请领库房：", "请领单号："),
        {130, "PrintPanDian", k::PrintPanDian::Title, k::PrintPanDian::ShuoMing, k::PrintPanDian::ShuoMing2,
         {{0, "盘点库房："}, {90, "开单日期："}, {150, "盘点单号："}},
         {{"cboKF", 19}, {nullptr, 108}, {"txtDanHao", 168}},
         {16, 88, 96, 108, 125, 143, 158, 177},
         {{3.5, "编 号"}, {40, "药品名称 / 剂 型"}, {40, "规 格 / 生产企业"}, {89, "单位"}, {99, "进价"}, {112, "盘点前"},
          {112, "盘点后"}, {126, "盘点前合计"}, {126, "盘点后合计"}, {144, "损益金额"}, {165, "批号"}, {164, "有效期"},
          {180, "批准文号"}},
         TransferHeadingDy,
         // Every cell at 10 pt: the sums and the counter after the rows too.
         {{Value::Text, 1, 0, nullptr, Place::Centre, 9, Middle, 10},
          {Value::NameLine, 2, 0, nullptr, Place::Left, 17, Upper, 10},
          {Value::SpecLine, 3, 0, nullptr, Place::Left, 17, Lower, 10},
          {Value::Text, 4, 0, nullptr, Place::Left, 90, Middle, 10},
          {Value::Price, 8, 0, "0.00", Place::Right, 108, Middle, 10, 96.5},
          {Value::Text, 5, 0, nullptr, Place::Right, 124, Upper, 10},
          {Value::Text, 6, 0, nullptr, Place::Right, 124, Lower, 10},
          {Value::Amount, 5, 8, "0.0", Place::Right, 143, Upper, 10},
          {Value::Amount, 6, 8, "0.0", Place::Right, 143, Lower, 10},
          {Value::Amount, 9, 0, "0.0", Place::Right, 158, Middle, 10},
          {Value::Text, 10, 0, nullptr, Place::Left, 163, Upper, 10},
          {Value::Expiry, 0, 0, nullptr, Place::Centre, 168, Lower, 10},
          {Value::Approval, 0, 0, nullptr, Place::Left, 178, Middle, 10, 178}},
         10, 10, {9, 0}, {5, 8}, {6, 8}, "0.0", "本页损益金额(大写)：", 163, 181, true},
        {100, "PrintCaiGou", k::PrintCaiGou::Title, k::PrintCaiGou::ShuoMing, k::PrintCaiGou::ShuoMing2,
         {{0, "采购库房："}, {90, "开单日期："}, {150, "采购单号："}},
         {{nullptr, 108}, {"txtDanHao", 168}},
         {16, 88, 97, 108, 125, 145, 162, 175},
         {{3.5, "编 号"}, {40, "药品名称 / 剂 型"}, {40, "规 格 / 生产企业"}, {89.5, "单位"}, {99, "数量"}, {112, "进 价"},
          {112, "售 价"}, {128, "进价合计"}, {128, "售价合计"}, {147, "进销差价"}, {165, "批号"}, {180, "批准文号"}},
         {Middle, Upper, Lower, Middle, Middle, Upper, Lower, Upper, Lower, Middle, Middle, Middle},
         // No batch and no expiry: the 批号 column stays empty; 9 pt from the approval number on.
         quantityCells(144, 162, {{Value::Approval, 0, 0, nullptr, Place::Left, 177, Middle, 9, 176}}),
         0, 14, {10, 0}, {8, 0}, {9, 0}, "0.00", "本页差价金额(大写)：", 165, 183},
    };
    return slips;
}

const MovementSlip* slipOf(int mode)
{
    return RowOfMode(Slips(), mode);
}

QString text(const char* s)
{
    return QString::fromUtf8(s);
}

QString expiryText(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDate || v.metaType().id() == QMetaType::QDateTime)
        return rt::Format(v.toDate(), SlipExpiryFormat());
    return rt::Format(v.toString(), SlipExpiryFormat());
}

double amountOf(const ui::FlexGrid& grid, int row, int col, int times)
{
    double v = rt::LeadingNumber(grid.textMatrix(row, col));
    if (times)
        v *= rt::LeadingNumber(grid.textMatrix(row, times));
    return v;
}

// The decimals a number pattern always shows: "0.000" 3, "0.00" 2.
int decimalsOf(const char* pattern)
{
    const QString p = text(pattern);
    const qsizetype point = p.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(p.size() - point - 1);
}

void place(SlipPage& page, Place where, double x, double y, const QString& s)
{
    switch (where) {
    case Place::Left: page.textLeft(x, y, s); break;
    case Place::Centre: page.textCentred(x, y, s); break;
    case Place::Right: page.textRight(x, y, s); break;
    }
}

} // namespace

bool IsMovementSlipMode(int mode)
{
    return slipOf(mode) != nullptr;
}

void PrintMovementSlip(int mode, const TblPrint& job, const PrintState& s, SlipPage& page)
{
    const MovementSlip* slip = slipOf(mode);
    if (!slip)
        return;
    const double x0 = s.sngLeft;
    const double y0 = s.sngTop;
    const int R = s.PageRows;
    const double T = y0 + 17;
    const double sumY = T + 8 * (R + 1);
    const double notesY = T + 8 * (R + 2) + 2;

    // Look-ups and sums come before the first stroke: a look-up the database refuses, or a sum
    // beyond the money range, ends the job with nothing of this page drawn, never with a page
    // that looks complete but left something out.
    const QList<int> lines = s.pageLines();
    const ui::FlexGrid* grid = job.oGrd;
    const QString room = job.headerText(QStringLiteral("cboKF"));
    std::vector<SlipLineFacts> facts;
    rt::Currency capitals, upper, lower;
    for (int row : lines) {
        const QString batch = slip->batchCol ? grid->textMatrix(row, slip->batchCol) : QString();
        facts.push_back(LookUpSlipLine(grid->textMatrix(row, 1), batch, room, slip->batchCol != 0));
        // Each line's amount to the cent, as the document's totals add them.
        capitals += rt::CentsOf(amountOf(*grid, row, slip->capitalsSum.col, slip->capitalsSum.times));
        upper += rt::CentsOf(amountOf(*grid, row, slip->upperSum.col, slip->upperSum.times));
        lower += rt::CentsOf(amountOf(*grid, row, slip->lowerSum.col, slip->lowerSum.times));
    }
    if (slip->countTotals) {
        std::vector<data::CountLine> counted;
        std::vector<rt::Currency> amounts;
        for (int row : lines) {
            counted.push_back({amountOf(*grid, row, slip->upperSum.col, 0), amountOf(*grid, row, slip->lowerSum.col, 0),
                               amountOf(*grid, row, slip->upperSum.times, 0)});
            amounts.push_back(rt::CentsOf(amountOf(*grid, row, slip->capitalsSum.col, 0)));
        }
        const data::CountTotals t = data::CountTotalsOf(counted, &amounts);
        upper = t.before;
        lower = t.after;
    }

    if (!s.bTaoDa) {
        page.setFontSize(TitlePoints);
        page.setBold(true);
        page.setUnderline(true);
        page.textCentredOver(x0, 200, y0 + TitleY, shell::ReadSetting(slip->title));
        page.setFontSize(10);
        page.setBold(false);
        page.setUnderline(false);
        for (const Label& l : slip->labels)
            page.textLeft(x0 + l.x, y0 + 12, text(l.text));

        page.setDrawWidth(2 * s.PrintScale);
        page.boxMm(x0, T, x0 + 200, T + 8 * (R + 2));
        page.setDrawWidth(1);
        for (int i = 1; i <= R + 2; ++i)
            page.lineMm(x0, T + 8 * i, x0 + 200, T + 8 * i);
        for (double x : slip->rules)
            page.lineMm(x0 + x, T, x0 + x, sumY);
        for (size_t i = 0; i < slip->headings.size(); ++i)
            page.textLeft(x0 + slip->headings[i].x, T + slip->headingDy[i], text(slip->headings[i].text));

        page.textLeft(x0 + 2, sumY + 2, text(slip->sumCaption));
        page.textLeft(x0 + 110, sumY + 2, QStringLiteral("(小写)："));
        page.textLeft(x0 + slip->totalLabelX, sumY + 2, QStringLiteral("本单合计："));

        page.setFontSize(9);
        page.textLeft(x0 + 2, notesY, shell::ReadSetting(slip->shuoMing));
        page.setFontSize(10);
        const double signY = T + 8 * (R + 3) - 1.5;
        page.textLeft(x0 + 2, signY, shell::ReadSetting(slip->shuoMing2));
        page.textLeft(x0 + 155, signY, QStringLiteral("(业务)制单：") + data::session().CurrentOperator);
    }

    double size = 10;
    page.setFontSize(size);
    page.setBold(false);
    page.setUnderline(false);
    // Between the title and the table, up to the next label: a pre-printed form has the labels
    // in the same places.
    HeaderBand band{T - 5, y0 + TitleY + page.lineHeightMm(TitlePoints), T, x0 + 200, {}};
    for (const Label& l : slip->labels)
        band.captions << x0 + l.x;
    for (const HeaderValue& v : slip->values) {
        const QString value = v.control ? job.headerText(text(v.control))
                                        : rt::Format(job.header.value(QStringLiteral("dtpDate")).toDate(),
                                                     QStringLiteral("yyyy年MM月dd日"));
        page.textInBand(band.roomFrom(x0 + v.x), value, {});
    }

    for (int n = 1; n <= int(lines.size()); ++n) {
        const int row = lines[n - 1];
        const SlipLineFacts& fact = facts[size_t(n - 1)];
        const double Y = T + 8 * n;
        const auto cell = [&](int column) { return grid->textMatrix(row, column); };

        for (const CellSpec& c : slip->cells) {
            if (c.size != size)
                page.setFontSize(size = c.size);
            const double x = x0 + c.x;
            const double y = Y + c.dy;
            switch (c.value) {
            case Value::Text:
                place(page, c.place, x, y, cell(c.col));
                break;
            case Value::Price:
                page.textRightWithin(x, x0 + c.x2, y, SlipPriceText(cell(c.col), decimalsOf(c.format)));
                break;
            case Value::Amount:
                place(page, c.place, x, y, rt::Format(amountOf(*grid, row, c.col, c.times), text(c.format)));
                break;
            case Value::NameLine:
                if (fact.inCatalogue)
                    place(page, c.place, x, y,
                          cell(c.col).left(17) + QStringLiteral("、") + (fact.hasBatchRow ? fact.batchForm : fact.form));
                break;
            case Value::SpecLine:
                if (fact.inCatalogue)
                    place(page, c.place, x, y,
                          cell(c.col).left(10) + QStringLiteral("、") + fact.maker.left(slip->makerChars));
                break;
            case Value::Expiry:
                if (fact.hasBatchRow)
                    place(page, c.place, x, y, expiryText(fact.expiry));
                break;
            case Value::Approval:
                if (!fact.inCatalogue)
                    break;
                if (page.textWidth(fact.approval) <= 16 * page.k()) {
                    page.textLeft(x0 + c.x2, Y + Middle, fact.approval);
                } else {
                    page.textLeft(x, Y + Upper, SplitApprovalNumber(page, fact.approval, true));
                    page.textLeft(x0 + c.x2, Y + Lower, SplitApprovalNumber(page, fact.approval, false));
                }
                break;
            }
        }
    }

    const QString fmt = text(slip->sumFormat);
    page.textLeft(x0 + 39, sumY + 2, AmountInCapitals(capitals.toString()));
    page.textRight(x0 + 144, sumY, rt::Format(upper.toDouble(), fmt));
    page.textRight(x0 + 144, sumY + 3.5, rt::Format(lower.toDouble(), fmt));
    page.textRight(x0 + 162, sumY + 2, rt::Format(capitals.toDouble(), fmt));
    page.textLeft(x0 + slip->totalX, sumY + 2, job.headerText(QStringLiteral("lblMoney")));
    page.textLeft(x0 + 176, notesY, PageCounterText(s));
}

void RegisterMovementSlips()
{
    for (const MovementSlip& slip : Slips()) {
        const int mode = slip.mode;
        if (!FindSlipMode(mode))
            SlipModes().append(SlipMode{mode, slip.textSection, 0, QSizeF(240, 140)});
        RegisterSlipPageLayout(mode, [mode](const TblPrint& job, const PrintState& state, SlipPage& page) {
            PrintMovementSlip(mode, job, state, page);
        });
    }
}

} // namespace qz::printing
