/*
 * Draws the statistics sheets from a table with one row per mode, which holds the rules, columns,
 * sums and labels. A job carries its whole selection in its header; StatisticsSelection unpacks it
 * and finds values by record index and column name. StatisticsPageCount and PrintStatisticsPage
 * both take the lines per page from StatisticsPageRows, so counted and drawn pages divide the
 * selection alike. A page is drawn frame first, then its records while the page sums build up,
 * then the sums and the page counter. RegisterStatisticsSheets walks the same table, so a new row
 * is registered along with the others.
 */
#include "printing/movement/statisticssheets.h"

#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/runtime/rounding.h"
#include "printing/pagemodel.h"
#include "printing/printstate.h"
#include "printing/tblprint.h"
#include "shell/core/settingkeys.h"

#include <QDateTime>

#include <vector>

namespace qz::printing {

namespace {

enum class Cell { None, Text, Date, Money };
enum class Place { Left, Centred, Right };

// One column of a sheet: its heading, and the field it prints with placement and cut.
struct SheetColumn {
    // Positions in these tables are millimetres from the sheet's left edge. For a cell, x is the
    // left edge, the centre or the right edge of the text, depending on place.
    const char* heading;
    double headingX;
    const char* field;   // nullptr: the column stays empty (备注)
    Cell cell;
    Place place;
    double x;
    int chars;           // 0: whole
};

// A page sum shown in figures, right-aligned at x.
struct SheetSum {
    const char* field;
    double rightX;
};

// Fields are matched by name with the columns of the selection. A name not found there gives an
// empty cell and adds nothing to a sum, without any error.
struct SheetKind {
    int mode;
    shell::keys::StatisticsSheetKeys keys;
    std::vector<double> rules;
    std::vector<SheetColumn> columns;
    const char* capitalsLabel;
    // This field must also be listed in sums, since the capitals are taken from the sum of the
    // same name; otherwise none are printed.
    const char* capitalsField;   // the page sum spelled in capitals
    double smallCapsX;           // "(小写)："
    std::vector<SheetSum> sums;
    const char* totalLabel;
    double totalX;
    const char* totalPattern;
};

const std::vector<SheetKind>& SheetKinds()
{
    namespace k = shell::keys;
    // Built at the first call and kept, so the pointers sheetOf returns stay valid. In the
    // stock-in row the page sum ends at 165, not under its column at 175, because the total's
    // label starts at 170.
    static const std::vector<SheetKind> kinds = {
        {200, k::PrintSaleTongJi, {20, 45, 120, 135, 156},
         {{"日 期", 4, "日期", Cell::Date, Place::Centred, 10, 0},
          {"单 号", 27, "单号", Cell::Text, Place::Centred, 33, 0},
          {"客   户", 80, "客户", Cell::Text, Place::Left, 48, 20},
          {"签收人", 122, "签收人", Cell::Text, Place::Left, 122, 0},
          {"销售金额", 138, "销售金额", Cell::Money, Place::Right, 155, 0},
          {"备 注", 170, nullptr, Cell::None, Place::Left, 0, 0}},
         "本页金额(大写)：", "销售金额", 120, {{"销售金额", 155}}, "(本单总计)：", 158, "0.00"},
        {300, k::PrintRuKuTongJi, {20, 45, 110, 125, 140, 155, 175},
         {{"日 期", 4, "日期", Cell::Date, Place::Centred, 10, 0},
          {"单 号", 27, "单号", Cell::Text, Place::Centred, 33, 0},
          {"供 货 商", 70, "供货商", Cell::Text, Place::Left, 48, 17},
          {"药品会计", 111, "药品会计", Cell::Text, Place::Left, 111, 0},
          {"仓管员", 127, "仓管员", Cell::Text, Place::Left, 127, 0},
          {"采购员", 142, "采购员", Cell::Text, Place::Left, 142, 0},
          {"进价合计", 158, "进价合计", Cell::Money, Place::Right, 175, 0},
          {"备 注", 182, nullptr, Cell::None, Place::Left, 0, 0}},
         "本页金额(大写)：", "进价合计", 130, {{"进价合计", 165}}, "(本单)", 170, "0.0"},
        {400, k::PrintDiaoBoTongJi, {20, 45, 60, 75, 92, 110, 125, 140, 155, 175},
         {{"日 期", 4, "日期", Cell::Date, Place::Centred, 10, 0},
          {"单 号", 27, "单号", Cell::Text, Place::Centred, 33, 0},
          {"源库房", 47.5, "源库房", Cell::Text, Place::Left, 48, 0},
          {"目标库房", 60.5, "目标库房", Cell::Text, Place::Left, 63, 0},
          {"进价金额", 77, "进价合计", Cell::Money, Place::Right, 92, 0},
          {"售价金额", 94, "售价合计", Cell::Money, Place::Right, 110, 0},
          {"药品会计", 111, "药品会计", Cell::Text, Place::Left, 112, 0},
          {"仓管员", 127, "仓管员", Cell::Text, Place::Left, 127, 0},
          {"接收人", 142, "接收人", Cell::Text, Place::Left, 142, 0},
          {"差价金额", 158, "差价合计", Cell::Money, Place::Right, 175, 0},
          {"备 注", 182, nullptr, Cell::None, Place::Left, 0, 0}},
         "本页差价金额(大写)：", "差价合计", 130,
         {{"进价合计", 92}, {"售价合计", 110}, {"差价合计", 158}}, "(进价总计)：", 160, "0.00"},
    };
    return kinds;
}

const SheetKind* sheetOf(int mode)
{
    for (const SheetKind& s : SheetKinds())
        if (s.mode == mode)
            return &s;
    return nullptr;
}

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// A date cell: the day only. Headers from exchange files and older data carry a time of day,
// and the date column has room for the day alone (with the time it ran over the next column).
QString sheetDate(const QVariant& value)
{
    QDateTime t = value.toDateTime();
    // Text that does not convert directly is tried as date and time; if that fails too it is
    // returned whole, at whatever length.
    if (!t.isValid()) {
        const QString text = value.toString();
        t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!t.isValid())
            return text;
    }
    return rt::ShortDateText(t.date());
}

// A centred cell never starts left of the sheet's frame (left): a text wider than its column
// (a date field holding some other text) would otherwise lose its first characters off the paper.
void place(SlipPage& page, Place p, double left, double x, double y, const QString& text)
{
    // printAt takes the page's own units, hence the factor k() in the centred case, while textLeft
    // and textRight take millimetres. A date centred at 10 mm and 24 mm wide would start 2 mm left
    // of the frame, so it is moved to the frame's edge.
    switch (p) {
    case Place::Left: page.textLeft(x, y, text); break;
    case Place::Centred:
        page.printAt(qMax(left * page.k(), x * page.k() - page.textWidth(text) / 2), y * page.k(), text);
        break;
    case Place::Right: page.textRight(x, y, text); break;
    }
}

} // namespace

StatisticsSelection StatisticsSelection::FromJob(const TblPrint& job)
{
    // Entries of the wrong kind turn into empty lists and a default total, so such a job counts no
    // records.
    StatisticsSelection sel;
    sel.columns = job.header.value(QStringLiteral("StatisticsColumns")).toStringList();
    sel.records = job.header.value(QStringLiteral("StatisticsRecordset")).toList();
    sel.total = job.header.value(QStringLiteral("StatisticsTotal")).value<rt::Currency>();
    return sel;
}

QVariant StatisticsSelection::value(qsizetype record, const QString& column) const
{
    const qsizetype c = columns.indexOf(column);
    if (c < 0 || record < 0 || record >= records.size())
        return {};
    const QVariantList row = records.at(record).toList();
    // A record shorter than the column list gives Null for the columns it lacks.
    return c < row.size() ? row.at(c) : QVariant();
}

int StatisticsPageRows()
{
    const double v = rt::LeadingNumber(shell::ReadSetting(shell::keys::PrintSaleTongJi.GeShi));
    // Halves go to the even number: 12.5 gives 12 lines and 13.5 gives 14.
    const int rows = rt::RoundToInt16(v); // beyond 32767: the overflow error, as the count was always kept
    // At least one line a page, because StatisticsPageCount divides by this number.
    return rows < 1 ? 1 : rows;
}

int StatisticsPageCount(const TblPrint& job)
{
    const qsizetype records = StatisticsSelection::FromJob(job).count();
    const int rows = StatisticsPageRows();
    // Rounds up: 25 records at 12 lines give (25 + 11) / 12 = 3 pages. An empty selection gives 0
    // pages.
    return int((records + rows - 1) / rows);
}

void PrintStatisticsPage(const TblPrint& job, const PrintState& s, SlipPage& page)
{
    const SheetKind* kind = sheetOf(job.iPrintMode);
    // A page number below 1 would make the first record's index negative.
    if (!kind || s.CurrentPage < 1)
        return;
    const StatisticsSelection sel = StatisticsSelection::FromJob(job);
    const double L = s.sngLeft;
    const double S = s.sngTop;
    const double T = S + 17;
    // Taken from the setting as in StatisticsPageCount, not from s.PageRows; with a different
    // number here, records could repeat or fall between the counted pages.
    const int R = StatisticsPageRows();
    // The sheet has R + 2 bands of 8 mm: heading, R lines and sums. With R = 10 the sums stand at
    // T + 90, the box ends at T + 96 and the notes follow at T + 98 and T + 104.
    const double sumY = T + 8.0 * (R + 1) + 2;
    const auto setting = [](const shell::SettingKey& key) { return shell::ReadSetting(key); };

    page.setFontSize(16);
    page.setBold(true);
    page.setUnderline(true);
    page.textCentredOver(L, 200, S + 2, setting(kind->keys.Title));
    page.setFontSize(10);
    page.setBold(false);
    page.setUnderline(false);
    page.textCentredOver(L, 200, S + 8, setting(kind->keys.Title2));
    page.textLeft(L, S + 12, QStringLiteral("打印日期：") + rt::Format(rt::Today(), QStringLiteral("yyyy-MM-dd")));

    page.setDrawWidth(2 * s.PrintScale);
    page.boxMm(L, T, L + 200, T + 8.0 * (R + 2));
    page.setDrawWidth(1);
    for (int i = 1; i <= R + 2; ++i)
        page.lineMm(L, T + 8.0 * i, L + 200, T + 8.0 * i);
    // The column rules stop above the sum band, whose texts do not follow the columns.
    for (double x : kind->rules)
        page.lineMm(L + x, T, L + x, T + 8.0 * (R + 1));
    for (const SheetColumn& c : kind->columns)
        page.textLeft(L + c.headingX, T + 2, u(c.heading));

    page.textLeft(L + 2, sumY, u(kind->capitalsLabel));
    page.textLeft(L + kind->smallCapsX, sumY, QStringLiteral("(小写)："));
    // The pattern belongs to the sheet: the stock-in total shows one decimal, so 1234.56 reads
    // 1234.6, while its page sum keeps two.
    page.textLeft(L + kind->totalX, sumY, u(kind->totalLabel) + rt::Format(sel.total.toDouble(), u(kind->totalPattern)));

    page.setFontSize(9);
    page.textLeft(L + 2, T + 8.0 * (R + 2) + 2, setting(kind->keys.ShuoMing2));
    page.textLeft(L + 2, T + 8.0 * (R + 3), setting(kind->keys.ShuoMing3));

    // Back to 10 points before the cells, since centred and right-aligned text is measured at the
    // current size.
    page.setFontSize(10);
    std::vector<rt::Currency> sums(kind->sums.size());
    // Page 3 with 12 lines starts at record 24 and ends at 35, counted from 0. The product is
    // formed in qsizetype so that a large selection does not overflow an int.
    const qsizetype first = qsizetype(s.CurrentPage - 1) * R;
    for (int line = 1; line <= R; ++line) {
        const qsizetype record = first + line - 1;
        if (record >= sel.count())
            break; // the bands past the selection stay empty
        const double y = T + 8.0 * line + 2;
        for (const SheetColumn& c : kind->columns) {
            if (!c.field)
                continue;
            const QVariant v = sel.value(record, u(c.field));
            // A missing value leaves the cell blank; a money field would otherwise print 0.00.
            if (v.isNull())
                continue;
            QString text;
            switch (c.cell) {
            case Cell::Date: text = sheetDate(v); break;
            case Cell::Money: text = rt::Format(v.toDouble(), QStringLiteral("0.00")); break;
            // The cut counts characters, not width: 20 for the customer and 17 for the supplier,
            // with 0 for the whole text.
            case Cell::Text: text = c.chars ? v.toString().left(c.chars) : v.toString(); break;
            case Cell::None: break;
            }
            place(page, c.place, L, L + c.x, y, text);
        }
        // Sums are read from the record by field name, independent of the columns, and cover this
        // page's records only.
        for (size_t i = 0; i < kind->sums.size(); ++i) {
            const QVariant v = sel.value(record, u(kind->sums[i].field));
            if (!v.isNull())
                sums[i] += rt::Currency(v.toDouble());
        }
    }

    // Runs after the lines because the sums are complete only then; the frame has already set the
    // label in front of the capitals.
    for (size_t i = 0; i < kind->sums.size(); ++i)
        if (qstrcmp(kind->sums[i].field, kind->capitalsField) == 0)
            page.textLeft(L + 39, sumY, AmountInCapitals(sums[i].toString()));
    for (size_t i = 0; i < kind->sums.size(); ++i)
        page.textRight(L + kind->sums[i].rightX, sumY, rt::Format(sums[i].toDouble(), QStringLiteral("0.00")));
    page.textLeft(L + 176, T + 8.0 * (R + 2) + 2,
                  PageCounterText(s));
}

void RegisterStatisticsSheets()
{
    // The callbacks capture nothing from the row; the sheet is looked up again by the job's mode
    // when a page is drawn.
    for (const SheetKind& kind : SheetKinds())
        RegisterStatisticsPages(
            kind.mode, [](const TblPrint& job, const PrintState&) { return StatisticsPageCount(job); },
            [](const TblPrint& job, const PrintState& state, SlipPage& page) { PrintStatisticsPage(job, state, page); });
}

} // namespace qz::printing
