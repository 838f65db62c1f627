// The recordset print designer through the real preview, offscreen: the page text and paging on
// 100 records at 40 per page, printing from page 2 (a job per page on a printer, one file for a
// PDF printer), the page it stands on after a run and a run not out yet, the field list's
// defaults and its last-field guard, the stored layout.
#include "alerts/alertreporter.h"
#include "alerts/fPopTip.h"
#include "lists/fRsDesen.h"
#include "lists/fRsPrv.h"
#include "lists/pagedsource.h"
#include "platform/dao/database.h"
#include "lists/recordpages.h"
#include "platform/print/jobwatch.h"
#include "platform/print/print.h"
#include "platform/print/spooler.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/commondialogscript.h"
#include "platform/ui/messageboxscript.h"
#include "shell/core/settingkeys.h"
#include "support/testhelpers.h"
#include "support/shots.h"

#include <QCheckBox>
#include <QListWidget>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QPageLayout>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using namespace qz;
using namespace qz::lists;
using dao::FieldType;

namespace {

std::shared_ptr<ListPages> records(int n, int extraColumns = 0)
{
    QList<RecordColumn> cols{{QStringLiteral("编号"), FieldType::Text, 10},
                             {QStringLiteral("名称"), FieldType::Text, 30},
                             {QStringLiteral("数量"), FieldType::Double, 8},
                             {QStringLiteral("金额"), FieldType::Currency, 8}};
    for (int c = 0; c < extraColumns; ++c)
        cols << RecordColumn{QStringLiteral("附加%1").arg(c), c % 2 ? FieldType::Long : FieldType::Date, c % 2 ? 4 : 8};
    QList<QVariantList> rows;
    for (int i = 1; i <= n; ++i) {
        QVariantList r{QStringLiteral("Y%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("阿莫西林胶囊%1").arg(i), 2.0, 1.5};
        for (int c = 0; c < extraColumns; ++c)
            r << (c % 2 ? QVariant(i) : QVariant(QDateTime(QDate(2024, 2, 29), QTime())));
        rows << r;
    }
    return std::make_shared<ListPages>(cols, rows);
}

const QString ShorterName = QStringLiteral("东海医药物流股份有限公司第一批发分公司");
const QString LongerName = QStringLiteral("东海医药物流股份有限公司第一批发分公司第二配送中心");

// The suppliers' list (编号, 名称, 应付款) with `names` in that order.
std::shared_ptr<ListPages> suppliers(const QStringList& names)
{
    const QList<RecordColumn> cols{{QStringLiteral("编号"), FieldType::Text, 10},
                                   {QStringLiteral("名称"), FieldType::Text, 50},
                                   {QStringLiteral("应付款"), FieldType::Currency, 8}};
    QList<QVariantList> rows;
    for (int i = 0; i < names.size(); ++i)
        rows << QVariantList{QStringLiteral("G%1").arg(i + 1, 3, 10, QLatin1Char('0')), names[i], 100.0 + i};
    return std::make_shared<ListPages>(cols, rows);
}

QString rs(const char* key)
{
    return settings::GetSetting(shell::ProductTitle(), QStringLiteral("RecordPrint"), QString::fromUtf8(key));
}

int pdfPages(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}


// A word of a printed page and its box, in points from the page's top left corner.
struct PdfWord {
    QString text;
    QRectF box;
};

struct PdfPage {
    QSizeF size;
    QList<PdfWord> words;
    const PdfWord* find(const QString& text) const
    {
        for (const PdfWord& w : words)
            if (w.text == text)
                return &w;
        return nullptr;
    }
    QString all() const
    {
        QStringList t;
        for (const PdfWord& w : words)
            t << w.text;
        return t.join(QLatin1Char(' '));
    }
};

// A page of a PDF (the first unless told) read back with the places of its words. A word cut by
// its cell still reads back whole; its box then reaches past the cell's edge.
PdfPage pdfPage(const QString& pdf, int number = 1)
{
    QProcess tool;
    const QString n = QString::number(number);
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), n, QStringLiteral("-l"), n, pdf,
                                             QStringLiteral("-")});
    tool.waitForFinished(60000);
    const QString html = QString::fromUtf8(tool.readAllStandardOutput());
    PdfPage page;
    static const QRegularExpression size(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\""));
    if (const auto m = size.match(html); m.hasMatch())
        page.size = QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        page.words << PdfWord{m.captured(5).replace(QStringLiteral("&amp;"), QStringLiteral("&")),
                              QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                     QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))};
    }
    return page;
}

// A page of a PDF as printed (rendered in grey at `dpi`).
QImage renderedPage(const QString& pdf, double dpi, int number = 1)
{
    QTemporaryDir dir;
    QProcess tool;
    const QString n = QString::number(number);
    tool.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), n,
                                            QStringLiteral("-l"), n,
                                            QStringLiteral("-gray"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                            pdf, dir.filePath(QStringLiteral("p"))});
    tool.waitForFinished(60000);
    return QImage(dir.filePath(QStringLiteral("p.png"))).convertToFormat(QImage::Format_Grayscale8);
}

// The place, in points, of each rule on a page of a PDF (the first unless told) that runs the
// table's whole height (vertical) or width (horizontal): the border's sides and the rules
// between the columns, or the border's top and bottom and the rules between the rows, found on
// the page as printed (its long dark pixel columns or rows).
QList<double> rules(const QString& pdf, Qt::Orientation orientation, int number = 1)
{
    constexpr double dpi = 144;
    const QImage img = renderedPage(pdf, dpi, number);
    const bool vertical = orientation == Qt::Vertical;
    const int across = vertical ? img.width() : img.height();
    const int along = vertical ? img.height() : img.width();
    QList<int> longest(across, 0);
    for (int a = 0; a < across; ++a) {
        int run = 0;
        for (int b = 0; b < along; ++b) {
            const int x = vertical ? a : b, y = vertical ? b : a;
            run = img.constScanLine(y)[x] < 128 ? run + 1 : 0;
            longest[a] = std::max(longest[a], run);
        }
    }
    const int tallest = longest.isEmpty() ? 0 : *std::max_element(longest.begin(), longest.end());
    QList<double> found;
    int start = -1;
    for (int a = 0; a <= across; ++a) {
        const bool on = a < across && tallest > 0 && longest[a] >= tallest * 9 / 10;
        if (on && start < 0)
            start = a;
        if (!on && start >= 0) {
            found << (start + a) / 2.0 * 72 / dpi;
            start = -1;
        }
    }
    return found;
}

QList<double> verticalRules(const QString& pdf, int number = 1)
{
    return rules(pdf, Qt::Vertical, number);
}

// A printed page kept beside the windows' pictures, for a developer to look at.
void keepShot(const QString& pdf, const QString& name)
{
    const QString kept = qz::test::shotPath(name);
    QFile::remove(kept);
    QFile::copy(pdf, kept);
}

// Why a word is not whole in one cell of the table between `rules`, or empty when it is.
QString notInItsCell(const PdfPage& page, const QList<double>& rules, const QString& text)
{
    const PdfWord* w = page.find(text);
    if (!w)
        return text + QStringLiteral(" not whole on the page: ") + page.all();
    QStringList at;
    for (double r : rules)
        at << QString::number(r, 'f', 1);
    const QString where = QStringLiteral("%1 at %2–%3, rules at %4")
                              .arg(text)
                              .arg(w->box.left(), 0, 'f', 1)
                              .arg(w->box.right(), 0, 'f', 1)
                              .arg(at.join(QLatin1Char(' ')));
    if (rules.size() < 2 || w->box.left() <= rules.first() || w->box.right() >= rules.last())
        return where + QStringLiteral(": outside the table");
    for (double r : rules)
        if (r > w->box.left() + 0.2 && r < w->box.right() - 0.2)
            return where + QStringLiteral(": across a rule");
    return QString();
}

} // namespace

class tst_fRsDesen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    void init() { test::clearAlerts(); }

    void pagingOn100Records()
    {
        test::TestHome home;
        fRsPrv* prv = fRsPrv::PrintAll(records(100), QStringLiteral("药品清单"), nullptr, nullptr);
        QVERIFY(prv);
        fRsDesen* d = prv->designer();
        QCOMPARE(d->windowTitle(), QStringLiteral("打印记录集-设计  共3页;第1页"));
        QVERIFY(d->cmdNext->isEnabled());
        QVERIFY(!d->cmdPrevious->isEnabled());
        QVERIFY(d->isVisible());
        d->grab().save(qz::test::shotPath(QStringLiteral("rsprint-designer.png")));
        d->cmdMore->click();
        QVERIFY(d->Frame1->isVisible());
        d->grab().save(qz::test::shotPath(QStringLiteral("rsprint-designer-full.png")));
        prv->V->grab().save(qz::test::shotPath(QStringLiteral("rsprint-page.png")));
        d->cmdNext->click();
        QCOMPARE(d->windowTitle(), QStringLiteral("打印记录集-设计  共3页;第2页"));
        QVERIFY(d->cmdPrevious->isEnabled());
        d->cmdNext->click();
        QCOMPARE(d->windowTitle(), QStringLiteral("打印记录集-设计  共3页;第3页"));
        QVERIFY(!d->cmdNext->isEnabled());
        d->cmdPrevious->click();
        QCOMPARE(d->PageNumber, qint64(2));
        prv->close();
    }

    // Records that fill their last page exactly: the totals row has a page of its own, which
    // the page count includes.
    void totalsPageCounted()
    {
        test::TestHome home;
        fRsPrv* probe = fRsPrv::PrintAll(records(100), QStringLiteral("药品清单"), nullptr, nullptr);
        QVERIFY(probe);
        const int perPage = probe->designer()->M->RowsPerPage;
        probe->close();
        fRsPrv* prv = fRsPrv::PrintAll(records(2 * perPage), QStringLiteral("药品清单"), nullptr, nullptr);
        QVERIFY(prv);
        fRsDesen* d = prv->designer();
        QCOMPARE(d->windowTitle(), QStringLiteral("打印记录集-设计  共3页;第1页"));
        d->cmdNext->click();
        d->cmdNext->click();
        QCOMPARE(d->windowTitle(), QStringLiteral("打印记录集-设计  共3页;第3页"));
        QVERIFY(!d->cmdNext->isEnabled());
        prv->close();
    }

    // On page 2: 打印所有 prints pages 2 and 3, one job each, and the designer then stands on
    // page 3; 打印 prints page 2 only.
    void printFromPage2()
    {
        test::TestHome home;
        QTemporaryDir dir;
        settings::SaveSetting(shell::ProductTitle(), QStringLiteral("RecordPrint"), QStringLiteral("药品清单_sColWidStr"),
                              QStringLiteral("1000,2500,800,1000"));
        fRsPrv* prv = fRsPrv::PrintAll(records(100), QStringLiteral("药品清单"), nullptr, nullptr);
        fRsDesen* d = prv->designer();
        d->cmdNext->click();
        {
            print::PrintScript script(dir.filePath(QStringLiteral("one")));
            QDir().mkpath(dir.filePath(QStringLiteral("one")));
            d->cmdPrint->click();
            QCOMPARE(script.files().size(), 1);
            QCOMPARE(d->PageNumber, qint64(2));
            const QString text = print::PrintScript::pdfText(script.files()[0]);
            QVERIFY2(text.contains(QStringLiteral("共3页;第2页")) && text.contains(QStringLiteral("药品清单"))
                         && text.contains(QStringLiteral("阿莫西林胶囊41")) && !text.contains(QStringLiteral("阿莫西林胶囊40 ")),
                     qPrintable(text));
        }
        {
            QDir().mkpath(dir.filePath(QStringLiteral("all")));
            print::PrintScript script(dir.filePath(QStringLiteral("all")));
            d->cmdPrintAll->click();
            QCOMPARE(script.files().size(), 2);
            const QString last = print::PrintScript::pdfText(script.files()[1]);
            QVERIFY2(last.contains(QStringLiteral("共3页;第3页")) && last.contains(QStringLiteral("合计"))
                         && last.contains(QStringLiteral("150.00")) && last.contains(QStringLiteral("说明")),
                     qPrintable(last));
            QCOMPARE(d->PageNumber, qint64(3));
            QVERIFY(!d->cmdNext->isEnabled());
        }
        prv->close();
    }

    // 3 records at 1 a page: 共4页, the 合计 on page 4 of its own. After 打印所有 the designer
    // shows and names page 4, the last page printed; printing again while the run has not come
    // out is asked about (否, the default, prints nothing); once the watch saw it out, 打印所有 goes
    // on from the page in sight and prints page 4 alone.
    void lastPageAfterARun()
    {
        test::TestHome home;
        settings::SaveSetting(shell::ProductTitle(), QStringLiteral("RecordPrint"), QStringLiteral("vsRows"),
                              QStringLiteral("100")); // 每页行数 1
        const print::PrintChoice kept = print::CurrentChoice();
        print::SpoolerScript spooler({QStringLiteral("LISTQ")});
        QVERIFY(print::UsePrinter(QStringLiteral("LISTQ")));
        spooler.setAnswering(QStringLiteral("LISTQ"), false);
        fRsPrv* prv = fRsPrv::PrintAll(records(3), QStringLiteral("药品清单"), nullptr, nullptr);
        fRsDesen* d = prv->designer();
        QCOMPARE(d->txtRows->text(), QStringLiteral("1"));
        QCOMPARE(d->windowTitle(), QStringLiteral("打印记录集-设计  共4页;第1页"));
        d->cmdPrintAll->click();
        QCOMPARE(spooler.jobs().size(), 4);
        QCOMPARE(d->windowTitle(), QStringLiteral("打印记录集-设计  共4页;第4页"));
        QCOMPARE(d->PageNumber, qint64(4));
        QVERIFY(!d->cmdNext->isEnabled());
        const QImage shown = prv->V->page();
        shown.save(qz::test::shotPath(QStringLiteral("rsprint-after-run.png")));
        d->cmdPrevious->click();
        d->cmdNext->click();
        QCOMPARE(d->PageNumber, qint64(4));
        QVERIFY2(prv->V->page() == shown, "the page shown after the run is not page 4");

        {
            ui::MessageBoxScript boxes;
            boxes.acceptDefault();
            d->cmdPrintAll->click();
            QCOMPARE(boxes.shown().size(), 1);
            QCOMPARE(boxes.shown().first().text, QStringLiteral("上次打印的“药品清单”还没有全部打出，再打印一次吗？"));
            QCOMPARE(boxes.shown().first().buttons, ui::YesNo);
            QCOMPARE(boxes.shown().first().answer, ui::Answer::No);
            QCOMPARE(spooler.jobs().size(), 4);
        }
        spooler.setAnswering(QStringLiteral("LISTQ"), true); // it prints what it held
        print::JobWatch::instance().lookNow();                 // and the watch's next look sees it
        {
            ui::MessageBoxScript boxes;
            d->cmdPrintAll->click();
            QVERIFY(boxes.shown().isEmpty());
        }
        QCOMPARE(spooler.jobs().size(), 5);
        QTemporaryDir dir;
        for (int job : {4, 5}) {
            QFile pdf(dir.filePath(QStringLiteral("j%1.pdf").arg(job)));
            QVERIFY(pdf.open(QIODevice::WriteOnly));
            pdf.write(spooler.jobs().at(job - 1).data);
            pdf.close();
            const QString text = print::PrintScript::pdfText(pdf.fileName());
            QVERIFY2(text.contains(QStringLiteral("共4页;第4页")) && text.contains(QStringLiteral("合计"))
                         && text.contains(QStringLiteral("4.50")) && !text.contains(QStringLiteral("阿莫西林")),
                     qPrintable(text));
        }
        QCOMPARE(d->PageNumber, qint64(4));
        prv->close();
        print::SetChoice(kept);
    }

    // A printer that writes a PDF file gets the whole run in that one file, not a file per page
    // each written over the last.
    void pdfPrinterTakesTheWholeRun()
    {
        test::TestHome home;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("run.pdf"));
        const print::PrintChoice kept = print::CurrentChoice();
        print::PrintChoice toFile = kept;
        toFile.file = pdf;
        print::SetChoice(toFile);
        fRsPrv* prv = fRsPrv::PrintAll(records(100), QStringLiteral("药品清单"), nullptr, nullptr);
        prv->designer()->cmdPrintAll->click();
        print::SetChoice(kept);
        QCOMPARE(pdfPages(pdf), 3);
        const QString text = print::PrintScript::pdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("共3页;第1页")) && text.contains(QStringLiteral("共3页;第3页")));
        prv->close();
    }

    // The queue refuses from page 21 of 31: the clerk hears which pages printed and which did
    // not, and the designer stands on page 21, so that 打印所有 prints the rest, once, when the
    // queue takes jobs again; pressed while it still refuses, it says so again.
    void stoppedRunSaysWhereAndPrintsTheRest()
    {
        test::TestHome home;
        fRsPrv* probe = fRsPrv::PrintAll(records(100), QStringLiteral("药品清单"), nullptr, nullptr);
        QVERIFY(probe);
        const int perPage = probe->designer()->M->RowsPerPage;
        probe->close();
        const print::PrintChoice kept = print::CurrentChoice();
        print::SpoolerScript spooler({QStringLiteral("LISTQ")});
        QVERIFY(print::UsePrinter(QStringLiteral("LISTQ")));
        spooler.refuse(0x0506, QStringLiteral("Destination \"LISTQ\" is not accepting jobs."), 21);
        fRsPrv* prv = fRsPrv::PrintAll(records(30 * perPage + 5), QStringLiteral("药品清单"), nullptr, nullptr);
        fRsDesen* d = prv->designer();
        QCOMPARE(d->windowTitle(), QStringLiteral("打印记录集-设计  共31页;第1页"));
        d->cmdPrintAll->click();
        QCOMPARE(spooler.jobs().size(), 20);
        const QString refused = QStringLiteral("打印机错误：打印机暂不接受打印作业");
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("第1–20页已打印，第21–31页没有打印：") + refused});
        QCOMPARE(d->PageNumber, qint64(21));
        QCOMPARE(d->windowTitle(), QStringLiteral("打印记录集-设计  共31页;第21页"));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("qz::alerts::fPopTip") && w->isVisible())
                w->grab().save(qz::test::shotPath(QStringLiteral("rsprint-stopped.png")));

        test::clearAlerts();
        d->cmdPrintAll->click(); // still refusing
        QCOMPARE(spooler.jobs().size(), 20);
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("第21–31页没有打印：") + refused});
        QCOMPARE(d->PageNumber, qint64(21));

        test::clearAlerts();
        spooler.refuse(0, QString()); // the queue takes jobs again
        d->cmdPrintAll->click();
        QCOMPARE(spooler.jobs().size(), 31);
        QVERIFY(test::alertTexts().isEmpty());
        QTemporaryDir dir;
        for (int page : {1, 20, 21, 31}) {
            QFile pdf(dir.filePath(QStringLiteral("p%1.pdf").arg(page)));
            QVERIFY(pdf.open(QIODevice::WriteOnly));
            pdf.write(spooler.jobs().at(page - 1).data);
            pdf.close();
            const QString text = print::PrintScript::pdfText(pdf.fileName());
            QVERIFY2(text.contains(QStringLiteral("共31页;第%1页").arg(page)), qPrintable(text));
        }

        // After the whole run the designer stands on the last page; 打印 prints it, and refused,
        // says so of that page.
        QCOMPARE(d->PageNumber, qint64(31));
        test::clearAlerts();
        spooler.refuse(0x0506, QStringLiteral("Destination \"LISTQ\" is not accepting jobs."));
        d->cmdPrint->click();
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("第31页没有打印：") + refused});
        QCOMPARE(spooler.jobs().size(), 31);
        prv->close();
        print::SetChoice(kept);
    }

    // No printer installed: the run goes to the one PDF file the clerk names, asked once.
    void noPrinterRunGoesToOneNamedFile()
    {
        test::TestHome home;
        print::SpoolerScript none({});
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("清单.pdf"));
        ui::CommonDialogScript dialogs;
        dialogs.choose(pdf);
        fRsPrv* prv = fRsPrv::PrintAll(records(100), QStringLiteral("药品清单"), nullptr, nullptr);
        prv->designer()->cmdPrintAll->click();
        QCOMPARE(dialogs.shown().size(), 1);
        QCOMPARE(pdfPages(pdf), 3);
        prv->close();
    }

    // Seven fields and nothing stored: all checked, widths by type but the text columns' by
    // their texts and the others widened where their texts need it, the first centred.
    void defaultsForSevenFields()
    {
        test::TestHome home;
        fRsPrv* prv = fRsPrv::PrintAll(records(5, 3), QStringLiteral("七列"), nullptr, nullptr);
        fRsDesen* d = prv->designer();
        QCOMPARE(d->lst->count(), 7);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(d->lst->item(i)->checkState(), Qt::Checked);
        const QStringList widths = d->sColWidStr.split(QLatin1Char(','));
        // 数量 and 金额 fit the width of their type; a date needs more, and a whole number more
        // than the 20 twips its type gives.
        QCOMPARE(widths.mid(2, 2), (QStringList{"800", "800"}));
        QVERIFY2(widths.at(4).toInt() > 800 && widths.at(6) == widths.at(4) && widths.at(5).toInt() > 20
                     && widths.at(7).isEmpty(),
                 qPrintable(d->sColWidStr));
        QVERIFY2(widths.at(0).toInt() >= 400 && widths.at(1).toInt() > widths.at(0).toInt(), qPrintable(d->sColWidStr));
        QCOMPARE(d->sColAlignStr, QStringLiteral("1,0,0,0,0,0,0,0,0"));
        QCOMPARE(d->M->iColNum, 6);
        QVERIFY(d->cekCenter->isChecked());
        QCOMPARE(d->txtWid->text(), widths.at(0));
        prv->close();
    }

    // 打印所有 of the catalogue: a text column is as wide as its widest text, whatever size the
    // column declares, so a code is printed whole on its line, not a character a line.
    void textColumnsAsWideAsTheirTexts()
    {
        test::TestHome home;
        QList<RecordColumn> cols{{QStringLiteral("编号"), FieldType::Text, 10},
                                 {QStringLiteral("名称"), FieldType::Text, 30},
                                 {QStringLiteral("规格"), FieldType::Text, 0}, // an expression: no size
                                 {QStringLiteral("售价"), FieldType::Double, 8}};
        QList<QVariantList> rows;
        for (int i = 1; i <= 12; ++i)
            rows << QVariantList{QStringLiteral("测 csy%1").arg(1187 + i), QStringLiteral("复方甘草片%1").arg(i),
                                 QStringLiteral("100片*%1瓶").arg(i), 2.5};
        fRsPrv* prv = fRsPrv::PrintAll(std::make_shared<ListPages>(cols, rows), QStringLiteral("药品名录"), nullptr, nullptr);
        fRsDesen* d = prv->designer();
        const QStringList widths = d->sColWidStr.split(QLatin1Char(','));
        QVERIFY2(widths.at(0).toInt() > 500 && widths.at(2).toInt() > 500 && widths.at(3) == QStringLiteral("800"),
                 qPrintable(d->sColWidStr));
        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        d->cmdPrintAll->click();
        QCOMPARE(script.files().size(), 1);
        const QString text = print::PrintScript::pdfText(script.files().first());
        for (const QString& whole : {QStringLiteral("测 csy1198"), QStringLiteral("复方甘草片11"), QStringLiteral("100片*11瓶")})
            QVERIFY2(text.contains(whole), qPrintable(text));
        prv->close();
    }

    // Figures and dates print whole, each within its cell: with the widths the designer works
    // out, and with a stored layout narrower than the figures (kept as stored), where they are
    // drawn smaller. The totals too.
    void figuresAndDatesWhole_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("widths worked out") << QString();
        QTest::newRow("stored widths narrower than the figures") << QStringLiteral("700,600,600,600,");
    }
    void figuresAndDatesWhole()
    {
        QFETCH(QString, stored);
        test::TestHome home;
        const QString title = QStringLiteral("进价差价");
        if (!stored.isEmpty())
            settings::SaveSetting(shell::ProductTitle(), QStringLiteral("RecordPrint"), title + QStringLiteral("_sColWidStr"),
                                  stored);
        const QDateTime day(QDate(2026, 12, 31), QTime());
        const QList<RecordColumn> cols{{QStringLiteral("名称"), FieldType::Text, 10},
                                       {QStringLiteral("进价合计"), FieldType::Currency, 8},
                                       {QStringLiteral("差价合计"), FieldType::Currency, 8},
                                       {QStringLiteral("日期"), FieldType::Date, 8}};
        const QList<QVariantList> rows{{QStringLiteral("甲"), 123456.70, -123264.70, day},
                                       {QStringLiteral("乙"), 1000.0, 50.0, QDateTime(QDate(2026, 6, 1), QTime())}};
        fRsPrv* prv = fRsPrv::PrintAll(std::make_shared<ListPages>(cols, rows), title, nullptr, nullptr);
        fRsDesen* d = prv->designer();
        prv->V->grab().save(qz::test::shotPath(QStringLiteral("rsprint-figures-%1.png").arg(stored.isEmpty() ? 0 : 1)));
        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        d->cmdPrintAll->click();
        QCOMPARE(script.files().size(), 1);
        const PdfPage page = pdfPage(script.files().first());
        const QList<double> rules = verticalRules(script.files().first());
        QCOMPARE(rules.size(), 5); // the border's sides and three rules between four columns
        for (const QString& text : {QStringLiteral("123456.70"), QStringLiteral("-123264.70"), RsCellText(day, FieldType::Date),
                                    QStringLiteral("124456.70"), QStringLiteral("-123214.70")}) {
            const QString fault = notInItsCell(page, rules, text);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        prv->close();
        if (!stored.isEmpty())
            QCOMPARE(rs("进价差价_sColWidStr"), stored);
    }

    // The catalogue's 打印所有 on A4 portrait is wider than the paper: the columns that do not
    // fit are named before anything prints; 否 prints nothing; 是 leaves them out, and then every
    // column printed and the footer lie within the page. The columns that fitted before figures
    // were measured still fit.
    void catalogueWiderThanThePaper()
    {
        test::SharedDataFile file;
        dao::Database& db = file.db();
        const QString insert = QStringLiteral(
            "INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"商品名\", \"拼音码\", \"剂型\", \"规格\", \"包装规格\","
            " \"批准文号\", \"生产企业\", \"产地\", \"整量单位\", \"散量单位\", \"整散比\", \"中包装\", \"进价\","
            " \"售价\", \"售价2\", \"零售价\", \"上限\", \"下限\", \"无批号\")"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        db.execute(insert, {"0101001", "阿莫西林胶囊", "阿莫仙", "AMXLJN", "胶囊剂", "0.25g*24粒", "400盒/件",
                            "国药准字H44021351", "珠海联邦制药股份有限公司", "广东珠海", "盒", "粒", 24, 10, 12.5, 15.8,
                            15.0, 18.9, 500, 20, 0});
        db.execute(insert, {"0102003", "复方甘草片", "", "FFGCP", "片剂", "100片", "200瓶/件", "国药准字H21021452",
                            "辽宁华润本溪三药有限公司", "辽宁本溪", "瓶", "片", 1, 20, 2.35, 3.1, 3.0, 3.8, 300, 10, 0});
        print::PrintChoice portrait = print::CurrentChoice();
        const print::PrintChoice kept = portrait;
        portrait.layout.setPageSize(QPageSize(QPageSize::A4));
        portrait.layout.setOrientation(QPageLayout::Portrait);
        print::SetChoice(portrait);
        auto src = std::make_shared<PagedSource>(db, QStringLiteral("SELECT * FROM \"药品名录\" ORDER BY \"编号\""));
        fRsPrv* prv = fRsPrv::PrintAll(src, QStringLiteral("药品名录"), nullptr, nullptr);
        fRsDesen* d = prv->designer();
        QTemporaryDir dir;
        QStringList named;
        {
            ui::MessageBoxScript boxes;
            boxes.answer(ui::Answer::No);
            QDir().mkpath(dir.filePath(QStringLiteral("no")));
            print::PrintScript script(dir.filePath(QStringLiteral("no")));
            d->cmdPrintAll->click();
            QCOMPARE(boxes.shown().size(), 1);
            const QString question = boxes.shown().first().text;
            QVERIFY2(question.startsWith(QStringLiteral("以下列超出纸张宽度，打印不出来：")), qPrintable(question));
            named = question.section(QStringLiteral("："), 1).section(QStringLiteral("。"), 0, 0).split(QStringLiteral("、"));
            QVERIFY(script.files().isEmpty());
        }
        // Wholly on the paper before figures were measured: 编号 to 生产企业 (产地 reached past the
        // printable edge by its last few points). Still there; the figures at the right are not.
        for (const char* kept : {"编号", "名称", "商品名", "拼音码", "剂型", "规格", "包装规格", "批准文号", "生产企业"})
            QVERIFY2(!named.contains(QString::fromUtf8(kept)), qPrintable(named.join(QLatin1Char(' '))));
        for (const char* off : {"整量单位", "整散比", "进价", "零售价"})
            QVERIFY2(named.contains(QString::fromUtf8(off)), qPrintable(named.join(QLatin1Char(' '))));
        {
            ui::MessageBoxScript boxes;
            boxes.answer(ui::Answer::Yes);
            QDir().mkpath(dir.filePath(QStringLiteral("yes")));
            print::PrintScript script(dir.filePath(QStringLiteral("yes")));
            d->cmdPrintAll->click();
            QCOMPARE(boxes.shown().size(), 1);
            QCOMPARE(script.files().size(), 1);
            const PdfPage page = pdfPage(script.files().first());
            int checked = 0;
            for (int i = 0; i < d->lst->count(); ++i) {
                const QString name = d->lst->item(i)->text();
                const bool on = d->lst->item(i)->checkState() == Qt::Checked;
                QCOMPARE(on, !named.contains(name));
                if (!on)
                    continue;
                ++checked;
                const PdfWord* header = page.find(name);
                QVERIFY2(header && header->box.right() <= page.size.width(), qPrintable(name + QLatin1Char(' ') + page.all()));
            }
            // The border's right side is on the page too: a rule each side of every column.
            QCOMPARE(verticalRules(script.files().first()).size(), checked + 1);
            for (const QString& footer : {QStringLiteral("说明"), QStringLiteral("共1页;第1页")}) {
                const PdfWord* w = page.find(footer);
                QVERIFY2(w && QRectF(QPointF(0, 0), page.size).contains(w->box), qPrintable(footer + QLatin1Char(' ') + page.all()));
            }
        }
        {
            // The layout kept: printed again without a question.
            ui::MessageBoxScript boxes;
            QDir().mkpath(dir.filePath(QStringLiteral("again")));
            print::PrintScript script(dir.filePath(QStringLiteral("again")));
            d->cmdPrintAll->click();
            QVERIFY(boxes.shown().isEmpty());
            QCOMPARE(script.files().size(), 1);
        }
        prv->close();
        print::SetChoice(kept);
    }

    // A wide column past the paper's edge with a narrow one after it that fits in the room the
    // wide one leaves: only the wide one is named and left out; the narrow one prints within
    // the page, its figure in its cell and the border's right side on the paper.
    void narrowColumnAfterAnOffPaperOneKept()
    {
        test::TestHome home;
        const QString title = QStringLiteral("宽表");
        settings::SaveSetting(shell::ProductTitle(), QStringLiteral("RecordPrint"), title + QStringLiteral("_sColWidStr"),
                              QStringLiteral("3000,3000,3000,3000,800"));
        print::PrintChoice portrait = print::CurrentChoice();
        const print::PrintChoice kept = portrait;
        portrait.layout.setPageSize(QPageSize(QPageSize::A4));
        portrait.layout.setOrientation(QPageLayout::Portrait);
        print::SetChoice(portrait);
        const QList<RecordColumn> cols{{QStringLiteral("甲"), FieldType::Text, 10},
                                       {QStringLiteral("乙"), FieldType::Text, 10},
                                       {QStringLiteral("丙"), FieldType::Text, 10},
                                       {QStringLiteral("丁"), FieldType::Text, 10},
                                       {QStringLiteral("戊"), FieldType::Currency, 8}};
        const QList<QVariantList> rows{{QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("c1"), QStringLiteral("d1"), 12.5},
                                       {QStringLiteral("a2"), QStringLiteral("b2"), QStringLiteral("c2"), QStringLiteral("d2"), 7.25}};
        fRsPrv* prv = fRsPrv::PrintAll(std::make_shared<ListPages>(cols, rows), title, nullptr, nullptr);
        fRsDesen* d = prv->designer();
        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        {
            ui::MessageBoxScript boxes;
            boxes.answer(ui::Answer::Yes);
            d->cmdPrintAll->click();
            QCOMPARE(boxes.shown().size(), 1);
            const QString question = boxes.shown().first().text;
            QVERIFY2(question.startsWith(QStringLiteral("以下列超出纸张宽度，打印不出来：丁。")), qPrintable(question));
        }
        QCOMPARE(script.files().size(), 1);
        QCOMPARE(d->lst->item(3)->checkState(), Qt::Unchecked);
        QCOMPARE(d->lst->item(4)->checkState(), Qt::Checked);
        const PdfPage page = pdfPage(script.files().first());
        const QList<double> rules = verticalRules(script.files().first());
        QCOMPARE(rules.size(), 5); // the border's sides and three rules between four columns
        QVERIFY2(rules.last() < page.size.width(), qPrintable(QString::number(rules.last())));
        const PdfWord* header = page.find(QStringLiteral("戊"));
        QVERIFY2(header && header->box.left() > rules.at(3) && header->box.right() < rules.at(4), qPrintable(page.all()));
        QVERIFY2(!page.find(QStringLiteral("d1")), qPrintable(page.all()));
        for (const QString& figure : {QStringLiteral("12.50"), QStringLiteral("7.25"), QStringLiteral("19.75")}) {
            const QString fault = notInItsCell(page, rules, figure);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        prv->close();
        print::SetChoice(kept);
    }

    // A supplier's name longer than a third of the paper: where the row is one line high (行高
    // 300, as set up) or texts do not wrap, or where the width stored is the one every long
    // text was once held to, the column is as wide as the name, which prints whole on its line
    // in its cell, and two names differing in their tails print apart. Where the row holds two
    // lines, the column keeps to a third of the paper and the name wraps within its cell.
    void longNameWholeInItsRow_data()
    {
        QTest::addColumn<QString>("rowHeight"); // the 行高 scroll bar's value; empty: as set up
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("wraps");
        QTest::newRow("rows one line high") << QString() << true << QString() << false;
        QTest::newRow("texts do not wrap") << QStringLiteral("101") << false << QString() << false; // 行高 900
        QTest::newRow("width stored by an earlier layout") << QString() << true << QStringLiteral("500,3970,800,") << false;
        QTest::newRow("rows that hold two lines") << QStringLiteral("301") << true << QString() << true; // 行高 700
    }
    void longNameWholeInItsRow()
    {
        QFETCH(QString, rowHeight);
        QFETCH(bool, wrap);
        QFETCH(QString, stored);
        QFETCH(bool, wraps);
        test::TestHome home;
        const QString app = shell::ProductTitle(), sec = QStringLiteral("RecordPrint");
        const QString title = QStringLiteral("供货单位");
        if (!rowHeight.isEmpty())
            settings::SaveSetting(app, sec, QStringLiteral("vsRowHei"), rowHeight);
        settings::SaveSetting(app, sec, QStringLiteral("cekWrap"), wrap ? QStringLiteral("1") : QStringLiteral("0"));
        if (!stored.isEmpty())
            settings::SaveSetting(app, sec, title + QStringLiteral("_sColWidStr"), stored);
        const QString first = QStringLiteral("国药控股华东医药物流股份有限公司第一批发分公司");
        const QString second = QStringLiteral("国药控股华东医药物流股份有限公司第一批发分部");
        const QList<RecordColumn> cols{{QStringLiteral("编号"), FieldType::Text, 10},
                                       {QStringLiteral("名称"), FieldType::Text, 50},
                                       {QStringLiteral("应付款"), FieldType::Currency, 8}};
        const QList<QVariantList> rows{{QStringLiteral("G001"), first, 1200.5}, {QStringLiteral("G002"), second, 300.0}};
        fRsPrv* prv = fRsPrv::PrintAll(std::make_shared<ListPages>(cols, rows), title, nullptr, nullptr);
        fRsDesen* d = prv->designer();
        const int width = d->sColWidStr.split(QLatin1Char(',')).value(1).toInt();
        QVERIFY2(wraps ? width == 3970 : width > 3970, qPrintable(d->sColWidStr));
        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        {
            ui::MessageBoxScript boxes; // the table fits the paper: nothing is asked
            d->cmdPrintAll->click();
            QVERIFY(boxes.shown().isEmpty());
        }
        QCOMPARE(script.files().size(), 1);
        const QString pdf = script.files().first();
        keepShot(pdf, QStringLiteral("rsprint-longname-%1.pdf").arg(QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));
        const PdfPage page = pdfPage(pdf);
        const QList<double> columns = verticalRules(pdf);
        QCOMPARE(columns.size(), 4); // the border's sides and two rules between three columns
        if (!wraps) {
            for (const QString& name : {first, second}) {
                const QString fault = notInItsCell(page, columns, name);
                QVERIFY2(fault.isEmpty(), qPrintable(fault));
            }
        } else {
            // Both lines of the first name in its cell: left of the rule after it, above the
            // rule under its row.
            const QList<double> rows = rules(pdf, Qt::Horizontal);
            const PdfWord* head = page.find(first.left(first.size() - 2));
            const PdfWord* tail = page.find(QStringLiteral("公司"));
            QVERIFY2(head && tail, qPrintable(page.all()));
            QVERIFY2(head->box.left() > columns.at(1) && head->box.right() < columns.at(2), qPrintable(page.all()));
            QVERIFY2(tail->box.left() > columns.at(1) && tail->box.top() > head->box.bottom() - 1, qPrintable(page.all()));
            const auto below = std::find_if(rows.cbegin(), rows.cend(), [&](double y) { return y > head->box.bottom(); });
            QVERIFY2(below != rows.cend() && tail->box.bottom() < *below,
                     qPrintable(QStringLiteral("公司 at %1–%2").arg(tail->box.top()).arg(tail->box.bottom())));
        }
        prv->close();
    }

    // A supplier added since the designer last closed, whose name is longer than any before
    // and lands on a page after the one shown when 打印所有 is pressed: the widths stored then
    // were the program's, and the name prints whole in its cell, on its one line (打印内容自动换行
    // on, 行高 one line, as set up), as does the shorter one two rows above it on the page before.
    void laterSupplierWholeOnALaterPage()
    {
        test::TestHome home;
        const QString title = QStringLiteral("供货单位");
        QStringList names;
        for (int i = 1; i <= 38; ++i)
            names << QStringLiteral("华东医药%1").arg(i);
        names << ShorterName << QStringLiteral("国药控股"); // the last rows of page 1, at 40 a page
        fRsPrv* before = fRsPrv::PrintAll(suppliers(names), title, nullptr, nullptr);
        QVERIFY(before);
        before->close();
        QVERIFY(!rs("供货单位_sColWidStr").isEmpty());
        names << LongerName << QStringLiteral("华北医药");
        fRsPrv* prv = fRsPrv::PrintAll(suppliers(names), title, nullptr, nullptr);
        fRsDesen* d = prv->designer();
        QCOMPARE(d->windowTitle(), QStringLiteral("打印记录集-设计  共2页;第1页"));
        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        {
            ui::MessageBoxScript boxes; // the table fits the paper: nothing is asked
            d->cmdPrintAll->click();
            QVERIFY(boxes.shown().isEmpty());
        }
        QCOMPARE(script.files().size(), 2);
        for (int page : {1, 2}) {
            const QString pdf = script.files().at(page - 1);
            keepShot(pdf, QStringLiteral("rsprint-later-supplier-%1.pdf").arg(page));
            const QString name = page == 1 ? ShorterName : LongerName;
            const QString fault = notInItsCell(pdfPage(pdf), verticalRules(pdf), name);
            QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("page %1: ").arg(page) + fault));
            QVERIFY(!print::PrintScript::pdfText(pdf).contains(QChar(0x2026)));
        }
        prv->close();
    }

    // The name's width worked out by the program for two lines a row (行高 700): unticking
    // 打印内容自动换行, or lowering 行高 to one line, while the designer is open works it out
    // again, and the name prints whole on its one line, in its cell. The widths stay the
    // program's.
    void textWidthWorkedOutAgain_data()
    {
        QTest::addColumn<bool>("untickWrap"); // else 行高 lowered
        QTest::newRow("打印内容自动换行 unticked") << true;
        QTest::newRow("行高 lowered") << false;
    }
    void textWidthWorkedOutAgain()
    {
        QFETCH(bool, untickWrap);
        test::TestHome home;
        const QString title = QStringLiteral("供货单位");
        settings::SaveSetting(shell::ProductTitle(), QStringLiteral("RecordPrint"), QStringLiteral("vsRowHei"),
                              QStringLiteral("301"));
        fRsPrv* prv = fRsPrv::PrintAll(suppliers({ShorterName, QStringLiteral("华北医药"), LongerName}), title, nullptr,
                                       nullptr);
        fRsDesen* d = prv->designer();
        QCOMPARE(d->txtRowHei->text(), QStringLiteral("700"));
        const auto nameWidth = [d] { return d->sColWidStr.split(QLatin1Char(',')).value(1).toInt(); };
        QCOMPARE(nameWidth(), 3970); // a third of the paper: the name on two lines
        d->cmdMore->click();
        if (untickWrap) {
            QTest::mouseClick(d->cekWrap, Qt::LeftButton);
            QVERIFY(!d->cekWrap->isChecked());
        } else {
            d->vsRowHei->setValue(701);
            QCOMPARE(d->txtRowHei->text(), QStringLiteral("300"));
        }
        QVERIFY2(nameWidth() > 3970, qPrintable(d->sColWidStr));
        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        d->cmdPrintAll->click();
        QCOMPARE(script.files().size(), 1);
        const QString pdf = script.files().first();
        keepShot(pdf, QStringLiteral("rsprint-worked-out-%1.pdf").arg(untickWrap ? QStringLiteral("nowrap") : QStringLiteral("row300")));
        const PdfPage page = pdfPage(pdf);
        const QList<double> columns = verticalRules(pdf);
        for (const QString& name : {LongerName, ShorterName}) {
            const QString fault = notInItsCell(page, columns, name);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        prv->close();
        QCOMPARE(rs("供货单位_ColWidClerk"), QStringLiteral("0,0,0"));
    }

    // A width narrower than the name that the clerk typed, or that a layout stored before widths
    // were marked holds, is kept: through a change of 打印内容自动换行, in the stored layout and
    // when the designer opens again. The name prints cut short within its cell, and says so: it
    // ends in "…", on its one line or on the last line the cell holds.
    void narrowWidthKeptWithItsEllipsis_data()
    {
        QTest::addColumn<QString>("rowHeight"); // the 行高 scroll bar's value; empty: as set up
        QTest::addColumn<bool>("untickWrap");   // after the width is typed
        QTest::addColumn<QString>("stored");    // a layout stored before widths were marked
        QTest::addColumn<int>("lines");
        QTest::newRow("typed, one line") << QString() << true << QString() << 1;
        QTest::newRow("typed, two lines a row") << QStringLiteral("301") << false << QString() << 2;
        QTest::newRow("stored before widths were marked") << QString() << false << QStringLiteral("700,2000,800,") << 1;
    }
    void narrowWidthKeptWithItsEllipsis()
    {
        QFETCH(QString, rowHeight);
        QFETCH(bool, untickWrap);
        QFETCH(QString, stored);
        QFETCH(int, lines);
        test::TestHome home;
        const QString app = shell::ProductTitle(), sec = QStringLiteral("RecordPrint");
        const QString title = QStringLiteral("供货单位");
        if (!rowHeight.isEmpty())
            settings::SaveSetting(app, sec, QStringLiteral("vsRowHei"), rowHeight);
        if (!stored.isEmpty())
            settings::SaveSetting(app, sec, title + QStringLiteral("_sColWidStr"), stored);
        for (int opening = 1; opening <= 2; ++opening) {
            fRsPrv* prv = fRsPrv::PrintAll(suppliers({LongerName, ShorterName}), title, nullptr, nullptr);
            fRsDesen* d = prv->designer();
            d->cmdMore->click();
            QTest::mouseClick(d->lst->viewport(), Qt::LeftButton, {}, d->lst->visualItemRect(d->lst->item(1)).center());
            QCOMPARE(d->lst->currentRow(), 1);
            if (opening == 1 && stored.isEmpty()) {
                d->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(d));
                d->txtWid->setFocus();
                QTRY_VERIFY(d->txtWid->hasFocus());
                d->txtWid->selectAll();
                QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2000"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QTRY_VERIFY(!d->txtWid->hasFocus());
                if (untickWrap)
                    QTest::mouseClick(d->cekWrap, Qt::LeftButton);
            }
            QCOMPARE(d->txtWid->text(), QStringLiteral("2000"));
            prv->V->grab().save(qz::test::shotPath(
                QStringLiteral("rsprint-narrow-%1-%2.png")
                    .arg(QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')))
                    .arg(opening)));
            QTemporaryDir dir;
            print::PrintScript script(dir.path());
            d->cmdPrintAll->click();
            QCOMPARE(script.files().size(), 1);
            const QString pdf = script.files().first();
            keepShot(pdf, QStringLiteral("rsprint-narrow-%1-%2.pdf")
                              .arg(QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')))
                              .arg(opening));
            const PdfPage page = pdfPage(pdf);
            const QList<double> columns = verticalRules(pdf);
            const QList<double> rows = rules(pdf, Qt::Horizontal);
            // Each name cut short (both on one line; on two, the longer only, the shorter whole):
            // its first line from its start, its last line held ending in "…", all of it within
            // its cell.
            QList<const PdfWord*> firsts, cut;
            for (const PdfWord& w : page.words) {
                if (w.text.startsWith(QStringLiteral("东海")))
                    firsts << &w;
                if (w.text.endsWith(QChar(0x2026)))
                    cut << &w;
            }
            QVERIFY2(firsts.size() == 2 && cut.size() == (lines == 1 ? 2 : 1), qPrintable(page.all()));
            for (int k = 0; k < cut.size(); ++k) {
                for (const PdfWord* w : {firsts[k], cut[k]}) {
                    const QString fault = notInItsCell(page, columns, w->text);
                    QVERIFY2(fault.isEmpty(), qPrintable(fault));
                }
                if (lines == 1) {
                    QCOMPARE(cut[k], firsts[k]);
                } else {
                    QVERIFY2(cut[k] != firsts[k] && cut[k]->box.top() > firsts[k]->box.bottom() - 1, qPrintable(page.all()));
                    const auto below = std::find_if(rows.cbegin(), rows.cend(), [&](double y) { return y > firsts[k]->box.bottom(); });
                    QVERIFY2(below != rows.cend() && cut[k]->box.bottom() < *below, qPrintable(page.all()));
                }
            }
            prv->close();
            QCOMPARE(rs("供货单位_sColWidStr").split(QLatin1Char(',')).value(1), QStringLiteral("2000"));
            QCOMPARE(rs("供货单位_ColWidClerk").split(QLatin1Char(',')).value(1), QStringLiteral("1"));
            if (!stored.isEmpty())
                QCOMPARE(rs("供货单位_sColWidStr"), stored);
        }
    }

    // A figure column saved narrower than its figures (发生金额 at 300 twips): the figures and
    // their total print whole in their cells no smaller than 7 points, as readable as the code
    // beside them; the width saved stays as saved.
    void figureNeverBelowSevenPoints()
    {
        test::TestHome home;
        const QString title = QStringLiteral("往来明细");
        const QString saved = QStringLiteral("700,1500,300,");
        settings::SaveSetting(shell::ProductTitle(), QStringLiteral("RecordPrint"), title + QStringLiteral("_sColWidStr"), saved);
        const QList<RecordColumn> cols{{QStringLiteral("编号"), FieldType::Text, 10},
                                       {QStringLiteral("名称"), FieldType::Text, 20},
                                       {QStringLiteral("发生金额"), FieldType::Double, 8}};
        const QList<QVariantList> rows{{QStringLiteral("G001"), QStringLiteral("华东医药"), 12345678.9},
                                       {QStringLiteral("G002"), QStringLiteral("国药控股"), 1.0}};
        fRsPrv* prv = fRsPrv::PrintAll(std::make_shared<ListPages>(cols, rows), title, nullptr, nullptr);
        fRsDesen* d = prv->designer();
        QCOMPARE(d->txtFontSize->text(), QStringLiteral("9"));
        prv->V->grab().save(qz::test::shotPath(QStringLiteral("rsprint-figure-floor-preview.png")));
        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        d->cmdPrintAll->click();
        QCOMPARE(script.files().size(), 1);
        const QString pdf = script.files().first();
        keepShot(pdf, QStringLiteral("rsprint-figure-floor.pdf"));
        const PdfPage page = pdfPage(pdf);
        const QList<double> columns = verticalRules(pdf);
        QCOMPARE(columns.size(), 4);
        const PdfWord* code = page.find(QStringLiteral("G001"));
        QVERIFY2(code, qPrintable(page.all()));
        for (const QString& figure : {QStringLiteral("12345678.9"), QStringLiteral("12345679.9")}) {
            const QString fault = notInItsCell(page, columns, figure);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            // The code prints at the content size (9 points); word boxes of one font scale
            // with the size it is set in.
            const double points = 9 * page.find(figure)->box.height() / code->box.height();
            QVERIFY2(points >= RsMinFigurePoints - 0.2, qPrintable(figure + QStringLiteral(": %1 points").arg(points)));
        }
        prv->close();
        QCOMPARE(rs("往来明细_sColWidStr"), saved);
    }

    // The printer's notice, on top of every window, never lies over the buttons of the question
    // whether to print a list again: a question shown while the notice is up stands clear of
    // it, and a notice that comes while the question is up stands clear of the question's
    // buttons. The designer stands where a clerk put it, at the bottom right, under which the
    // printer's notices come up.
    void noticeLeavesTheQuestionsButtonsFree_data()
    {
        QTest::addColumn<bool>("noticeFirst");
        QTest::newRow("the notice up first") << true;
        QTest::newRow("the question up first") << false;
    }
    void noticeLeavesTheQuestionsButtonsFree()
    {
        QFETCH(bool, noticeFirst);
        test::TestHome home;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const double twips = 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchX();
        settings::SaveSetting(shell::ProductTitle(), QStringLiteral("RecordPrint"), QStringLiteral("Left"),
                              QString::number(int((screen.width() - 140) * twips)));
        alerts::InstallAlertReporter();
        qint64 now = 0;
        struct Restore {
            ~Restore()
            {
                print::SetPrinterNotice(nullptr);
                print::JobWatch::instance().clear();
                print::JobWatch::instance().setClock(nullptr);
                ui::MessageBoxScript::setNonBlocking(true);
                // Closed as the clerk closes them, gone before the next case.
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* tip = qobject_cast<alerts::fPopTip*>(w))
                        tip->dismiss();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        } restore;
        print::JobWatch::instance().setClock([&now] { return now; });
        const print::PrintChoice kept = print::CurrentChoice();
        print::SpoolerScript spooler({QStringLiteral("LISTQ")});
        QVERIFY(print::UsePrinter(QStringLiteral("LISTQ")));
        spooler.setAnswering(QStringLiteral("LISTQ"), false, QStringLiteral("Printer not responding"));
        fRsPrv* prv = fRsPrv::PrintAll(records(3), QStringLiteral("药品清单"), nullptr, nullptr);
        fRsDesen* d = prv->designer();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        d->cmdPrintAll->click();
        QCOMPARE(spooler.jobs().size(), 1);
        const auto notice = []() -> QWidget* {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->inherits("qz::alerts::fPopTip") && w->isVisible())
                    return w;
            return nullptr;
        };
        const auto tellNotOut = [&] {
            now += print::JobWatch::RunBoundMs(1);
            print::JobWatch::instance().lookNow();
        };
        if (noticeFirst) {
            tellNotOut();
            QVERIFY(notice());
        }
        const QString question = QStringLiteral("上次打印的“药品清单”还没有全部打出，再打印一次吗？");
        QRect noticeFrame;
        QList<QRect> buttons;
        bool asked = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->text() != question || !box->isVisible())
                return;
            poll.stop();
            asked = true;
            if (!noticeFirst)
                tellNotOut();
            QVERIFY(QTest::qWaitForWindowExposed(box));
            QWidget* shown = notice();
            QVERIFY(shown && QTest::qWaitForWindowExposed(shown));
            // Where the window system has placed both (it may move a window it has just shown).
            const auto measure = [&] {
                noticeFrame = shown->frameGeometry();
                buttons.clear();
                for (QPushButton* b : box->findChildren<QPushButton*>())
                    buttons << QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
                return std::none_of(buttons.cbegin(), buttons.cend(),
                                    [&](const QRect& b) { return b.intersects(noticeFrame); });
            };
            // Judged after the wait, covered or not.
            [[maybe_unused]] const bool clear = QTest::qWaitFor(measure, 5000);
            if (QGuiApplication::platformName() == QLatin1String("xcb"))
                QGuiApplication::primaryScreen()->grabWindow(0).save(qz::test::shotPath(
                    QStringLiteral("rsprint-question-notice-%1.png").arg(noticeFirst ? 1 : 2)));
            for (QPushButton* b : box->findChildren<QPushButton*>())
                if (b->text() == ui::AnswerText(ui::Answer::No))
                    b->click();
        });
        ui::MessageBoxScript::setNonBlocking(false);
        poll.start();
        d->cmdPrintAll->click();
        QVERIFY(asked);
        QVERIFY(!noticeFrame.isEmpty());
        QVERIFY(!buttons.isEmpty());
        for (const QRect& button : std::as_const(buttons))
            QVERIFY2(!button.intersects(noticeFrame),
                     qPrintable(QStringLiteral("a button at %1,%2 %3x%4 under the notice at %5,%6 %7x%8")
                                    .arg(button.x()).arg(button.y()).arg(button.width()).arg(button.height())
                                    .arg(noticeFrame.x()).arg(noticeFrame.y()).arg(noticeFrame.width())
                                    .arg(noticeFrame.height())));
        QCOMPARE(spooler.jobs().size(), 1);
        prv->close();
        print::SetChoice(kept);
    }

    // More rows a page than the paper is long: the footer is still on the page.
    void footerOnTheShortPage()
    {
        test::TestHome home;
        settings::SaveSetting(shell::ProductTitle(), QStringLiteral("RecordPrint"), QStringLiteral("vsRows"),
                              QStringLiteral("1")); // 100 rows a page
        fRsPrv* prv = fRsPrv::PrintAll(records(100), QStringLiteral("药品清单"), nullptr, nullptr);
        fRsDesen* d = prv->designer();
        QCOMPARE(d->M->RowsPerPage, 100);
        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        d->cmdPrint->click();
        QCOMPARE(script.files().size(), 1);
        const PdfPage page = pdfPage(script.files().first());
        for (const QString& footer : {QStringLiteral("说明"), QStringLiteral("共2页;第1页")}) {
            const PdfWord* w = page.find(footer);
            QVERIFY2(w && QRectF(QPointF(0, 0), page.size).contains(w->box), qPrintable(footer + QLatin1Char(' ') + page.all()));
        }
        prv->close();
    }

    // Unchecking the last checked field is refused with an alert and the first comes back.
    void lastFieldStaysChecked()
    {
        test::TestHome home;
        fRsPrv* prv = fRsPrv::PrintAll(records(5), QStringLiteral("清单"), nullptr, nullptr);
        fRsDesen* d = prv->designer();
        for (int i = 0; i < d->lst->count(); ++i)
            d->lst->item(i)->setCheckState(Qt::Unchecked);
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("最少应有一列可打印内容!")});
        QCOMPARE(d->lst->item(0)->checkState(), Qt::Checked);
        QCOMPARE(d->M->iColNum, 0);
        prv->close();
    }

    // The layout is kept per title; a stored width list shorter than the fields gives way to the
    // computed one; a width edit and a centring apply to the selected field.
    void storedLayout()
    {
        test::TestHome home;
        const QString app = shell::ProductTitle();
        const QString sec = QStringLiteral("RecordPrint");
        settings::SaveSetting(app, sec, QStringLiteral("甲_Check"), QStringLiteral("1,0,1"));
        settings::SaveSetting(app, sec, QStringLiteral("甲_sColWidStr"), QStringLiteral("900,900"));
        settings::SaveSetting(app, sec, QStringLiteral("vsRows"), QStringLiteral("90"));
        settings::SaveSetting(app, sec, QStringLiteral("vsFontSize"), QStringLiteral("abc")); // counts as 0: refused
        fRsPrv* prv = fRsPrv::PrintAll(records(30), QStringLiteral("甲"), nullptr, nullptr);
        fRsDesen* d = prv->designer();
        QCOMPARE(d->lst->item(1)->checkState(), Qt::Unchecked);
        QCOMPARE(d->lst->item(3)->checkState(), Qt::Checked); // beyond the stored list
        const QStringList computed = d->sColWidStr.split(QLatin1Char(','));
        QCOMPARE(computed.size(), 4);
        QCOMPARE(computed.mid(2), (QStringList{"800", "800"}));
        const QString texts = computed.mid(0, 2).join(QLatin1Char(','));
        QCOMPARE(d->txtRows->text(), QStringLiteral("11"));
        QCOMPARE(d->M->RowsPerPage, 11);
        QCOMPARE(d->txtFontSize->text(), QStringLiteral("9"));
        QCOMPARE(d->windowTitle(), QStringLiteral("打印记录集-设计  共3页;第1页"));
        d->lst->setCurrentRow(2);
        QCOMPARE(d->txtWid->text(), QStringLiteral("800"));
        d->txtWid->setFocus();
        QApplication::sendEvent(d->txtWid, new QFocusEvent(QEvent::FocusIn));
        d->txtWid->selectAll();
        QTest::keyClicks(d->txtWid, QStringLiteral("1200")); // typed, as the clerk types it
        emit d->txtWid->editingFinished();
        QCOMPARE(d->sColWidStr, texts + QStringLiteral(",1200,800"));
        QTest::mouseClick(d->cekCenter, Qt::LeftButton);
        QCOMPARE(d->sColAlignStr, QStringLiteral("1,0,1,0"));
        prv->close();
        QCOMPARE(rs("甲_Check"), QStringLiteral("1,0,1,1"));
        QCOMPARE(rs("甲_sColWidStr"), texts + QStringLiteral(",1200,800"));
        QCOMPARE(rs("甲_ColAlignStr"), QStringLiteral("1,0,1,0"));
        QCOMPARE(rs("vsRows"), QStringLiteral("90"));
        QCOMPARE(rs("cekWrap"), QStringLiteral("1"));
    }

    // 题下 proposes the current text; an empty answer keeps it.
    void underTitleText()
    {
        test::TestHome home;
        fRsPrv* prv = fRsPrv::PrintAll(records(3), QStringLiteral("清单"), nullptr, nullptr);
        fRsDesen* d = prv->designer();
        d->cmdMore->click();
        const QString before = d->s1;
        {
            ui::MessageBoxScript script;
            script.answer(ui::Answer::Cancel);
            d->cmdS->click();
            QCOMPARE(script.shown().value(0).defaultText, before);
        }
        QCOMPARE(d->s1, before);
        {
            ui::MessageBoxScript script;
            script.answerInput(QStringLiteral("库房:一号库"));
            d->cmdS->click();
        }
        QCOMPARE(d->s1, QStringLiteral("库房:一号库"));
        prv->close();
    }
};

QTEST_MAIN(tst_fRsDesen)
#include "tst_frsdesen.moc"
