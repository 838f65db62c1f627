#include "alerts/AlertRecord.h"
#include "alerts/AlertState.h"
#include "alerts/PictureBox.h"
#include "alerts/cMsg.h"
#include "alerts/fPopTip.h"
#include "platform/ui/boxowner.h"
#include "platform/ui/commondialog.h"
#include "platform/ui/messagebox.h"
#include "support/shots.h"
#include "support/windowmanager.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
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

// Waits, with a bound, until `done`, the event loop running freely: a slide takes a step at each
// pass, and QTest::qWaitFor sleeps between its passes.
bool runUntil(const std::function<bool()>& done, int boundMs = 30000)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return done();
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
    void boxesAreNotOwnedByAToast();
    void modalFallback_data();
    void modalFallback();
    void modalGivesTheKeyboardBack();
    void noticeLeavesTheKeyboard_data();
    void noticeLeavesTheKeyboard();
    void slidesStepAndKeepTheBottomEdge();
    void callersAreNotReentered_data();
    void callersAreNotReentered();
    void aQuestionStandsClearOfASlidingNotice();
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

// A box asked for with no owner of its own while a toast that waits for OK has the keyboard was
// owned by the toast: the clerk's OK on the toast then deleted the open box with it, and the box's
// own end freed it a second time.
void tst_fPopTip::boxesAreNotOwnedByAToast()
{
    QWidget mainWindow;
    mainWindow.resize(600, 400);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowActive(&mainWindow));

    for (const bool fileDialog : {true, false}) {
        QPointer<fPopTip> tip = alert(fileDialog ? QStringLiteral("请确认文件") : QStringLiteral("请确认问题"), 0);
        QVERIFY(tip);
        tip->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), tip.data());

        QPointer<QWidget> owner;
        bool shown = false;
        // Once the box is up, the clerk answers the toast first, then the box.
        std::function<void()> whenUp;
        whenUp = [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !(qobject_cast<QFileDialog*>(box) || qobject_cast<QMessageBox*>(box))) {
                QTimer::singleShot(0, whenUp);
                return;
            }
            shown = true;
            owner = box->parentWidget();
            if (tip)
                QTest::mouseClick(tip->cmdOk, Qt::LeftButton);
            flushDeletes();
            if (QPointer<QWidget> still = QApplication::activeModalWidget())
                if (auto* dialog = qobject_cast<QDialog*>(still.data()))
                    dialog->reject();
        };
        QTimer::singleShot(0, whenUp);
        if (fileDialog) {
            qz::ui::CommonDialog dlg;
            dlg.DialogTitle = QStringLiteral("打印到PDF文件");
            dlg.ShowSave();
        } else {
            qz::ui::MsgBox(QStringLiteral("要打印到PDF文件吗？"), qz::ui::YesNo);
        }
        flushDeletes();
        QVERIFY(shown);
        QVERIFY(!tip);
        QVERIFY2(owner.isNull() || !qobject_cast<fPopTip*>(owner->window()), "the box was owned by the toast");
    }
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

// Where a print went is told without a question: the notice returns at once, slides in on its
// own, and the keys go on reaching the box the clerk types in, in a modal window (the print
// preview) or in a window of its own.
void tst_fPopTip::noticeLeavesTheKeyboard_data()
{
    QTest::addColumn<bool>("modal");
    QTest::newRow("a modal window") << true;
    QTest::newRow("a window of its own") << false;
}

void tst_fPopTip::noticeLeavesTheKeyboard()
{
    QFETCH(bool, modal);
    fPopTip::setInstantSlides(false);
    QWidget mainWindow;
    cMsg::setMainWindow(&mainWindow);
    const auto unset = qScopeGuard([] { cMsg::setMainWindow(nullptr); });
    mainWindow.resize(600, 400);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
    QDialog dialog(&mainWindow);
    auto* box = new QLineEdit(&dialog);
    (new QVBoxLayout(&dialog))->addWidget(box);
    if (modal)
        dialog.open();
    else
        dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &dialog);
    QTest::mouseClick(box, Qt::LeftButton);

    QCOMPARE(cMsg::instance().DisplayNotice(&dialog, QStringLiteral("已打印到文件：/x/单据.pdf"), 3000, AlertSoundNotice),
             QString());
    QCOMPARE(AlertRecord::entries().size(), 1);
    QCOMPARE(liveToasts().size(), 1);
    const QPointer<fPopTip> tip = *liveToasts().begin();
    QVERIFY(tip->isVisible());
    // Once it stands slid in and the window manager has had its say, the keys are where they were.
    QVERIFY(runUntil([&] { return tip && tip->tmrAlert->isActive(); }));
    if (modal)
        QCOMPARE(QApplication::activeModalWidget(), &dialog);
    QVERIFY(runUntil([&] { return QApplication::activeWindow() == &dialog; }));
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        QVERIFY(runUntil([&] { return qz::test::hasKeyboard(&dialog); }));
    QCOMPARE(QApplication::focusWidget(), box);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ok"));
    QCOMPARE(box->text(), QStringLiteral("ok"));
    QVERIFY(tip && tip->isVisible());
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
    // A window system with a window manager answers a step's place and its size each in its own
    // time (and frames the window first): there, where each slide ends is judged, and pictures
    // are left to look at, half way in, in, and half way away.
    const bool screen = QGuiApplication::platformName() == QLatin1String("xcb");
    const auto shoot = [&](const char* name) {
        if (screen)
            QGuiApplication::primaryScreen()->grabWindow(0).save(qz::test::shotPath(QString::fromLatin1(name)));
    };
    const auto everyStep = [&](bool growing, int bottom) {
        QVERIFY(watch.seen.size() > 50); // step by step
        if (screen)
            return;
        for (const QRect& g : std::as_const(watch.seen))
            QCOMPARE(g.bottom(), bottom);
        for (qsizetype i = 1; i < watch.seen.size(); ++i)
            QVERIFY(growing ? watch.seen.at(i).height() >= watch.seen.at(i - 1).height()
                            : watch.seen.at(i).height() <= watch.seen.at(i - 1).height());
    };

    const QSet<fPopTip*> before = liveToasts();
    QCOMPARE(DisplayAlert(nullptr, QStringLiteral("逐步滑入"), 3000, AlertSoundNotice), QString());
    const QSet<fPopTip*> made = liveToasts() - before;
    QCOMPARE(made.size(), 1);
    QPointer<fPopTip> tip = *made.begin();
    // Shown, and back to its caller before the slide has run.
    QVERIFY(tip->isVisible());
    const int full = tip->pictureHeightTwips();
    QVERIFY(tip->windowHeightTwips() < full);
    QVERIFY(!tip->tmrAlert->isActive());
    const int bottom = tip->geometry().bottom();
    tip->installEventFilter(&watch);
    QVERIFY(runUntil([&] { return tip && tip->windowHeightTwips() >= full / 2; }));
    shoot("toast-sliding-in.png");

    // Its close timer starts once the slide is over.
    QVERIFY(runUntil([&] { return tip && tip->tmrAlert->isActive(); }));
    QCOMPARE(tip->windowHeightTwips(), full);
    QVERIFY(runUntil([&] { return tip->height() == tip->picBackground->height() && tip->geometry().bottom() == bottom; }));
    shoot("toast-in.png");
    everyStep(true, bottom);

    watch.seen.clear();
    QVERIFY(tip->fireTimerForTesting());
    QVERIFY(tip && tip->isVisible()); // the slide away has begun, on its own timer
    QVERIFY(runUntil([&] { return !tip || tip->windowHeightTwips() <= full / 2; }));
    shoot("toast-sliding-away.png");
    QVERIFY(runUntil([&] { return !tip; }));
    everyStep(false, bottom);
    QCOMPARE(AlertState::AlertSlot, qint16(0));
    QCOMPARE(AlertState::LastAlertText, QString());
}

// A call posted before a toast is told (a print watch's findings, the clerk's next key) runs
// after the telling has returned, never inside it: whoever tells is not re-entered, whether the
// toast slides in steps or, as in tests, whole at once.
void tst_fPopTip::callersAreNotReentered_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("instant");
    for (const char* call : {"DisplayAlert", "DisplayNotice", "ShowNotice"}) {
        QTest::addRow("%s, instant slides", call) << QString::fromLatin1(call) << true;
        QTest::addRow("%s, stepped slides", call) << QString::fromLatin1(call) << false;
    }
}

void tst_fPopTip::callersAreNotReentered()
{
    QFETCH(QString, call);
    QFETCH(bool, instant);
    fPopTip::setInstantSlides(instant);

    QObject context;
    bool queued = false;
    bool timed = false;
    QMetaObject::invokeMethod(&context, [&] { queued = true; }, Qt::QueuedConnection);
    QTimer::singleShot(0, &context, [&] { timed = true; });

    const QSet<fPopTip*> before = liveToasts();
    const QString text = QStringLiteral("打印机“前台”没有响应");
    if (call == QLatin1String("DisplayAlert")) {
        QCOMPARE(DisplayAlert(nullptr, text, 3000, AlertSoundWarning), QString());
    } else if (call == QLatin1String("DisplayNotice")) {
        QCOMPARE(cMsg::instance().DisplayNotice(nullptr, text, 3000, AlertSoundWarning), QString());
    } else {
        QVERIFY(cMsg::instance().ShowNotice(nullptr, text, 3000, AlertSoundWarning));
    }
    QVERIFY(!queued);
    QVERIFY(!timed);
    const QSet<fPopTip*> made = liveToasts() - before;
    QCOMPARE(made.size(), 1);
    QPointer<fPopTip> tip = *made.begin();
    QVERIFY(tip->isVisible());
    QCOMPARE(tip->windowHeightTwips() == tip->pictureHeightTwips(), instant);
    QVERIFY(runUntil([&] { return queued && timed; }));

    // Its slide away, begun by its timer, runs no one else's call either.
    QVERIFY(runUntil([&] { return tip && tip->tmrAlert->isActive(); }));
    timed = false;
    QTimer::singleShot(0, &context, [&] { timed = true; });
    QVERIFY(tip->fireTimerForTesting());
    QVERIFY(!timed);
    QVERIFY(runUntil([&] { return !tip; }));
    QVERIFY(timed);
    QCOMPARE(AlertState::LastAlertText, QString());
}

// The reprint question asked right after a printer's notice was told: the question stands clear
// of where the notice will stand once it has slid in, not of the strip it shows at first.
void tst_fPopTip::aQuestionStandsClearOfASlidingNotice()
{
    fPopTip::setInstantSlides(false);
    const QPointer<fPopTip> tip =
        cMsg::instance().ShowNotice(nullptr, QStringLiteral("打印机“前台”已暂停，单据尚未打印。"), 0, AlertSoundWarning);
    QVERIFY(tip && tip->isVisible());
    const int full = tip->pictureHeightTwips();
    QVERIFY(tip->windowHeightTwips() < full);

    // A question whose button lies where the notice's upper part will stand, not on its strip.
    QWidget box;
    box.setWindowTitle(QStringLiteral("再打印一次吗？"));
    auto* yes = new QPushButton(QStringLiteral("是"), &box);
    yes->setGeometry(8, 40, 80, 24);
    box.resize(200, 72);
    qz::ui::KeepButtonsClearOnShow(&box);
    const QRect strip = tip->frameGeometry();
    const QRect standing(strip.left(), strip.bottom() + 1 - px(full), strip.width(), px(full));
    box.move(strip.left(), standing.top() + standing.height() / 3 - 40);
    const auto buttonsClearOf = [&box](const QRect& notice) {
        const QList<QRect> buttons = qz::ui::ButtonAreas(&box);
        return std::none_of(buttons.cbegin(), buttons.cend(), [&](const QRect& b) { return b.intersects(notice); });
    };
    QVERIFY(buttonsClearOf(strip));
    QVERIFY(!buttonsClearOf(standing));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(runUntil([&] { return tip->windowHeightTwips() == full; }));
    QVERIFY(runUntil([&] { return buttonsClearOf(tip->frameGeometry()); }, 5000));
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
