#include "alerts/AlertRecord.h"
#include "alerts/AlertState.h"
#include "alerts/PictureBox.h"
#include "alerts/cMsg.h"
#include "alerts/fPopTip.h"
#include "support/shots.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

using namespace qz::alerts;
using Outcome = AlertRecord::Outcome;

namespace {

QSet<fPopTip*> liveToasts()
{
    QSet<fPopTip*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* tip = qobject_cast<fPopTip*>(w))
            out.insert(tip);
    return out;
}

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Shows an alert and returns the toast it made (null when none is left standing).
fPopTip* alert(const QString& text, int duration = 3000, int sound = AlertSoundNotice, QObject* host = nullptr)
{
    const QSet<fPopTip*> before = liveToasts();
    const QString result = DisplayAlert(host, text, duration, sound);
    if (!result.isEmpty())
        qWarning() << "DisplayAlert:" << result;
    flushDeletes();
    const QSet<fPopTip*> made = liveToasts() - before;
    return made.isEmpty() ? nullptr : *made.begin();
}

// Slides the toast away now, as its timer would.
void expire(fPopTip* tip)
{
    QVERIFY(tip->fireTimerForTesting());
    flushDeletes();
}

QString chars(int n)
{
    const QString pool = QStringLiteral("药品入库单已保存库存数量不足请检查批号效期");
    QString s;
    for (int i = 0; i < n; ++i)
        s += pool.at(i % pool.size());
    return s;
}

int px(int twips)
{
    return int(std::lround(twips * QGuiApplication::primaryScreen()->logicalDotsPerInchY() / 1440.0));
}

} // namespace

class tst_fPopTip : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void repeatedTextIsDropped();
    void width_data();
    void width();
    void longTextGrowsThePicture();
    void fourToastsStack();
    void closingByHand_data();
    void closingByHand();
    void failuresEndSilently_data();
    void failuresEndSilently();
    void durationZeroWaitsForOk();
    void modalFallback_data();
    void modalFallback();
    void modalGivesTheKeyboardBack();
    void noticeLeavesTheKeyboardToTheModalWindow();
    void slidesStepAndKeepTheBottomEdge();
    void hoverLooksLikeALink();
    void grabLooksRight();
};

void tst_fPopTip::init()
{
    AlertState::reset();
    AlertRecord::clear();
    fPopTip::setInstantSlides(true);
}

void tst_fPopTip::cleanup()
{
    qDeleteAll(liveToasts());
    flushDeletes();
    cMsg::setMainWindow(nullptr);
}

void tst_fPopTip::repeatedTextIsDropped()
{
    QObject host;
    fPopTip* first = alert(QStringLiteral("库存不足"), 3000, AlertSoundStop, &host);
    QVERIFY(first && first->isVisible());
    QCOMPARE(first->objHost.data(), &host);

    // Same text while the first one stands: nothing shown, no slot taken.
    QCOMPARE(DisplayAlert(nullptr, QStringLiteral("库存不足"), 3000, AlertSoundStop), QString());
    flushDeletes();
    QCOMPARE(liveToasts().size(), 1);
    QCOMPARE(AlertState::AlertSlot, qint16(1));

    // A different text lets it through again.
    QVERIFY(alert(QStringLiteral("已保存")));
    fPopTip* again = alert(QStringLiteral("库存不足"));
    QVERIFY(again);
    QCOMPARE(again->slot(), 3);

    // Once a toast slides away the text may be shown once more.
    QVERIFY(!alert(QStringLiteral("库存不足")));
    expire(first);
    QCOMPARE(AlertState::LastAlertText, QString());
    QVERIFY(alert(QStringLiteral("库存不足")));

    const QList<Outcome> outcomes{Outcome::Shown, Outcome::Duplicate, Outcome::Shown, Outcome::Shown,
                                  Outcome::Duplicate, Outcome::Shown};
    QCOMPARE(AlertRecord::entries().size(), outcomes.size());
    for (qsizetype i = 0; i < outcomes.size(); ++i)
        QCOMPARE(AlertRecord::entries().at(i).outcome, outcomes.at(i));
    QCOMPARE(AlertRecord::entries().at(0).text, QStringLiteral("库存不足"));
    QCOMPARE(AlertRecord::entries().at(0).sound, int(AlertSoundStop));
    QCOMPARE(AlertRecord::entries().at(0).duration, 3000);
}

void tst_fPopTip::width_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("pictureWidth");
    QTest::newRow("26 chars: design width") << chars(26) << "    " + chars(26) << 2355;
    QTest::newRow("27 chars: x1.3") << chars(27) << "    " + chars(27) << 3062;
    QTest::newRow("57 chars: x1.3") << chars(56) << "    " + chars(56) << 3062;
    QTest::newRow("57 chars: x1.5") << chars(57) << "    " + chars(57) << 3533;
    QTest::newRow("87 chars: x1.8") << chars(87) << "    " + chars(87) << 4239;
    QTest::newRow("two blanks, 30 in all") << "  " + chars(28) << "  " + chars(28) << 2355;
    QTest::newRow("two blanks, 31 in all") << "  " + chars(29) << "  " + chars(29) << 3062;
    QTest::newRow("one blank gets four more") << " " + chars(26) << "     " + chars(26) << 3062;
}

void tst_fPopTip::width()
{
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QFETCH(int, pictureWidth);
    fPopTip* tip = alert(text);
    QVERIFY(tip);
    QCOMPARE(tip->lblAlert->text(), caption);
    QCOMPARE(tip->pictureWidthTwips(), pictureWidth);
    QCOMPARE(tip->labelWidthTwips(), pictureWidth - 300);
    QCOMPARE(tip->width(), tip->picBackground->width());
    // The close glyph stands at the label's right end, inside the picture.
    QCOMPARE(tip->Image1->x(), tip->lblAlert->x() + tip->lblAlert->width() - tip->lblAlert->x());
    QVERIFY(tip->picBackground->rect().contains(tip->Image1->geometry()));
    // The caller's own text is what blocks repeats, not the padded one.
    QCOMPARE(AlertState::LastAlertText, text);
}

void tst_fPopTip::longTextGrowsThePicture()
{
    fPopTip* shortTip = alert(chars(10));
    QVERIFY(shortTip);
    QCOMPARE(shortTip->pictureHeightTwips(), 1875);

    const QString text = chars(150) + QStringLiteral("\n第二行") + QStringLiteral("\n第三行");
    fPopTip* tip = alert(text);
    QVERIFY(tip);
    QCOMPARE(tip->pictureWidthTwips(), 4239);
    QVERIFY(tip->labelHeightTwips() > 375);
    QVERIFY(tip->pictureHeightTwips() > 1875);
    QCOMPARE(tip->pictureHeightTwips(), tip->labelTopTwips() + tip->labelHeightTwips() + 200);
    // The whole text fits in the label, the label in the picture, the picture in the window.
    QCOMPARE(tip->lblAlert->height(), tip->lblAlert->heightForWidth(tip->lblAlert->width()));
    QVERIFY(tip->picBackground->rect().contains(tip->lblAlert->geometry()));
    QCOMPARE(tip->windowHeightTwips(), tip->pictureHeightTwips());
    QCOMPARE(tip->height(), tip->picBackground->height());
}

void tst_fPopTip::fourToastsStack()
{
    QList<fPopTip*> tips;
    for (int i = 1; i <= 4; ++i) {
        tips << alert(QStringLiteral("提示 %1").arg(i));
        QVERIFY(tips.last());
        QCOMPARE(tips.last()->slot(), i);
    }
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect lowest = tips.first()->geometry();
    QVERIFY2(avail.contains(lowest), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(lowest.x()).arg(lowest.y()).arg(lowest.width()).arg(lowest.height())));
    QCOMPARE(lowest.right(), avail.right() - px(200));
    for (int i = 1; i < 4; ++i) {
        const QRect g = tips.at(i)->geometry();
        QCOMPARE(g.right(), lowest.right());
        QCOMPARE(g.height(), lowest.height());
        // Each one sits right on top of the one below it.
        QVERIFY(std::abs(g.bottom() + 1 - tips.at(i - 1)->geometry().top()) <= 1);
    }

    fPopTip* fifth = alert(QStringLiteral("提示 5"));
    QVERIFY(fifth);
    QCOMPARE(fifth->slot(), 1);
    QCOMPARE(fifth->geometry(), lowest);
}

void tst_fPopTip::closingByHand_data()
{
    QTest::addColumn<int>("which"); // 0 oldest .. 2 newest of three
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("nextSlot");
    QTest::newRow("newest, close glyph") << 2 << "glyph" << 1;
    QTest::newRow("newest, picture") << 2 << "picture" << 1;
    QTest::newRow("older, label") << 0 << "label" << 4;
    QTest::newRow("older, double click on label") << 1 << "label2" << 4;
}

void tst_fPopTip::closingByHand()
{
    QFETCH(int, which);
    QFETCH(QString, where);
    QFETCH(int, nextSlot);
    QList<fPopTip*> tips;
    for (int i = 0; i < 3; ++i)
        tips << alert(QStringLiteral("提示 %1").arg(i));
    fPopTip* tip = tips.at(which);

    if (where == "glyph")
        QTest::mouseClick(tip->Image1, Qt::LeftButton);
    else if (where == "picture")
        QTest::mouseClick(tip->picBackground, Qt::LeftButton, {}, QPoint(5, tip->picBackground->height() - 5));
    else if (where == "label")
        QTest::mouseClick(tip->lblAlert, Qt::LeftButton);
    else
        QTest::mouseDClick(tip->lblAlert, Qt::LeftButton);
    QVERIFY(!tip->isVisible());
    QVERIFY(liveToasts().contains(tip)); // hidden, still loaded: its timer ends it

    // Until it slides away unseen the newest text is still blocked.
    QVERIFY(!alert(QStringLiteral("提示 2")));
    expire(tip);
    QVERIFY(!liveToasts().contains(tip));
    QCOMPARE(AlertState::LastAlertText, QString());

    fPopTip* next = alert(QStringLiteral("下一个"));
    QVERIFY(next);
    QCOMPARE(next->slot(), nextSlot);
}

void tst_fPopTip::failuresEndSilently_data()
{
    QTest::addColumn<int>("duration");
    QTest::addColumn<int>("sound");
    QTest::newRow("unknown sound") << 3000 << 104;
    QTest::newRow("duration beyond the timer") << 65536 << int(AlertSoundStop);
    QTest::newRow("negative duration") << -1 << int(AlertSoundWarning);
}

void tst_fPopTip::failuresEndSilently()
{
    QFETCH(int, duration);
    QFETCH(int, sound);
    QVERIFY(!alert(QStringLiteral("出错了"), duration, sound));
    QCOMPARE(liveToasts().size(), 0);
    QCOMPARE(AlertRecord::entries().size(), 1);
    QCOMPARE(AlertRecord::entries().first().outcome, Outcome::Failed);
    // The text and the slot were taken before the failing step.
    QCOMPARE(AlertState::LastAlertText, QStringLiteral("出错了"));
    QCOMPARE(AlertState::AlertSlot, qint16(1));
}

void tst_fPopTip::durationZeroWaitsForOk()
{
    fPopTip* tip = alert(QStringLiteral("请确认"), 0);
    QVERIFY(tip);
    QVERIFY(tip->cmdOk->isVisible());
    QVERIFY(!tip->fireTimerForTesting());
    QVERIFY(!alert(QStringLiteral("请确认"), 0));

    QTest::mouseClick(tip->cmdOk, Qt::LeftButton);
    flushDeletes();
    // No timer would ever end it, so closing releases it and frees its text.
    QVERIFY(!liveToasts().contains(tip));
    QCOMPARE(AlertState::AlertSlot, qint16(0));
    QVERIFY(alert(QStringLiteral("请确认"), 0));
}

// A dialog answers its 确定 with a toast that waits for OK (the options' "须在下次启动才有效"):
// the clerk presses Enter on the toast and the keyboard is back in the dialog, in the box it
// left, instead of nowhere once the toast's window is gone.
void tst_fPopTip::modalGivesTheKeyboardBack()
{
    QWidget mainWindow;
    cMsg::setMainWindow(&mainWindow);
    const auto unset = qScopeGuard([] { cMsg::setMainWindow(nullptr); });
    mainWindow.resize(600, 400);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
    QDialog dialog(&mainWindow);
    auto* box = new QLineEdit(&dialog);
    (new QVBoxLayout(&dialog))->addWidget(box);
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &dialog);
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), box);

    bool answered = false;
    QTimer closer;
    closer.setInterval(0);
    connect(&closer, &QTimer::timeout, this, [&] {
        auto* tip = qobject_cast<fPopTip*>(QApplication::activeModalWidget());
        if (!tip || !tip->isVisible() || QApplication::focusWidget() != tip->cmdOk)
            return;
        closer.stop();
        answered = true;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    closer.start();
    DisplayAlert(&dialog, QStringLiteral("您的有些设置须在下次启动才有效！"), 3000, AlertSoundNotice);
    QVERIFY(answered);
    QTRY_COMPARE(QApplication::activeWindow(), &dialog);
    QCOMPARE(QApplication::focusWidget(), box);
}

void tst_fPopTip::modalFallback_data()
{
    QTest::addColumn<bool>("byTimer");
    QTest::newRow("closed with OK") << false;
    QTest::newRow("slides away after its duration") << true;
}

void tst_fPopTip::modalFallback()
{
    QFETCH(bool, byTimer);
    QWidget mainWindow;
    cMsg::setMainWindow(&mainWindow);
    QDialog dialog(&mainWindow);

    bool returned = false;
    bool checked = false;
    QString result = QStringLiteral("not called");
    QPointer<fPopTip> seen;

    // Acts once the toast stands modal; polls because the slide lets zero timers run early.
    QTimer closer;
    closer.setInterval(0);
    connect(&closer, &QTimer::timeout, this, [&] {
        auto* tip = qobject_cast<fPopTip*>(QApplication::activeModalWidget());
        if (!tip || !tip->isVisible())
            return;
        closer.stop();
        seen = tip;
        checked = true;
        QVERIFY(!returned);
        QCOMPARE(tip->parentWidget(), &mainWindow);
        QVERIFY(tip->isModal());
        QVERIFY(tip->cmdOk->isVisible());
        const QRect ok = tip->cmdOk->geometry();
        QVERIFY(std::abs(ok.center().x() - tip->width() / 2) <= 1);
        QVERIFY(std::abs((tip->height() - ok.bottom() - 1) - px(100)) <= 1);
        // Still at the bottom right of the screen, though owned by the main window.
        QCOMPARE(tip->geometry().right(), QGuiApplication::primaryScreen()->availableGeometry().right() - px(200));
        if (byTimer)
            QVERIFY(tip->fireTimerForTesting());
        else
            QTest::mouseClick(tip->cmdOk, Qt::LeftButton);
    });

    QTimer::singleShot(0, &dialog, [&] {
        closer.start();
        result = DisplayAlert(&dialog, QStringLiteral("单据数据不完整"), 3000, AlertSoundStop);
        returned = true;
        dialog.accept();
    });
    dialog.exec();

    QVERIFY(checked);
    QVERIFY(returned);
    QCOMPARE(result, QString());
    QCOMPARE(AlertRecord::entries().size(), 1);
    QCOMPARE(AlertRecord::entries().first().outcome, Outcome::Shown);
    if (byTimer) {
        flushDeletes();
        QVERIFY(!seen);
        QCOMPARE(AlertState::LastAlertText, QString());
    } else {
        // Closed by hand: still loaded, and the timer still slides it away.
        QVERIFY(seen);
        QVERIFY(!seen->isVisible());
        expire(seen);
        QVERIFY(!seen);
    }
}

// Where a print went is told without a question: with a modal window open (the print preview)
// the notice returns at once and the keys go on reaching that window's box.
void tst_fPopTip::noticeLeavesTheKeyboardToTheModalWindow()
{
    QWidget mainWindow;
    cMsg::setMainWindow(&mainWindow);
    const auto unset = qScopeGuard([] { cMsg::setMainWindow(nullptr); });
    mainWindow.resize(600, 400);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
    QDialog dialog(&mainWindow);
    auto* box = new QLineEdit(&dialog);
    (new QVBoxLayout(&dialog))->addWidget(box);
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &dialog);
    QTest::mouseClick(box, Qt::LeftButton);

    QCOMPARE(cMsg::instance().DisplayNotice(&dialog, QStringLiteral("已打印到文件：/x/单据.pdf"), 3000, AlertSoundNotice),
             QString());
    QCOMPARE(AlertRecord::entries().size(), 1);
    QCOMPARE(liveToasts().size(), 1);
    QVERIFY((*liveToasts().begin())->isVisible());
    // The call came back while the notice's own 3 s still run: it did not wait them out, however
    // slow the machine.
    QVERIFY((*liveToasts().begin())->tmrAlert->isActive());
    QCOMPARE(QApplication::activeModalWidget(), &dialog);
    QTRY_COMPARE(QApplication::activeWindow(), &dialog);
    QCOMPARE(QApplication::focusWidget(), box);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ok"));
    QCOMPARE(box->text(), QStringLiteral("ok"));
}

void tst_fPopTip::slidesStepAndKeepTheBottomEdge()
{
    fPopTip::setInstantSlides(false);

    // Records every size the toast takes while it slides.
    struct Watch : QObject {
        QList<QRect> seen;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Resize || e->type() == QEvent::Move)
                seen << static_cast<QWidget*>(o)->geometry();
            return false;
        }
    } watch;

    const QSet<fPopTip*> before = liveToasts();
    QPointer<fPopTip> tip;
    // Catch the toast as soon as it is made, before it starts sliding.
    QTimer catcher;
    catcher.setInterval(0);
    connect(&catcher, &QTimer::timeout, this, [&] {
        const QSet<fPopTip*> made = liveToasts() - before;
        if (!made.isEmpty() && !tip) {
            tip = *made.begin();
            tip->installEventFilter(&watch);
            catcher.stop();
        }
    });
    catcher.start();
    DisplayAlert(nullptr, QStringLiteral("逐步滑入"), 3000, AlertSoundNotice);
    QVERIFY(tip);
    QCOMPARE(tip->windowHeightTwips(), tip->pictureHeightTwips());
    QCOMPARE(tip->height(), tip->picBackground->height());
    QVERIFY(watch.seen.size() > 50); // it grew step by step
    for (const QRect& g : watch.seen)
        QCOMPARE(g.bottom(), tip->geometry().bottom());
    for (qsizetype i = 1; i < watch.seen.size(); ++i)
        QVERIFY(watch.seen.at(i).height() >= watch.seen.at(i - 1).height());

    const int bottom = tip->geometry().bottom();
    watch.seen.clear();
    QVERIFY(tip->fireTimerForTesting());
    QVERIFY(watch.seen.size() > 50);
    for (const QRect& g : std::as_const(watch.seen))
        QCOMPARE(g.bottom(), bottom);
    flushDeletes();
    QVERIFY(!tip);
    QCOMPARE(AlertState::AlertSlot, qint16(0));
}

void tst_fPopTip::hoverLooksLikeALink()
{
    fPopTip* tip = alert(QStringLiteral("已保存"));
    QVERIFY(tip);
    QTest::mouseMove(tip->lblAlert, QPoint(10, 5));
    QVERIFY(tip->lblAlert->font().underline());
    QCOMPARE(tip->lblAlert->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QTest::mouseMove(tip->Image1, QPoint(3, 3));
    QCOMPARE(tip->Image1->pixmap().toImage(), tip->Image2.toImage());
    QTest::mouseMove(tip->picBackground, QPoint(5, tip->picBackground->height() - 5));
    QVERIFY(!tip->lblAlert->font().underline());
    QCOMPARE(tip->lblAlert->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    QCOMPARE(tip->Image1->pixmap().toImage(), tip->Image3.toImage());
}

void tst_fPopTip::grabLooksRight()
{
    fPopTip* tip = alert(QStringLiteral("药品“阿莫西林胶囊”库存不足，当前库存 12 盒，请先入库再开票。"));
    QVERIFY(tip);
    alert(QStringLiteral("已保存"));
    const QPixmap shot = tip->grab();
    QCOMPARE(shot.size(), tip->size());
    QVERIFY(shot.save(qz::test::shotPath(QStringLiteral("alert.png"))));
    QVERIFY(tip->picBackground->rect().contains(tip->lblAlert->geometry()));
}

QTEST_MAIN(tst_fPopTip)
#include "tst_fpoptip.moc"
