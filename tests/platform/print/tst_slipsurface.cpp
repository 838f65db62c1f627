// The slip surfaces: the recording logs every call in twips and measures by its fixed rule; a
// painter surface measures a text alike on a 1440-dpi PDF and a screen-resolution image, and
// anchors it at its top.
#include "platform/print/slipsurface.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

using namespace qz::print;

class tst_SlipSurface : public QObject {
    Q_OBJECT

private slots:
    void recording()
    {
        RecordingSurface rec;
        rec.setFontSize(10);
        QCOMPARE(rec.textWidth(QStringLiteral("AB1")), 300.0);
        QCOMPARE(rec.textWidth(QStringLiteral("入库单")), 600.0);
        QCOMPARE(rec.textWidth(QStringLiteral("国药准字H")), 900.0);
        rec.setBold(true);
        rec.setDrawWidth(0); // at least one pixel
        rec.printAt(567, 850.46, QStringLiteral("RK 01"));
        rec.printAt(1, 1, QString()); // nothing to print, nothing logged
        rec.line(0, 0, 1134.0000001, -0.04);
        rec.box(10.25, 20, 30, 40);
        rec.endDoc();
        rec.setFontSize(4.4);
        QCOMPARE(rec.textWidth(QStringLiteral("a字")), 132.0);
        QCOMPARE(rec.calls(), (QStringList{"font 10", "bold 1", "width 1", "text 567 850.5 RK 01", "line 0 0 1134 0",
                                           "box 10.3 20 30 40", "endDoc", "font 4.4"}));
        QCOMPARE(rec.pages(), 1);
    }

    void painterMeasuresAlikeEverywhere()
    {
        const QString face = QFontDatabase::families().contains(QStringLiteral("AR PL UMing CN"))
                                 ? QStringLiteral("AR PL UMing CN") : QStringLiteral("WenQuanYi Micro Hei");
        QTemporaryDir dir;
        QPdfWriter pdf(dir.filePath(QStringLiteral("m.pdf")));
        pdf.setResolution(1440);
        QPainter pp(&pdf);
        PainterSurface onPdf(pp, face);
        QImage image(800, 600, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780); // 96 dpi
        image.setDotsPerMeterY(3780);
        image.fill(Qt::white);
        QPainter ip(&image);
        PainterSurface onScreen(ip, face);
        const QString text = QStringLiteral("阿莫西林胶囊 0.25g*24粒");
        for (double pt : {4.4, 9.0, 10.5, 28.0}) {
            onPdf.setFontSize(pt);
            onScreen.setFontSize(pt);
            QCOMPARE(onPdf.textWidth(text), onScreen.textWidth(text));
            // An em is pt × 20 twips: a Chinese character is about one em wide.
            QVERIFY(qAbs(onPdf.textWidth(QStringLiteral("入")) - pt * 20) < pt * 2);
        }
        // A drawing pixel on a PDF is a printer dot, 1/600 inch.
        onPdf.setDrawWidth(2);
        QCOMPARE(pp.pen().widthF(), 2.0);
        onPdf.setUnitsPerPixel(PainterSurface::PdfUnitsPerPixel(pdf));
        QCOMPARE(pp.pen().widthF(), 4.8);
        onPdf.setBold(true);
        QVERIFY(onPdf.textWidth(QStringLiteral("ABC")) >= onScreen.textWidth(QStringLiteral("ABC")));

        // Top-anchored: nothing is drawn above y, ink starts within a few pixels below it.
        onScreen.setFontSize(20);
        onScreen.printAt(1500, 1500, QStringLiteral("入库"));
        ip.end();
        int top = -1;
        for (int y = 0; y < image.height() && top < 0; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) {
                    top = y;
                    break;
                }
        QVERIFY2(top >= 100 && top <= 110, qPrintable(QString::number(top)));
        pp.end();
    }
};

QTEST_MAIN(tst_SlipSurface)
#include "tst_slipsurface.moc"
