/*
 * Draws one page of a goods-return slip, with the returned lines shown as negative figures.
 * PrintReturnSlip picks a variant from the return type in the job's header, lets drawFrame set
 * captions, rules and notes on plain paper, and then fills in the header values, the lines and the
 * sums. Each line joins grid cells with what LookUpSlipLine finds in the catalogue and the stock.
 * Frame and values are placed separately from the same left edge, top and row count, so a change
 * of position in one needs the same change in the other.
 */
#include "printing/movement/returnslip.h"

#include "printing/movement/slipfacts.h"

#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/dates.h"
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

#include <QDateTime>

namespace qz::printing {

namespace {

// ReturnVariantOf compares the type with row 0 alone and takes row 1 for the rest, so the order of
// the rows matters. Price and amount come from grid columns 6 and 8 in the first row, 7 and 9 in
// the second.
const ReturnVariant Variants[] = {
    {"入库退货", "供货商：", true, 6, 8, "lblRuKuSum"},
    {nullptr, "客 户：", false, 7, 9, "lblChuKuSum"},
};

// Grid columns of the return window's lines.
enum Col { Code = 1, Name = 2, GuiGe = 3, Unit = 4, Qty = 5, Batch = 11 };

// Millimetres below the slip's top. The header values are set at TableTop - 5 = 12, the height
// drawFrame gives their captions as a plain 12; change both together or they leave their common
// line.
constexpr double TableTop = 17;
constexpr double TitleY = 2;
constexpr double TitlePoints = 16;
// These offsets place the captions and also end the room of the value before them: the partner,
// starting at 16, has 90 - 16 = 74 mm.
constexpr double DateCaptionX = 90;
constexpr double NumberCaptionX = 150;

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// The expiry cell: a blank and the date in the options' form; a blank alone for the no-expiry
// date or a batch kept without one.
QString expiryText(const QVariant& value)
{
    QDate d = value.toDate();
    // Text that does not convert directly is tried again by its first ten characters, so a time
    // behind an ISO date does no harm.
    if (!d.isValid())
        d = QDate::fromString(value.toString().left(10), Qt::ISODate);
    if (!d.isValid() || d == rt::NoExpiryDate())
        return QStringLiteral(" ");
    return QLatin1Char(' ') + rt::Format(d, SlipExpiryFormat());
}

QString dateText(const QVariant& value)
{
    QDate d = value.toDate();
    if (!d.isValid())
        d = QDate::fromString(value.toString().left(10), Qt::ISODate);
    // Unlike the expiry cell, a value that is no date is printed as it stands instead of being
    // blanked.
    return d.isValid() ? rt::Format(d, QStringLiteral("yyyy年MM月dd日")) : value.toString();
}

// With R = 5 rows, the heading takes T to T + 8, the lines end at T + 48, the sum line at T + 52
// and the acceptance band at T + 58, the bottom of the box.
void drawFrame(const ReturnVariant& v, const PrintState& s, SlipPage& page)
{
    const double L = s.sngLeft;
    const double S = s.sngTop;
    const double T = S + TableTop;
    const int R = s.PageRows;

    page.setFontSize(TitlePoints);
    page.setBold(true);
    page.setUnderline(true);
    page.textCentredOver(L, 200, S + TitleY, shell::ReadSetting(shell::keys::PrintTuiHuo::Title));
    page.setFontSize(10);
    page.setBold(false);
    page.setUnderline(false);
    page.textLeft(L, S + 12, u(v.partnerLabel));
    page.textLeft(L + DateCaptionX, S + 12, QStringLiteral("开单日期："));
    page.textLeft(L + NumberCaptionX, S + 12, QStringLiteral("退货单号："));

    page.setDrawWidth(2 * s.PrintScale);
    page.boxMm(L, T, L + 200, T + 8 * R + 18);
    page.setDrawWidth(1);
    for (int i = 1; i <= R + 1; ++i)
        page.lineMm(L, T + 8 * i, L + 200, T + 8 * i);
    page.lineMm(L, T + 8 * R + 12, L + 200, T + 8 * R + 12);
    // These three rules run through heading and lines but stop above the sum line, which needs the
    // full width for its text.
    for (double x : {16.0, 88.0, 110.0})
        page.lineMm(L + x, T, L + x, T + 8 * R + 8);
    // Drawn through the heading only; below it PrintReturnSlip divides just the rows that hold a
    // line.
    for (double x : {121.0, 131.0, 148.0, 167.0})
        page.lineMm(L + x, T, L + x, T + 8);

    const struct { double x, dy; const char* text; } headings[] = {
        {3.5, 2, "编 号"}, {40, 0.8, "品名/剂型/规格"}, {40, 4.2, "生产企业 /批准文号"}, {95.6, 0.8, "批号"},
        {93.6, 4.2, "有效期"}, {112, 2, "单位"}, {123, 2, "数量"}, {135, 2, "单价"}, {152, 2, "金 额"}, {172, 2, "质量状况"},
    };
    for (const auto& h : headings)
        page.textLeft(L + h.x, T + h.dy, u(h.text));

    const double sumY = T + 8 * R + 8.5;
    page.textLeft(L + 2, sumY, QStringLiteral("本页退货金额(大写)："));
    page.textLeft(L + 110, sumY, QStringLiteral("(小写)："));
    page.textLeft(L + 155, sumY, QStringLiteral("本单合计："));
    const double bandY = T + 8 * R + 13;
    page.textLeft(L + 2, bandY, QStringLiteral("抽检批号："));
    page.textLeft(L + 42, bandY, QStringLiteral("数量："));
    page.textLeft(L + 82, bandY, QStringLiteral("验收结论："));
    page.textLeft(L + 122, bandY, QStringLiteral("备注："));

    page.setFontSize(9);
    page.textLeft(L + 2, T + 8 * R + 18.8, shell::ReadSetting(shell::keys::PrintTuiHuo::ShuoMing));
    page.setFontSize(10);
    page.textLeft(L + 2, T + 8 * R + 26, shell::ReadSetting(shell::keys::PrintTuiHuo::ShuoMing2));
    page.textLeft(L + 155, T + 8 * R + 26, QStringLiteral("(业务)制单：") + data::session().CurrentOperator);
    page.setFontSize(9);
    // The third note stands between the other two: they are at 18.8, 22 and 26 mm below the last
    // line's height, in the order first, third, second.
    page.textLeft(L + 2, T + 8 * R + 22, shell::ReadSetting(shell::keys::PrintTuiHuo::ShuoMing3));
}

} // namespace

const ReturnVariant& ReturnVariantOf(const QString& type)
{
    return type == u(Variants[0].type) ? Variants[0] : Variants[1];
}

void PrintReturnSlip(const TblPrint& job, const PrintState& s, SlipPage& page)
{
    const ReturnVariant& v = ReturnVariantOf(job.headerText(QStringLiteral("cboLeiXing")));
    const double L = s.sngLeft;
    const double S = s.sngTop;
    const double T = S + TableTop;
    const int R = s.PageRows;

    if (!s.bTaoDa)
        drawFrame(v, s, page);

    // Set again here because drawFrame is skipped for the pre-printed form, and centring and right
    // alignment measure the text at the current font.
    page.setFontSize(10);
    page.setBold(false);
    page.setUnderline(false);
    // Between the title and the table, each value up to the next caption, on plain paper as on
    // the pre-printed form.
    const HeaderBand band{T - 5, S + TitleY + page.lineHeightMm(TitlePoints), T, L + 200, {L, L + DateCaptionX, L + NumberCaptionX}};
    PrintPartner(page, band.roomFrom(L + 16), job.headerText(QStringLiteral("cboGYS")), v.supplier);
    page.textInBand(band.roomFrom(L + 108), dateText(job.header.value(QStringLiteral("dtpDate"))), {});
    page.textInBand(band.roomFrom(L + 168), job.headerText(QStringLiteral("txtDanHao")), {});

    const QString room = job.headerText(QStringLiteral("cboKF"));
    rt::Currency pageSum;
    int n = 0;
    // n, not the grid row, gives the height, so the first line of any page stands at T + 8, right
    // below the heading.
    for (int row : s.pageLines()) {
        ++n;
        const auto cell = [&](int column) { return job.oGrd->textMatrix(row, column); };
        const double Y = T + 8 * n;
        page.textCentred(L + 9, Y + 2, cell(Code));

        const SlipLineFacts fact = LookUpSlipLine(cell(Code), cell(Batch), room, true);
        // A code missing from the catalogue loses both description lines, even the name the grid
        // holds; the other cells still print.
        if (fact.inCatalogue) {
            // The batch's own form wins over the catalogue's, even when the batch row belongs to
            // another room.
            const QString form = fact.hasBatchRow ? fact.batchForm : fact.form;
            const QString nameLine = cell(Name).left(18) + QStringLiteral("、") + form + QStringLiteral("、") + cell(GuiGe).left(10);
            const QString makerLine = fact.maker.left(12) + QStringLiteral("、") + fact.approval.left(12);
            page.textLeft(L + 17, Y + 0.8, page.cutTo(nameLine, 70));
            page.textLeft(L + 17, Y + 4.2, page.cutTo(makerLine, 70));
        }
        page.textCentred(L + 100, Y + 0.8, cell(Batch));
        // Only a batch of the document's own room has the expiry the goods went out with.
        if (fact.hasBatchRow && fact.batchInRoom)
            page.textCentred(L + 99, Y + 4.2, expiryText(fact.expiry));
        page.textLeft(L + 113, Y + 0.4, cell(Unit));
        page.textLeft(L + 111, Y + 4.4, QStringLiteral("退货原因："));
        page.textRight(L + 130, Y + 0.3, QLatin1Char('-') + cell(Qty));
        // The price has 148 - 131.5 = 16.5 mm; a wider one is set in a smaller font instead of
        // crossing the rule at 131.
        page.textRightWithin(L + 148, L + 131.5, Y + 0.3, SlipPriceText(cell(v.priceColumn), 3));
        // A line without an amount prints the bare sign, not an amount of 0.00 it never had.
        const QString amountText = cell(v.amountColumn);
        const double amount = rt::LeadingNumber(amountText);
        page.textRight(L + 167, Y + 0.3,
                       QLatin1Char('-') + (amountText.trimmed().isEmpty() ? QString() : rt::Format(amount, QStringLiteral("0.00"))));
        // The sum adds the amounts as the grid holds them; the minus is only text put in front
        // when printing.
        pageSum += rt::CentsOf(amount);

        if (!s.bTaoDa)
            page.setDrawWidth(1);
        // The upper half of the row is divided into unit, quantity, price and amount, while the
        // lower half stays open for the return reason. These rules are drawn on the pre-printed
        // form too.
        for (double x : {121.0, 131.0, 148.0})
            page.lineMm(L + x, Y, L + x, Y + 4);
        page.lineMm(L + 167, Y, L + 167, Y + 8);
        page.lineMm(L + 110, Y + 4, L + 167, Y + 4);
    }

    const double sumY = T + 8 * R + 8.5;
    page.setFontSize(10);
    // A page sum of 120.50 reads (负)壹佰贰拾元伍角 here and -120.50 in figures.
    page.textLeft(L + 39, sumY, QStringLiteral("(负)") + AmountInCapitals(pageSum.toString()));
    page.textRight(L + 142, sumY, QLatin1Char('-') + rt::Format(pageSum.toDouble(), QStringLiteral("0.00")));
    // The document total is the window's caption text with a minus in front; it is not added up
    // here, as one page sees only its own lines.
    page.textLeft(L + 175, sumY, QLatin1Char('-') + job.headerText(u(v.totalControl)));
}

void RegisterReturnSlip()
{
    // The check keeps a repeated call from adding a second row for the mode.
    if (!FindSlipMode(140))
        SlipModes().append({140, "PrintTuiHuo", 0, {240, 140}});
    RegisterSlipPageLayout(140, [](const TblPrint& job, const PrintState& state, SlipPage& page) {
        PrintReturnSlip(job, state, page);
    });
}

} // namespace qz::printing
