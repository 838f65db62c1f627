/*
 * Draws the sales slips of print modes 14, 15 and 20 on a SlipPage, one page per call.
 * RegisterSalesSlipLayouts hands the layouts to the page loop, which sets CurrentPage and then
 * calls them. Each first draws titles, rules, captions and notes, unless bTaoDa says the paper
 * already carries them. It then resets the font and draws the values: header fields through a
 * HeaderBand, the grid rows of pageLines, and what stands at the foot. Positions are millimetres,
 * shifted by sngLeft and sngTop so that form and values move together.
 */
#include "printing/salesslips.h"

#include "data/shareddata.h"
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

#include <QDate>

namespace qz::printing {

namespace {

// The cells of a sales line the slips print, by the roles the sales window gives its columns.
using R = data::LineRole;
// Price and Amount are the sale-side roles. Only the retail slip prints Amount as the grid holds
// it; the other two layouts multiply Qty by Price.
constexpr R Code = R::Code, Name = R::Name, GuiGe = R::Spec, Origin = R::Origin, Unit = R::Unit, Qty = R::Quantity,
            Price = R::Sale, Amount = R::SaleAmount, Batch = R::Batch, Expiry = R::Expiry, Maker = R::Maker, Form = R::Form,
            Pack = R::Packing;

// x is in millimetres from the slip's left offset, so the drawing loop adds x0; the height is the
// loop's, shared by a whole row of captions. The text is UTF-8 bytes and goes through text()
// before it is drawn.
struct Caption {
    double x;
    const char* text;
};

// Slip 5 and the sales record read their titles under this one section and the same keys, so a
// title stored there shows on both.
const char* const SaleSection = "PrintSaleDan";
const char* const SaleTitle = "XX医药有限公司药品销售单(此标题可在选项设置)";
// Our own credit line under the title of the sales slip 5 and the sales record.
const char* const SaleTitle2 = "XX医药有限公司  电话：(0XXX)XXXXXXXX";
// Where that line stands: the header band of both begins under it.
constexpr double SaleTitle2Y = 7.5;
// Used to draw the credit line and to measure it in saleBandTop, so a new size moves the header
// band's top along with it.
constexpr double SaleTitle2Points = 10;

QString text(const char* s)
{
    return QString::fromUtf8(s);
}

// 产地 stands in for an empty 生产企业.
QString makerOrOrigin(const QString& maker, const QString& origin)
{
    // Only a truly empty maker gives way to the origin; one holding a blank is printed as it is.
    return maker.isEmpty() ? origin : maker;
}

// The two titles the sales slip of format 5 and the sales record share, centred over 195 mm.
void drawSaleTitles(SlipPage& page, double x0, double y0)
{
    // Leaves the page at 10 points, neither bold nor underlined. Both callers draw their captions
    // straight afterwards without setting a font, so they depend on this.
    page.setFontSize(14);
    page.setBold(true);
    page.setUnderline(true);
    page.textCentredOver(x0, 195, y0 + 2, SlipText(SaleSection, "Title", text(SaleTitle)));
    page.setFontSize(SaleTitle2Points);
    page.setBold(false);
    page.setUnderline(false);
    page.textCentredOver(x0, 195, y0 + SaleTitle2Y, SlipText(SaleSection, "Title2", text(SaleTitle2)));
}

// The top of the header band of the sales slip 5 and the sales record: under the credit line.
double saleBandTop(const SlipPage& page, double y0)
{
    // The height comes from the credit line's own points, not the font in force, so the result is
    // the same on overlay, where no title has been drawn.
    return y0 + SaleTitle2Y + page.lineHeightMm(SaleTitle2Points);
}

} // namespace

// The foot is placed from PageRows while the box and its rules are fixed, so the two agree only at
// the 8 rows the mode table gives mode 14. Then the sum line is at T + 54.5, between the rules at
// 53 and 60, the counter at T + 61, inside the box that ends at 66, and underY at T + 67, just
// below it.
void PrintSalesSlip5(const TblPrint& job, const PrintState& s, SlipPage& page)
{
    const double x0 = s.sngLeft;
    const double y0 = s.sngTop;
    const double T = y0 + 15;
    const int L = s.PageRows;
    const double S = T + (L + 1) * 5.5 + 5;          // the sum line
    const double counterY = T + (L + 2) * 5.5 + 6;   // ShuoMing and the page counter, inside the box
    const double underY = T + (L + 4) * 5.5 + 1;     // the lines under the box
    // These place the captions and also bound the values in the band below, so a caption that
    // moves takes the end of its neighbour's room with it.
    constexpr double DateCaptionX = 84;               // where the customer's room ends
    constexpr double NumberCaptionX = 129;            // where the date's room ends

    if (!s.bTaoDa) {
        drawSaleTitles(page, x0, y0);
        page.textLeft(x0, y0 + 11, QStringLiteral("购货单位："));
        page.textLeft(x0 + DateCaptionX, y0 + 11, QStringLiteral("开票日期："));
        page.textLeft(x0 + NumberCaptionX, y0 + 11, QStringLiteral("销售单号："));

        // Scaled with the page, so that frame and rules thin out with the preview zoom as the text
        // does.
        page.setDrawWidth(2 * s.PrintScale);
        page.boxMm(x0, T, x0 + 195, T + 66);
        for (double y : {7.0, 53.0, 60.0})
            page.lineMm(x0, T + y, x0 + 195, T + y);
        // The columns stop at the rule at 53; the sum row and the counter row under it run the
        // full width.
        for (double x : {39, 60, 90, 99, 110, 127, 146, 166})
            page.lineMm(x0 + x, T, x0 + x, T + 53);
        static const Caption captions[] = {
            {3.5, "品 名 及 剂 型"}, {44, "规  格"}, {63, "生产企业(产地)"}, {91, "单位"}, {100, "数 量"},
            {115, "单 价"}, {133, "金 额"}, {152, "批号"}, {170, "有效期"},
        };
        for (const Caption& c : captions)
            page.textLeft(x0 + c.x, T + 2, text(c.text));
        page.textLeft(x0 + 2, S, QStringLiteral("本页金额(大写)："));
        page.textLeft(x0 + 110, S, QStringLiteral("(小写)："));
        page.textLeft(x0 + 155, S, QStringLiteral("本单合计："));

        page.setFontSize(9);
        page.textLeft(x0 + 2, counterY, SlipText(SaleSection, "ShuoMing",
            QStringLiteral("单据说明：（白色：存根联，红色：客户，黄色：财务，绿色：仓库，蓝色：随货同行）（可在选项中设置）")));
        page.textLeft(x0, underY, SlipText(SaleSection, "ShuoMing4", QStringLiteral("以上药品质量均合格,非质量问题退货不超10天")));
        page.setFontSize(10);
        page.textLeft(x0 + 80, underY, SlipText(SaleSection, "ShuoMing2", QStringLiteral("发货人：       出库复核：     签收人：")));
        page.textLeft(x0 + 175, underY, QStringLiteral("制单：") + data::session().CurrentOperator);
        page.setFontSize(9);
        page.textLeft(x0, underY + 4, SlipText(SaleSection, "ShuoMing3",
            QStringLiteral("公司地址：广东省禾丰市(在选项设置地址等)  电话：(0XXX)XXXXXXXX  手机：13XXXXXXXXX")));
    }

    // The notes above end at 9 points, and on overlay nothing above has run at all. Setting all
    // three here gives the values the same face either way.
    page.setFontSize(10);
    page.setBold(false);
    page.setUnderline(false);
    // The line is T - 4, which is y0 + 11, where the captions stand. The captions count on overlay
    // too, as the form has them printed: the customer gets 16 to 84 mm, the date 100 to 129, and
    // the number 145 to the frame at 195.
    const HeaderBand band{T - 4, saleBandTop(page, y0), T, x0 + 195, {x0, x0 + DateCaptionX, x0 + NumberCaptionX}};
    PrintPartner(page, band.roomFrom(x0 + 16), job.headerText(QStringLiteral("cboKeHu")), false);
    page.textInBand(band.roomFrom(x0 + 100), SlipDateText(job.header.value(QStringLiteral("dtpDate"))), {});
    page.textInBand(band.roomFrom(x0 + 145), job.headerText(QStringLiteral("txtDanHao")), {});

    // Starts from zero on each call, so it covers this page only. The total of the whole slip is
    // not added up here but taken from the header text lblChuKuSum.
    rt::Currency pageSum;
    int n = 0;
    for (int row : s.pageLines()) {
        ++n;
        const auto cell = [&](R role) { return LineCell(job, row, role); };
        const double Y = T + n * 5.5 + 3;
        // Name and form are cut as one text: from 1 mm, 36 mm wide, it ends at 37, short of the
        // rule at 39. A long name can push the form out, and an empty form still leaves the slash.
        page.textLeft(x0 + 1, Y, page.cutTo(cell(Name) + QLatin1Char('/') + cell(Form), 36));
        page.textLeft(x0 + 40, Y, page.cutTo(cell(GuiGe), 20));
        page.textLeft(x0 + 61, Y, page.cutTo(makerOrOrigin(cell(Maker), cell(Origin)), 28));
        page.textLeft(x0 + 92, Y - 1, cell(Unit));
        page.textRight(x0 + 108, Y, cell(Qty));
        // The left limit of 110.5 lies just inside the column rule at 110. A price with many
        // decimals is set smaller within those 16.5 mm instead of running into the quantity.
        page.textRightWithin(x0 + 127, x0 + 110.5, Y, SlipPriceText(cell(Price), 3));
        page.textRight(x0 + 144, Y, rt::Format(rt::LeadingNumber(cell(Qty)) * rt::LeadingNumber(cell(Price)),
                                               QStringLiteral("0.00")));
        if (cell(Batch) != QLatin1String(" ")) // one blank: a drug kept without batches
            page.textCentred(x0 + 155, Y, cell(Batch));
        // Centred by the cell as typed, so a shortened "yyyy-MM" sits where the full date would.
        const QString expiry = cell(Expiry);
        // printAt takes twips, and textWidth returns them, hence the factor k() here. textCentred
        // would centre by the shortened text instead.
        page.printAt((x0 + 177) * page.k() - page.textWidth(expiry) / 2, Y * page.k(),
                     rt::Format(expiry, SlipExpiryFormat()));
        pageSum += SlipLineAmount(cell(Qty), cell(Price));
    }

    // Capitals and figures are both made from pageSum, so the two cannot state different sums.
    page.textLeft(x0 + 39, S, AmountInCapitals(pageSum.toString()));
    page.textRight(x0 + 142, S, rt::Format(pageSum.toDouble(), QStringLiteral("0.00")));
    page.textLeft(x0 + 172, S, job.headerText(QStringLiteral("lblChuKuSum")));
    // Drawn on overlay as well, since it changes from page to page and no pre-printed form can
    // carry it.
    page.textLeft(x0 + 155, counterY, PageCounterText(s));
}

// Built for one line a page, the fixed count of mode 15. That line is drawn in two halves: at n =
// 1 the upper stands at T + 12.3, between the rules at 10 and 35, and the lower at T + 38.5,
// between 35 and 45.
void PrintSalesRecord(const TblPrint& job, const PrintState& s, SlipPage& page)
{
    const double x0 = s.sngLeft;
    const double y0 = s.sngTop;
    const double T = y0 + 20;
    constexpr double NumberCaptionX = 80; // where the customer's room ends
    // The year, month and day signs count as captions too, since the date is printed as three
    // separate values between them. The header band is built from this same table.
    static const Caption heading[] = {
        {1, "购货单位："}, {NumberCaptionX, "销售单号："}, {131, "开票日期："}, {162, "年"}, {174, "月"}, {186, "日"},
    };

    if (!s.bTaoDa) {
        drawSaleTitles(page, x0, y0);
        for (const Caption& c : heading)
            page.textLeft(x0 + c.x, y0 + 15, text(c.text));

        page.setDrawWidth(2 * s.PrintScale);
        page.boxMm(x0, T, x0 + 192, T + 55);
        // Back to a single width, so only the outer frame is heavy.
        page.setDrawWidth(1 * s.PrintScale);
        for (double y : {10.0, 35.0, 45.0})
            page.lineMm(x0, T + y, x0 + 192, T + y);
        for (double x : {39, 69, 84, 99, 141, 152, 164, 176})
            page.lineMm(x0 + x, T, x0 + x, T + 35);
        // The two lower rows have columns of their own, alternating a caption's cell and its
        // value's.
        for (double x : {18, 47, 65, 95, 113, 144, 162})
            page.lineMm(x0 + x, T + 35, x0 + x, T + 55);
        static const Caption upper[] = {
            {10, "通 用 名"}, {45, "商 品 名"}, {71, "剂 型"}, {85, "规 格"}, {106, "生 产 企 业"}, {142, "单位"},
            {154, "数量"}, {166, "单价"}, {179, "金额"},
        };
        static const Caption lower[] = {{1, "产品批号"}, {49, "有效期至"}, {96, "包  装"}, {145, "质量状况"}};
        static const Caption signOff[] = {{1, "开票人"}, {49, "保管人"}, {96, "复核人"}, {145, "提货人"}};
        for (const Caption& c : upper)
            page.textLeft(x0 + c.x, T + 2, text(c.text));
        for (const Caption& c : lower)
            page.textLeft(x0 + c.x, T + 38, text(c.text));
        for (const Caption& c : signOff)
            page.textLeft(x0 + c.x, T + 48, text(c.text));
    }

    page.setFontSize(10);
    page.setBold(false);
    page.setUnderline(false);
    // Taken once, so that year, month and day belong to the same date even around midnight. The
    // header's dtpDate is not used, and a reprint on another day carries that day's date.
    const QDate today = rt::Today(); // invoiced the day it is printed
    // Each value up to the next caption, between the credit line and the table.
    HeaderBand band{y0 + 15, saleBandTop(page, y0), T, x0 + 192, {}};
    // Gives the year 153 to 162 mm, the month 168 to 174 and the day 180 to 186, each ending at
    // the sign that follows it.
    for (const Caption& c : heading)
        band.captions << x0 + c.x;
    PrintPartner(page, band.roomFrom(x0 + 22), job.headerText(QStringLiteral("cboKeHu")), false);
    page.textInBand(band.roomFrom(x0 + 97), job.headerText(QStringLiteral("txtDanHao")), {});
    page.textInBand(band.roomFrom(x0 + 153), QString::number(today.year()), {});
    page.textInBand(band.roomFrom(x0 + 168), QString::number(today.month()), {});
    page.textInBand(band.roomFrom(x0 + 180), QString::number(today.day()), {});

    int n = 0;
    for (int row : s.pageLines()) {
        ++n;
        const auto cell = [&](R role) { return LineCell(job, row, role); };
        const double up = T + 4.3 * n + 8;
        const double low = T + 5.5 * n + 33;
        page.textLeft(x0 + 1, up, page.cutTo(cell(Name), 36));
        // The trade name is found from the line's code; the other texts of this row come from the
        // line's own cells.
        page.textLeft(x0 + 42, up, page.cutTo(TradeName(cell(Code)), 28));
        page.textLeft(x0 + 71, up, page.cutTo(cell(Form), 14));
        page.textLeft(x0 + 86, up, page.cutTo(cell(GuiGe), 14));
        page.textLeft(x0 + 102, up, page.cutTo(makerOrOrigin(cell(Maker), cell(Origin)), 40));
        page.textLeft(x0 + 142, up, cell(Unit));
        page.textRight(x0 + 163, up, cell(Qty));
        page.textRightWithin(x0 + 175, x0 + 164.5, up, SlipPriceText(cell(Price), 2));
        page.textRight(x0 + 190, up, rt::Format(rt::LeadingNumber(cell(Qty)) * rt::LeadingNumber(cell(Price)),
                                                QStringLiteral("0.0")));
        if (cell(Batch) != QLatin1String(" "))
            page.textLeft(x0 + 20, low, cell(Batch));
        page.textLeft(x0 + 70, low, rt::Format(cell(Expiry), SlipExpiryFormat()));
        page.textLeft(x0 + 120, low, cell(Pack));
        page.textLeft(x0 + 170, low, QStringLiteral("合格"));
        // The sign-off names go with the line: a page without one has none.
        page.textLeft(x0 + 25, T + 48, data::session().CurrentOperator);
        page.textLeft(x0 + 72, T + 48, job.headerText(QStringLiteral("txtCangGuanYuan")));
        page.textLeft(x0 + 162, T + 48, job.headerText(QStringLiteral("txtQingLingRen")));
    }
}

void PrintRetailSlip(const TblPrint& job, const PrintState& s, SlipPage& page)
{
    const char* const section = "PrintLinShu";
    const double x0 = s.sngLeft;
    const double y0 = s.sngTop;
    const double T = y0 + 12;
    constexpr double TitleY = 3, DateCaptionX = 2, NumberCaptionX = 55;

    if (!s.bTaoDa) {
        page.setFontSize(12);
        page.setUnderline(true);
        page.setBold(false);
        page.textCentredOver(x0, 93, y0 + TitleY, SlipText(section, "Title", QStringLiteral("药品零售单(此标题可在选项设置)")));
        page.setFontSize(9);
        page.setUnderline(false);
        page.textLeft(x0 + DateCaptionX, y0 + 7.8, QStringLiteral("日期："));
        page.textLeft(x0 + NumberCaptionX, y0 + 7.8, QStringLiteral("单号："));

        page.setDrawWidth(2 * s.PrintScale);
        page.boxMm(x0, T, x0 + 96, T + 28);
        // Not multiplied by the scale: the inner rules stay one device pixel wide at any preview
        // zoom.
        page.setDrawWidth(1);
        // The seventh rule falls on the frame's bottom edge at T + 28; the sixth, at T + 24,
        // closes the columns and opens the sum row.
        for (int i = 1; i <= 7; ++i)
            page.lineMm(x0, T + 4 * i, x0 + 96, T + 4 * i);
        for (double x : {8, 38, 51, 58, 72, 79})
            page.lineMm(x0 + x, T, x0 + x, T + 24);
        static const Caption captions[] = {
            {1, "序号"}, {18, "药品名称"}, {40, "规格"}, {51.5, "单位"}, {62.5, "单价"}, {72.5, "数量"}, {82.5, "金 额"},
        };
        for (const Caption& c : captions)
            page.textLeft(x0 + c.x, T + 0.6, text(c.text));
        page.textLeft(x0 + 2, T + 24.3, QStringLiteral("本页金额(大写)："));
        page.textLeft(x0 + 75, T + 24.3, QStringLiteral("￥："));

        page.setFontSize(8);
        page.textLeft(x0 + 2, T + 29, SlipText(section, "ShuoMing", QStringLiteral("票款及货额当面点清，出门概不退换")));
        page.setFontSize(9);
        page.textLeft(x0 + 57, T + 29, QStringLiteral("本单合计："));
        page.setFontSize(8);
        page.textLeft(x0 + 2, T + 33, SlipText(section, "ShuoMing2",
            QStringLiteral("XX大药房 地址：(在选项中设置) 电话：XXXXXXXX  多谢惠顾")));
    }

    page.setFontSize(9);
    page.setBold(false);
    page.setUnderline(false);
    const QVariant date = job.header.value(QStringLiteral("dtpDate"));
    // Each value up to the next caption, between the title and the table.
    const HeaderBand band{y0 + 7.8, y0 + TitleY + page.lineHeightMm(12), T, x0 + 96, {x0 + DateCaptionX, x0 + NumberCaptionX}};
    // A header value that is no date prints as its own text, and a missing one as nothing.
    page.textInBand(band.roomFrom(x0 + 13), date.toDate().isValid() ? rt::ShortDateText(date.toDate()) : date.toString(), {});
    page.textInBand(band.roomFrom(x0 + 65), job.headerText(QStringLiteral("txtDanHao")), {});

    // Sums this page only. Each line's amount goes through CentsOf before it is added, rather than
    // the finished sum.
    rt::Currency pageSum;
    int n = 0;
    for (int row : s.pageLines()) {
        ++n;
        const auto cell = [&](R role) { return LineCell(job, row, role); };
        const double y = T + 4 * n + 0.6;
        // Column 0 of the grid rather than n, which starts again at 1 on every page.
        page.textCentred(x0 + 4, y, job.oGrd->textMatrix(row, 0)); // the line's number
        QString name = page.cutTo(cell(Name), 28);
        // cutTo gives no sign of having cut, so the lengths are compared. The mark is added after
        // the fit to 28 mm and so comes on top of that width.
        if (name.size() < cell(Name).size())
            name += QStringLiteral("．"); // marks the cut; it may reach past the column
        page.textCentred(x0 + 24, y, name);
        page.textLeft(x0 + 38, y, page.cutTo(cell(GuiGe), 13));
        page.textLeft(x0 + 53, y, cell(Unit));
        page.textRightWithin(x0 + 70, x0 + 58.5, y, SlipPriceText(cell(Price), 3));
        page.textRight(x0 + 78, y, cell(Qty));
        page.textRight(x0 + 93, y, rt::Format(cell(Amount), QStringLiteral("0.00")));
        // The receipt adds what each line says it costs (its 金额), not quantity × price.
        pageSum += rt::CentsOf(rt::LeadingNumber(cell(Amount)));
    }

    page.textLeft(x0 + 29, T + 24.3, AmountInCapitals(pageSum.toString()));
    page.textRight(x0 + 93, T + 24.3, rt::Format(pageSum.toDouble(), QStringLiteral("0.00")));
    page.textLeft(x0 + 71.5, T + 29, job.headerText(QStringLiteral("lblChuKuSum")));
    page.textLeft(x0 + 90, T + 29, QStringLiteral("P%1/%2").arg(s.CurrentPage).arg(s.PageCount));
}

// Must run before one of these modes is printed: without an entry PrintJobPages draws nothing and
// returns 0. The numbers have to match the mode table, whose fixed rows (8, 1 and 5) and paper
// sizes the layouts are drawn for. Registering a mode again replaces its layout.
void RegisterSalesSlipLayouts()
{
    RegisterSlipPageLayout(14, PrintSalesSlip5);
    RegisterSlipPageLayout(15, PrintSalesRecord);
    RegisterSlipPageLayout(20, PrintRetailSlip);
}

} // namespace qz::printing
