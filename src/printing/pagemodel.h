// The page every slip layout draws on: positions in twips (56.7 per millimetre, times the
// print scale), texts anchored at their top, font size in points times the scale. It draws
// through a SlipSurface, so the printer, a PDF, the preview paper and a test's recording all
// place a text alike. The helpers below are the placement conventions the layouts share.
#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QPainter;

namespace qz::print { class SlipSurface; }

namespace qz::printing {

inline constexpr double TwipsPerMm = 56.7;

// The smallest size a text of a slip's header band is set in to make it fit: below it a name is
// no longer read for what it is (the printed lists keep their figures to the same size).
inline constexpr double SlipMinPoints = 7;

// A text's room in a slip's header band, millimetres from the paper's corner: from left to
// right on the line whose top is y, and the band between the title above (top) and the table
// below (bottom) that a second line may take.
struct BandRoom {
    double left = 0, right = 0;
    double y = 0;
    double top = 0, bottom = 0;
};

// A slip's header band, millimetres from the paper's corner: the line its values stand on, the
// title's foot above it and the table's top below it, the frame's right edge, and where every
// caption on the line begins (printed on plain paper or there on the pre-printed form). A value
// set in the room roomFrom gives it, through SlipPage::textInBand, never runs over the caption
// after it, however long it is.
struct HeaderBand {
    double y = 0;
    double top = 0, bottom = 0;
    double right = 0;
    QList<double> captions;

    // The room of a value that begins at x: up to the first caption right of x, else the frame's edge.
    BandRoom roomFrom(double x) const;
};

// How a text was set in its room: the size of its lines, the lines and their tops (mm).
struct BandFit {
    double points = 0;
    QStringList lines;
    QList<double> tops;
};

class SlipPage {
public:
    // Draws through painter (already begun on its device) at scale (1 when printing).
    SlipPage(QPainter& painter, double scale);
    // Draws on surface at scale.
    SlipPage(print::SlipSurface& surface, double scale);
    ~SlipPage();
    SlipPage(const SlipPage&) = delete;
    SlipPage& operator=(const SlipPage&) = delete;

    print::SlipSurface& surface() { return *m_surface; }

    double scale() const { return m_scale; }
    double k() const { return TwipsPerMm * m_scale; } // twips per millimetre on this page

    void setFontSize(double points);      // the layout's points; the scale is applied here
    void setBold(bool on);
    void setUnderline(bool on);
    void setDrawWidth(double width);      // whole device pixels, as the value rounds
    double textWidth(const QString& text) const; // twips
    double lineHeightMm(double points) const;    // a line of the face at the layout's points, top to bottom

    // Text with its top at (x, y) twips.
    void printAt(double x, double y, const QString& text);
    void line(double x1, double y1, double x2, double y2);
    void box(double x1, double y1, double x2, double y2);

    // The same in millimetres from the paper's corner.
    void textLeft(double x, double y, const QString& text) { printAt(x * k(), y * k(), text); }
    void textRight(double x, double y, const QString& text);
    void textCentred(double x, double y, const QString& text);
    void textCentredOver(double x, double w, double y, const QString& text);
    // Right edge at x, the left edge no further left than `left` (mm): a figure wider than that
    // room is drawn in a font small enough to fit, its top where the layout put it, rather than
    // cut or run into the next column.
    void textRightWithin(double x, double left, double y, const QString& text);
    QString cutTo(QString text, double wMm) const;
    // head, then tail (a code, never cut), in room at the current size. Where they fit they
    // print as the layout places them; else on one line smaller, down to SlipMinPoints, centred
    // on the same line; else on two lines inside the band at the size two lines allow; and only
    // where neither holds does head end in "…". Draws, and tells how.
    BandFit textInBand(const BandRoom& room, const QString& head, const QString& tail);
    void lineMm(double x1, double y1, double x2, double y2) { line(x1 * k(), y1 * k(), x2 * k(), y2 * k()); }
    void boxMm(double x1, double y1, double x2, double y2) { box(x1 * k(), y1 * k(), x2 * k(), y2 * k()); }

    // The face every slip prints in (宋体's stand-in, or a fallback when it is not installed).
    static QString FaceName();

private:
    // The largest size, in half points down from the current one, at which text is no wider
    // than room twips, but not below floor; the font is left at it.
    double shrinkToFit(const QString& text, double room, double floor);
    BandFit fitInBand(const BandRoom& room, const QString& head, const QString& tail);

    std::unique_ptr<print::SlipSurface> m_own; // made for a painter
    print::SlipSurface* m_surface;
    double m_scale;
    double m_points = 10; // the layout's size in force
};

// A unit price as a slip prints it: the cell's price with the decimals it has, at least those of
// the layout's own pattern ("0.000": 3, "0.00": 2), all fifteen significant digits of it, so the
// printed quantity × the printed price is the printed amount (12 prints 12.000, 0.01231 prints
// 0.01231, a 粒 of a box of 24 at 0.335 prints 0.0139583333333334). A text that is no number
// prints as it stands.
QString SlipPriceText(const QString& cell, int minDecimals);

// The two lines of an approval number too wide for its column (first or second line), measured
// in the page's current font.
QString SplitApprovalNumber(const SlipPage& page, const QString& text, bool first);

// The amount leading text in Chinese capital money numerals, rounded to fen as the figures are.
QString AmountInCapitals(const QString& text);

} // namespace qz::printing
