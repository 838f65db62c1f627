// The drawing surface of a slip: everything in twips (1440 per inch), texts anchored at their
// top, font sizes in points as drawn. A page layout talks only to this, so the same layout
// draws on the printer, a PDF, the preview paper, or a recording that a test compares.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;
class QPaintDevice;

namespace qz::print {

class SlipSurface {
public:
    virtual ~SlipSurface() = default;

    virtual void setFontSize(double points) = 0;
    virtual void setBold(bool on) = 0;
    virtual void setUnderline(bool on) = 0;
    virtual void setDrawWidth(int pixels) = 0;          // whole device pixels, at least 1
    virtual double textWidth(const QString& text) const = 0; // twips in the current font
    // Twips from the top of a line of the current font to its bottom (ascent and descent): how
    // far apart two lines stand that must not meet.
    virtual double lineHeight() const = 0;
    virtual void printAt(double x, double y, const QString& text) = 0; // top-left of the text
    virtual void line(double x1, double y1, double x2, double y2) = 0;
    virtual void box(double x1, double y1, double x2, double y2) = 0; // outline only
    // The page is complete: a printer job ends, a file turns to a new page.
    virtual void endDoc() = 0;
};

// Draws through a painter already begun on any device (the printer, a PDF, the preview paper).
// Widths and ascents come from the face's unhinted design metrics scaled to the point size, so
// a text measures the same on every device and a cut made on screen is the cut on paper.
class PainterSurface : public SlipSurface {
public:
    // face: the family every text is drawn in; onEndDoc runs at endDoc (nothing by default).
    PainterSurface(QPainter& painter, const QString& face, std::function<void()> onEndDoc = {});

    void setFontSize(double points) override;
    void setBold(bool on) override;
    void setUnderline(bool on) override;
    void setDrawWidth(int pixels) override;
    double textWidth(const QString& text) const override;
    double lineHeight() const override;
    void printAt(double x, double y, const QString& text) override;
    void line(double x1, double y1, double x2, double y2) override;
    void box(double x1, double y1, double x2, double y2) override;
    void endDoc() override;

    QPainter& painter() { return m_p; }
    // Device units of one drawing pixel: 1 on a printer or a screen; a PDF has no pixels of
    // its own and takes 1/600 inch, a printer dot's size (2.4 units at 1440 dpi).
    void setUnitsPerPixel(double units);
    static double PdfUnitsPerPixel(const QPaintDevice& device);

private:
    double px(double twips) const { return twips * m_dpi / 1440.0; }
    void applyFont();

    QPainter& m_p;
    std::function<void()> m_onEndDoc;
    double m_dpi;
    QFont m_font;
    double m_points = 10;
    double m_unitsPerPixel = 1;
    int m_drawWidth = 1;
};

// Logs every call as one line of text and measures by a fixed rule (an ASCII character is
// half an em, pt × 10 twips; any other character a full em, pt × 20; a line one em high),
// independent of fonts.
// Lines: "font 10", "bold 1", "underline 0", "width 2", "text 567 850 Abc",
// "line 0 0 100 100", "box 0 0 100 100", "endDoc"; numbers in twips, at most one decimal.
class RecordingSurface : public SlipSurface {
public:
    void setFontSize(double points) override;
    void setBold(bool on) override;
    void setUnderline(bool on) override;
    void setDrawWidth(int pixels) override;
    double textWidth(const QString& text) const override;
    double lineHeight() const override { return m_points * 20; }
    void printAt(double x, double y, const QString& text) override;
    void line(double x1, double y1, double x2, double y2) override;
    void box(double x1, double y1, double x2, double y2) override;
    void endDoc() override;

    const QStringList& calls() const { return m_calls; }
    void clear() { m_calls.clear(); }
    int pages() const { return int(m_calls.count(QStringLiteral("endDoc"))); }

    static QString number(double v);

private:
    QStringList m_calls;
    double m_points = 10;
};

} // namespace qz::print
