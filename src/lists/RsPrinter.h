// Draws the records of a source as a ruled table, one page per call, on a printer page or on
// the preview's page picture: the header row of field names (PrintFields), one page of rows
// (PrintOut), and on the page where the records run out a "合计" row with the totals of the
// numeric columns. The print designer owns one, feeds it its layout and places the texts
// around the table from CurX/CurY.
//
// Units: PosLeft/PosTop and the results are target pixels; column widths, RowHeight and
// RoundX/RoundY are twips; VSpace, HSpace, GridWidth, BoarderWidth and BoarderDistance are
// design pixels, multiplied by PixelFactor (target pixels per design pixel: the screen's
// twips per pixel over the printer's on a printer, 1 / Bi on the page picture).
#pragma once

#include "platform/dao/fieldinfo.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

class QPainter;
class QPaintDevice;
class QWidget;

namespace qz::lists {

class PagedSource;
class RecordPages;

// Where a page is drawn: the painter (its font is the text font), whether it is a printer,
// its resolution in twips per pixel, and the preview scale Bi (screen targets only).
struct RsTarget {
    QPainter* painter = nullptr;
    bool printer = false;
    double twipsPerPixelX = 15;
    double twipsPerPixelY = 15;
    double screenTwipsPerPixelX = 15; // for the printer's PixelFactor
    double Bi = 1;                    // the preview's scale divisor

    // A printer page of `device` (its resolution) drawn with `painter`.
    static RsTarget onPrinter(QPainter& painter, const QPaintDevice& device);
    // The preview's page picture at scale `bi`.
    static RsTarget onScreen(QPainter& painter, const QWidget* picture, double bi);
    double pixelFactor() const { return printer ? screenTwipsPerPixelX / twipsPerPixelX : 1.0 / Bi; }
};

// The text a cell shows for a value of a field of `type` (Null: empty; Currency "0.00").
QString RsCellText(const QVariant& value, dao::FieldType type);

// Whether a cell's value prints whole on one line, never wrapped or cut: figures, dates and
// yes/no values (a cut figure reads as another figure). Only text wraps or is cut at its cell.
bool RsPrintedWhole(const QVariant& value, dao::FieldType type);

// The smallest a figure, date or yes/no value is printed: below it a figure is no longer read
// for what it is. Where a column is too narrow for it at this size, the designer widens the
// column rather than shrink the figure further.
constexpr double RsMinFigurePoints = 7;

// The font a figure is drawn in: `font`, made smaller where the text is wider than `width`
// pixels, so that the figure shows whole in its cell, but never below `minPoints` (a font set
// in points; a font already smaller stays as it is).
QFont RsFittingFont(const QFont& font, const QString& text, double width, double minPoints = 0);

class RsPrinter
{
public:
    RsPrinter();

    // Geometry and look (see the units above).
    double PosTop = 50;
    double PosLeft = 50;
    double VSpace = 5;
    double HSpace = 5;
    bool GridPrint = true;
    long GridColor = 0;
    long GridStyle = 0; // pen style: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none
    double GridWidth = 1;
    bool HorLines = false;
    bool VerLines = false;
    int RowsPerPage = 30;
    double RowHeight = 250;
    bool BoarderPrint = true;
    long BoarderWidth = 1;
    long BoarderColor = 0;
    double BoarderDistance = 5;
    long BoarderStyle = 0;
    bool WordWrap = false;
    double RoundX = 0;
    double RoundY = 0;
    long FillColor = 0xFFFFFF; // COLORREF &H00BBGGRR
    long TextColor = 0;
    double CurX = 0; // right edge of the table box after PrintOut
    double CurY = 0; // bottom edge of the table box after PrintOut
    QList<QVariant> ColFiled; // one per field: true = printed (Null counts as false)
    int iColNum = 0;          // printed fields − 1
    bool bCalcSUM = false;    // the kept totals are valid; clear it when the source changes

    void setColWidthStr(const QString& NewValue) { ColWidths = NewValue.split(QLatin1Char(',')); }
    void setColAlignStr(const QString& NewValue) { ColAligns = NewValue.split(QLatin1Char(',')); }
    // The source; not owned (the designer keeps it alive while printing).
    void setRowSource(RecordPages* vNewValue) { RowSource = vNewValue; }
    RecordPages* rowSource() const { return RowSource; }

    // The header row of field names at PosLeft/PosTop.
    void PrintFields(RsTarget& obj);
    // The rows of page PageNumber (from 1) below the header; a page past the end lowers
    // PageNumber to the last page.
    void PrintOut(RsTarget& obj, qint64& PageNumber);
    // The pages the source prints on: the records' and, where they fill their last page, the
    // totals row's page of its own; 0 without records.
    qint64 PageCount() const;
    // The page PrintOut draws when asked for PageNumber: a page past the end is the last page,
    // the one with the totals row (page 1 without records).
    qint64 DrawnPage(qint64 PageNumber) const;
    bool FinalPage() const { return m_finalPage; }
    // Whether the last PrintOut had a figure, date or yes/no value its column could not hold
    // even at the smallest size one is printed in (RsMinFigurePoints): the column is too narrow.
    bool FiguresCramped() const { return m_cramped; }
    // Whether the last PrintFields or PrintOut cut a text of `field` short (it ends in "…"):
    // its column is narrower than its name or a text of the page.
    bool TextCut(int field) const { return m_cut.value(field) || m_headerCut.value(field); }
    long GetWidth(const RsTarget& obj) const;
    // The printed fields whose cells (or the border after them) reach past `right` (target
    // pixels) in the layout as set: the columns a page that wide cannot show. Each is measured
    // with those before it that do not fit left out, as they are when the clerk leaves them out.
    QList<int> FieldsBeyond(const RsTarget& obj, double right) const;
    long GetHeight(const RsTarget& obj, bool Including_FieldNames) const;

    // The kept totals (valid while bCalcSUM), as the totals row shows them; empty for a
    // field without a total.
    QStringList totalTexts() const;
    // Works the totals out now where they are not kept yet, as the page that ends the records
    // would: what the totals row prints is then known before any page is laid out.
    void EnsureTotals()
    {
        if (!bCalcSUM && RowSource)
            computeSums();
    }

private:
    struct Pens;
    void fitColumnLists();
    double columnPixels(const RsTarget& obj, int field) const;
    void computeSums();
    bool printed(int field) const;

    QStringList ColWidths{QStringLiteral("1000"), QStringLiteral("1000"), QStringLiteral("1500"),
                          QStringLiteral("1500")};
    QStringList ColAligns{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    RecordPages* RowSource = nullptr;
    bool HeaderDrawn = false;
    bool m_finalPage = false;
    bool m_cramped = false;
    QList<bool> m_cut, m_headerCut; // per field, as TextCut tells
    // Per field: the total, kept as exact as its kind allows.
    struct ColSum {
        qint64 whole = 0; // Integer
        qint64 money = 0; // Currency, in ten-thousandths (rt::Currency)
        double real = 0;  // Single and Double, each added as the number it shows (rt::ShownSum)
    };
    QList<QVariantList> firstRecord();
    bool sumInEngine(PagedSource& source, const QList<int>& cols, const QList<dao::FieldType>& kinds,
                     QList<ColSum>& sums);
    QList<ColSum> ColSums;
    QList<dao::FieldType> m_sumTypes;
    QList<QVariantList> m_firstRecord; // read with the totals
    double BoxLeft = 0, BoxTop = 0, BoxRight = 0, BoxBottom = 0;
};

} // namespace qz::lists
