// Golden slips: a case folder holds the grid and header values a window hands to a print job
// (input.txt) and the texts that must stand on the page, each with its anchor and millimetres
// (expected.txt). The page is drawn on a recording device at 1440 dpi, where a device pixel is
// a twip, so every position compares exactly with the layout's own arithmetic.
//
// input.txt, one item a line ("\s" stands for a blank, "#" starts a comment):
//   mode 12 | page 2 | header <control> <text> | date <control> yyyy-MM-dd
//   setting <section> <key> <text> | cell <row> <column> <text> | rows <n>
// expected.txt: "L|R|C <x mm> <y mm> <text>" (left edge, right edge or centre; y the top), or
// "- <text>" for a text that must be absent. The PDF read-back checks the one-word "L" lines;
// "l" is a left edge checked on the recorded page only (a text another one runs into).
#pragma once

#include "data/shareddata.h"
#include "documents/documentfields.h"
#include "documents/fCHSalePX.h"
#include "documents/fCHyprk.h"
#include "platform/print/printscript.h"
#include "platform/runtime/format.h"
#include "platform/print/sharedprinter.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "printing/pagemodel.h"
#include "printing/printstate.h"
#include "printing/tblprint.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextItem>
#include <QtTest>

namespace golden {

struct DrawnText {
    QString text;
    double left, right, top; // mm
};

class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    QList<DrawnText> texts;
    QPaintDevice* device = nullptr;

    bool begin(QPaintDevice* d) override { device = d; return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawLines(const QLineF*, int) override {}
    void drawRects(const QRectF*, int) override {}
    Type type() const override { return QPaintEngine::User; }

    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        constexpr double twipsPerMm = 56.7;
        const QFontMetricsF fm(item.font(), device);
        const double left = p.x() / twipsPerMm;
        const double right = (p.x() + item.width()) / twipsPerMm;
        const double top = (p.y() - fm.ascent()) / twipsPerMm;
        // One drawn text may come as several items (a run of Han, then of Latin): join runs
        // that continue one another on the same line.
        if (!texts.isEmpty() && qAbs(texts.last().right - left) < 0.01 && qAbs(texts.last().top - top) < 0.3) {
            texts.last().text += item.text();
            texts.last().right = right;
            return;
        }
        texts << DrawnText{item.text(), left, right, top};
    }
};

class RecordingDevice : public QPaintDevice {
public:
    RecordingDevice() { m_engine.setActive(false); }
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QList<DrawnText>& texts() { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 250 * 57;
        case PdmHeight: return 150 * 57;
        case PdmWidthMM: return 250;
        case PdmHeightMM: return 150;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 1440;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    mutable RecordingEngine m_engine;
};

// The folder of a golden case: tests/fixtures/slips/<name>.
inline QString fixture(const char* name)
{
    return QStringLiteral(QZ_SLIP_FIXTURES "/") + QString::fromUtf8(name);
}

inline QString unescape(QString s)
{
    return s.replace(QStringLiteral("\\s"), QStringLiteral(" "));
}

// Where the grid of the window printing mode keeps each part of a line, as the window hands it
// to the job: the stock-in window's for modes 1 to 5, the sales window's for the others.
inline qz::data::LineColumns columnsOfMode(int mode)
{
    using namespace qz::documents;
    return ColumnsOf(mode >= 1 && mode <= 5 ? fCHyprk::Fields().lines : fCHSalePX::Fields().lines);
}

// Reads input.txt of dir into job, grid and the settings; returns the page to draw.
inline int loadInput(const QString& dir, qz::printing::TblPrint& job, qz::ui::FlexGrid& grid)
{
    QFile f(dir + QStringLiteral("/input.txt"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no input in %s", qPrintable(dir));
    int page = 1;
    grid.clear();
    grid.setCols(18);
    grid.setRows(20);
    job.oGrd = &grid;
    for (QString line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList p = line.split(QLatin1Char(' '));
        const auto rest = [&](int from) { return unescape(p.mid(from).join(QLatin1Char(' '))); };
        if (p[0] == QLatin1String("mode")) {
            job.iPrintMode = p[1].toInt();
            job.columns = columnsOfMode(job.iPrintMode);
        }
        else if (p[0] == QLatin1String("page"))
            page = p[1].toInt();
        else if (p[0] == QLatin1String("rows"))
            grid.setRows(p[1].toInt());
        else if (p[0] == QLatin1String("header"))
            job.header.insert(p[1], rest(2));
        else if (p[0] == QLatin1String("date"))
            job.header.insert(p[1], QDate::fromString(p[2], Qt::ISODate));
        else if (p[0] == QLatin1String("setting"))
            qz::settings::SaveSetting(qz::data::session().SettingsAppName, p[1], p[2], rest(3));
        else if (p[0] == QLatin1String("cell"))
            grid.setTextMatrix(p[1].toInt(), p[2].toInt(), rest(3));
    }
    return page;
}

using Layout = std::function<void(const qz::printing::TblPrint&, const qz::printing::PrintState&, qz::printing::SlipPage&)>;

// Draws the case's page with layout and compares it with expected.txt (0.05 mm).
inline void check(const QString& dir, const Layout& layout)
{
    qz::printing::TblPrint job;
    qz::ui::FlexGrid grid;
    const int pageNo = loadInput(dir, job, grid);
    qz::printing::PrintState state = qz::printing::ForJob(job);
    state.PrintScale = 1;
    state.CurrentPage = pageNo;
    RecordingDevice device;
    {
        QPainter painter(&device);
        qz::printing::SlipPage page(painter, 1);
        layout(job, state, page);
    }
    const QList<DrawnText>& drawn = device.texts();
    QString all;
    for (const DrawnText& d : drawn)
        all += QStringLiteral("%1 %2 %3 %4\n").arg(d.left, 0, 'f', 2).arg(d.right, 0, 'f', 2).arg(d.top, 0, 'f', 2).arg(d.text);

    QFile f(dir + QStringLiteral("/expected.txt"));
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(dir));
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList p = line.split(QLatin1Char(' '));
        if (p[0] == QLatin1String("-")) {
            const QString text = unescape(p.mid(1).join(QLatin1Char(' ')));
            for (const DrawnText& d : drawn)
                QVERIFY2(!d.text.contains(text), qPrintable(QStringLiteral("%1 drawn at %2, %3").arg(text).arg(d.left).arg(d.top)));
            continue;
        }
        const double x = p[1].toDouble();
        const double y = p[2].toDouble();
        const QString text = unescape(p.mid(3).join(QLatin1Char(' ')));
        bool found = false;
        for (const DrawnText& d : drawn) {
            if (d.text != text)
                continue;
            const double at = p[0].compare(QLatin1String("L"), Qt::CaseInsensitive) == 0 ? d.left : p[0] == QLatin1String("R") ? d.right : (d.left + d.right) / 2;
            if (qAbs(at - x) <= 0.05 && qAbs(d.top - y) <= 0.05)
                found = true;
        }
        if (!found)
            qWarning().noquote() << all;
        QVERIFY2(found, qPrintable(QStringLiteral("%1: %2 not at %3, %4").arg(dir, text).arg(x).arg(y)));
    }
}

// A word of a PDF page as pdftotext places it, in millimetres from the paper's corner.
struct Word {
    QString text;
    double xMin, yMin, xMax, yMax;
};

inline QList<Word> words(const QString& pdf)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    tool.waitForFinished(30000);
    const QString html = QString::fromUtf8(tool.readAllStandardOutput());
    static const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<Word> out;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString text = m.captured(5);
        text.replace(QStringLiteral("&apos;"), QStringLiteral("'")).replace(QStringLiteral("&amp;"), QStringLiteral("&"))
            .replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        out << Word{text, m.captured(1).toDouble() / 2.8346, m.captured(2).toDouble() / 2.8346,
                    m.captured(3).toDouble() / 2.8346, m.captured(4).toDouble() / 2.8346};
    }
    return out;
}

inline const Word* find(const QList<Word>& ws, const QString& text)
{
    for (const Word& w : ws)
        if (w.text == text)
            return &w;
    return nullptr;
}

// The tokens of a PDF's text read back (pdftotext -layout), blanks dropped.
inline QStringList tokens(const QString& pdf)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return qz::print::PrintScript::pdfText(pdf).split(blanks, Qt::SkipEmptyParts);
}

// A unit price printed whole: the token `printed` with `amount` among the few tokens around it
// (the line's amount), its left edge right of the column's rule at `left` mm from the slip's
// corner (x0 is 1 mm). Fails the calling test otherwise.
inline void checkPrintedPrice(const QString& pdf, const QString& printed, const QString& amount, double left)
{
    const QStringList t = tokens(pdf);
    const qsizetype at = t.indexOf(printed);
    QVERIFY2(at > 0, qPrintable(printed + QStringLiteral(" not in ") + t.join(QLatin1Char(' '))));
    QVERIFY2(t.mid(at - 1, 5).contains(amount), qPrintable(amount + QStringLiteral(" not beside ") + printed));
    const Word* w = find(words(pdf), printed);
    QVERIFY2(w && w->xMin > 1 + left, qPrintable(QStringLiteral("%1 at %2").arg(printed).arg(w ? w->xMin : -1)));
}

// The printed quantity × the printed price, rounded as every amount is (half away from zero on
// its fifteen significant digits) to the decimals the printed amount has, is that amount.
inline void checkMultipliesOut(const QString& qty, const QString& printedPrice, const QString& amount)
{
    const qsizetype point = amount.indexOf(QLatin1Char('.'));
    const QString pattern = point < 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(amount.size() - point - 1, u'0');
    QCOMPARE(qz::rt::Format(qty.toDouble() * printedPrice.toDouble(), pattern), amount);
}

// Prints the case through the print job to PDF and reads its page back: every left-anchored
// one-word text of expected.txt stands within 0.5 mm of its place on the printable area.
inline void checkPdf(const QString& dir)
{
    qz::printing::TblPrint job;
    qz::ui::FlexGrid grid;
    const int pageNo = loadInput(dir, job, grid);
    QTemporaryDir out;
    out.setAutoRemove(qEnvironmentVariableIsEmpty("QZ_KEEP_SLIP_PDF"));
    qz::print::PrintScript script(out.path());
    QVERIFY(job.doPrint());
    QVERIFY2(script.files().size() >= pageNo, qPrintable(dir));
    const QString pdf = script.files().at(pageNo - 1);
    const QList<Word> ws = words(pdf);
    const QRectF area; // a form's PDF has no margins: its corner is the slips' origin
    QFile f(dir + QStringLiteral("/expected.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    int checked = 0;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QStringList p = line.split(QLatin1Char(' '));
        if (p.size() != 4 || p[0] != QLatin1String("L"))
            continue;
        bool placed = false;
        QString seen;
        for (const Word& w : ws) {
            if (w.text != p[3])
                continue;
            seen += QStringLiteral(" (%1, %2)").arg(w.xMin - area.left()).arg(w.yMin - area.top());
            placed = placed || (qAbs(w.xMin - area.left() - p[1].toDouble()) <= 0.5 && qAbs(w.yMin - area.top() - p[2].toDouble()) <= 0.5);
        }
        if (!placed) {
            QString all;
            for (const Word& w : ws)
                all += QStringLiteral("%1 %2 %3\n").arg(w.xMin - area.left()).arg(w.yMin - area.top()).arg(w.text);
            qWarning().noquote() << all;
        }
        QVERIFY2(placed, qPrintable(QStringLiteral("%1: %2 at%3, not at %4, %5").arg(dir, p[3], seen, p[1], p[2])));
        ++checked;
    }
    QVERIFY(checked > 0);
}

} // namespace golden
