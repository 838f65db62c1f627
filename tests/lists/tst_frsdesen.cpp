// The recordset print designer through the real preview, offscreen: the page text and paging on
// 100 records at 40 per page, printing from page 2 (a job per page on a printer, one file for a
// PDF printer), the page it stands on after a run and a run not out yet, the field list's
// defaults and its last-field guard, the stored layout.
#include "lists/fRsDesen.h"
#include "lists/fRsPrv.h"
#include "lists/recordpages.h"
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
#include <QProcess>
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
    // out is asked about (否, the default, prints nothing); once it is out, 打印所有 goes on from
    // the page in sight and prints page 4 alone.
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
    // their texts, the first centred.
    void defaultsForSevenFields()
    {
        test::TestHome home;
        fRsPrv* prv = fRsPrv::PrintAll(records(5, 3), QStringLiteral("七列"), nullptr, nullptr);
        fRsDesen* d = prv->designer();
        QCOMPARE(d->lst->count(), 7);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(d->lst->item(i)->checkState(), Qt::Checked);
        const QStringList widths = d->sColWidStr.split(QLatin1Char(','));
        QCOMPARE(widths.mid(2), (QStringList{"800", "800", "800", "20", "800", ""}));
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
        d->txtWid->setText(QStringLiteral("1200"));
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
