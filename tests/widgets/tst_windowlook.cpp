/*
 * Scales small windows to given screen sizes, stores and reloads grid column widths, and runs the
 * colour, font and view commands on a list, comparing the outcomes with worked-out values.
 * DesignWindow supplies the 800 × 600 layout that the scaling tests start from. The grid tests set
 * session().SettingsAppName before they load or save, and the grid's tag picks the settings
 * section. The list commands act on CurrentListView(), so a test sets it first, and a
 * LookDialogScript must hold its answer before a command opens a dialog.
 */
#include "data/shareddata.h"
#include "widgets/windowlook.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageboxscript.h"
#include "support/testhome.h"
#include "support/shots.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace qz::data;
using namespace qz::widgets;
using qz::ui::FlexGrid;

namespace {

const QString AppName = QStringLiteral("瑞远测试/tmp/qz");

// A data window as designed for 800 × 600: a label, a combo of fixed height, a group box with
// a button that takes its font from the box, and a separating line.
struct DesignWindow {
    // Owns the window and, through Qt parentage, all the controls below. The raw pointers stay
    // valid after release() for as long as the window lives on under its new owner.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLabel* lblName = nullptr;
    QComboBox* cboKF = nullptr;
    QGroupBox* fraHead = nullptr;
    QPushButton* cmdOk = nullptr;
    QFrame* Line1 = nullptr;

    DesignWindow()
    {
        QFont font(QStringLiteral("WenQuanYi Micro Hei"));
        font.setPointSizeF(9.0);
        // No control sets a font of its own, so all of them start from these inherited 9 points.
        window->setFont(font);
        window->resize(400, 300);
        lblName = new QLabel(QStringLiteral("药品名称"), window.get());
        lblName->setGeometry(10, 20, 100, 20);
        cboKF = new QComboBox(window.get());
        cboKF->addItem(QStringLiteral("01—中心库房"));
        cboKF->setGeometry(100, 50, 120, 22);
        // Minimum and maximum height both become 22, so Qt clamps whatever height the scaling asks
        // for: 22 × 1.28 would be 28, but the box stays at 22.
        cboKF->setFixedHeight(22);
        fraHead = new QGroupBox(QStringLiteral("单据"), window.get());
        fraHead->setGeometry(50, 60, 200, 100);
        // The parent is the group box, so this geometry is relative to the box. It must be scaled
        // by the same ratios on its own, without adding the box's offset.
        cmdOk = new QPushButton(QStringLiteral("确定"), fraHead);
        cmdOk->setGeometry(10, 20, 80, 25);
        Line1 = new QFrame(window.get());
        Line1->setFrameShape(QFrame::HLine);
        Line1->setGeometry(0, 200, 300, 3);
    }
};

} // namespace

// There is no init() or cleanup() here; the tests build their own windows, grids and lists. What
// carries over between them is session().SettingsAppName and CurrentListView(), so a test that
// uses either sets it itself.
class tst_WindowLook : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void scaling_data();
    void scaling();
    void maximisedWindowKeepsItsSizeAndPlace();
    void setupMovesToItsCorner();
    void realScreenOverload();
    void childWindowOfTheMainWindow();

    void loadColWidths_data();
    void loadColWidths();
    void saveAndLoadRoundTrip();
    void loadAlignsColumnsLeft();

    void listDialogs_data();
    void listDialogs();
    void noCurrentListAsksNothing();
    void viewModes();

    void grabScaledWindow();
};

void tst_WindowLook::initTestCase()
{
    qz::ui::MessageBoxScript::setNonBlocking(true);
}

void tst_WindowLook::scaling_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<QRect>("label");
    QTest::addColumn<QRect>("combo");
    QTest::addColumn<QRect>("group");
    QTest::addColumn<QRect>("button");
    QTest::addColumn<QRect>("line");
    QTest::addColumn<double>("fontPoints");

    // Both ratios are 1, so any difference here comes from the scaling itself and not from
    // rounding.
    QTest::newRow("800x600 unchanged") << QSize(800, 600) << QSize(400, 300) << QRect(10, 20, 100, 20)
                                       << QRect(100, 50, 120, 22) << QRect(50, 60, 200, 100)
                                       << QRect(10, 20, 80, 25) << QRect(0, 200, 300, 3) << 9.0;
    // Both ratios 1.28.
    QTest::newRow("1024x768") << QSize(1024, 768) << QSize(512, 384) << QRect(13, 26, 128, 26)
                              << QRect(128, 64, 154, 22) << QRect(64, 77, 256, 128)
                              << QRect(13, 26, 102, 32) << QRect(0, 256, 384, 4) << 11.52;
    // Width 1.6, height 1.70667: tops and heights follow the height, the rest the width; the
    // font the lesser, the width.
    QTest::newRow("1280x1024") << QSize(1280, 1024) << QSize(640, 512) << QRect(16, 34, 160, 34)
                               << QRect(160, 85, 192, 22) << QRect(80, 102, 320, 171)
                               << QRect(16, 34, 128, 43) << QRect(0, 341, 480, 5) << 14.4;
    // Width 1.6, height 1.33: the font grows as the heights do, or text outgrows its boxes.
    QTest::newRow("1280x800") << QSize(1280, 800) << QSize(640, 400) << QRect(16, 27, 160, 27)
                              << QRect(160, 67, 192, 22) << QRect(80, 80, 320, 133)
                              << QRect(16, 27, 128, 33) << QRect(0, 267, 480, 4) << 12.0;
}

// Line1 inherits its font from the window, so its unchanged 9 points also show that the window's
// own font was left alone and only the controls received a scaled one.
void tst_WindowLook::scaling()
{
    QFETCH(QSize, screen);
    DesignWindow w;
    ScaleFormControls(w.window.get(), screen);

    QTEST(w.window->size(), "windowSize");
    QTEST(w.lblName->geometry(), "label");
    QTEST(w.cboKF->geometry(), "combo"); // its height is fixed; the rest still scales
    QTEST(w.fraHead->geometry(), "group");
    QTEST(w.cmdOk->geometry(), "button");
    QTEST(w.Line1->geometry(), "line");
    QFETCH(double, fontPoints);
    // The ratios are fractions that binary numbers cannot hold exactly, so the point size is
    // compared within a small tolerance.
    QVERIFY2(std::abs(w.lblName->font().pointSizeF() - fontPoints) < 1e-4,
             qPrintable(QString::number(w.lblName->font().pointSizeF())));
    // The button shows its box's font: scaled once, not once for the box and once for itself.
    QVERIFY(std::abs(w.cmdOk->font().pointSizeF() - fontPoints) < 1e-4);
    // The fixed height does not hold back the font, which grows as on the other controls.
    QVERIFY(std::abs(w.cboKF->font().pointSizeF() - fontPoints) < 1e-4);
    // A line has no font treatment.
    QCOMPARE(w.Line1->font().pointSizeF(), 9.0);
}

void tst_WindowLook::maximisedWindowKeepsItsSizeAndPlace()
{
    DesignWindow w;
    // A place away from the corner that SetupDataForm moves to, so that a move would be noticed.
    w.window->move(40, 30);
    w.window->setWindowState(Qt::WindowMaximized);
    // Size and place are read after the state change, so only what SetupDataForm does is measured
    // and not what the platform does when maximising.
    const QSize size = w.window->size();
    const QPoint pos = w.window->pos();
    SetupDataForm(w.window.get(), QSize(1024, 768));
    QCOMPARE(w.window->size(), size);
    QCOMPARE(w.window->pos(), pos);
    QCOMPARE(w.lblName->geometry(), QRect(13, 26, 128, 26));
}

void tst_WindowLook::setupMovesToItsCorner()
{
    DesignWindow w;
    w.window->move(200, 150);
    SetupDataForm(w.window.get(), QSize(800, 600));
    // The corner is 100 twips in from each edge, at 1440 twips to the inch. At 96 dpi that is 100
    // × 96 / 1440 = 6.67, so 7 pixels.
    const int x = int(std::lround(100.0 * w.window->logicalDpiX() / 1440.0));
    const int y = int(std::lround(100.0 * w.window->logicalDpiY() / 1440.0));
    QCOMPARE(w.window->pos(), QPoint(x, y));
    // On an 800 × 600 screen the ratio is 1, which separates the move from the scaling: the place
    // changes and the size does not.
    QCOMPARE(w.window->size(), QSize(400, 300));
}

void tst_WindowLook::realScreenOverload()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    DesignWindow w;
    ScaleFormControls(w.window.get());
    const QSize pixels = screen->geometry().size();
    // The ratio is taken in single precision before the rounding, because a product close to one
    // half could otherwise round the other way. For a screen 1920 pixels wide it is 2.4, and the
    // 100 pixel label becomes 240.
    const int expectedWidth = int(std::lround(100.0 * float(float(pixels.width()) / 800.0f)));
    QCOMPARE(w.lblName->width(), expectedWidth);
}

void tst_WindowLook::childWindowOfTheMainWindow()
{
    QMdiArea area;
    area.resize(1000, 700);
    DesignWindow w;
    // The subwindow becomes the form's parent and the area deletes both, so the unique_ptr must
    // give up its hold or the form would be deleted twice.
    QWidget* form = w.window.release();
    QMdiSubWindow* sub = area.addSubWindow(form);
    // The frame gets the design size of 400 × 300, and 400 × 1.28 = 512 and 300 × 1.28 = 384 are
    // then expected of the frame.
    sub->setGeometry(300, 200, 400, 300);
    area.show();
    SetupDataForm(form, QSize(1024, 768));
    QCOMPARE(sub->size(), QSize(512, 384)); // the frame is what has a size and a place
    const int x = int(std::lround(100.0 * form->logicalDpiX() / 1440.0));
    QCOMPARE(sub->pos(), QPoint(x, x));
    QCOMPARE(w.lblName->geometry(), QRect(13, 26, 128, 26));

    // Document windows open maximised: they stay so, their controls are scaled.
    DesignWindow doc;
    QMdiSubWindow* docSub = area.addSubWindow(doc.window.release());
    docSub->showMaximized();
    // Taken after maximising, so the comparison covers only what SetupDataForm changes.
    const QRect before = docSub->geometry();
    SetupDataForm(docSub->widget(), QSize(1024, 768));
    QCOMPARE(docSub->geometry(), before);
    QVERIFY(docSub->isMaximized());
    QCOMPARE(doc.lblName->geometry(), QRect(13, 26, 128, 26));
}

void tst_WindowLook::loadColWidths_data()
{
    QTest::addColumn<QVariant>("stored"); // null: nothing stored
    QTest::addColumn<int>("designWidth");
    QTest::addColumn<int>("expected");

    QTest::newRow("stored width") << QVariant(QStringLiteral("1500")) << 1000 << 1500;
    // 50 is the smallest width that still shows; anything below it loads as 0.
    QTest::newRow("49 hides") << QVariant(QStringLiteral("49")) << 1000 << 0;
    QTest::newRow("50 shows") << QVariant(QStringLiteral("50")) << 1000 << 50;
    QTest::newRow("nothing stored keeps design") << QVariant() << 1000 << 1000;
    // The limit applies to the design width as well: 40 is below 50, so the column is hidden
    // although nothing was stored.
    QTest::newRow("nothing stored, narrow design hides") << QVariant() << 40 << 0;
    // Text is read up to where the number ends. Here there is no number at all, which counts as 0
    // and falls under the limit.
    QTest::newRow("not a number hides") << QVariant(QStringLiteral("宽")) << 1000 << 0;
    QTest::newRow("empty text hides") << QVariant(QString()) << 1000 << 0;
    QTest::newRow("leading number") << QVariant(QStringLiteral(" 800twips")) << 1000 << 800;
    QTest::newRow("rounded to whole twips") << QVariant(QStringLiteral("720.6")) << 1000 << 721;
    QTest::newRow("negative hides") << QVariant(QStringLiteral("-300")) << 1000 << 0;
    // A number too large for a width hides the column; it is not cut down to the largest width.
    QTest::newRow("beyond range hides") << QVariant(QStringLiteral("1e300")) << 1000 << 0;
}

void tst_WindowLook::loadColWidths()
{
    QFETCH(QVariant, stored);
    QFETCH(int, designWidth);
    QFETCH(int, expected);

    // All rows use the same section and key, so the rows with nothing stored rely on settings of
    // earlier rows being gone.
    qz::test::TestHome home;
    session().SettingsAppName = AppName;
    FlexGrid grid;
    grid.setTag(QStringLiteral("RuKu"));
    grid.setCols(3);
    grid.setColWidth(0, 600);
    grid.setColWidth(1, 1200);
    grid.setColWidth(2, designWidth);
    // Only Col2 is ever written, so columns 0 and 1 must come through the load with the widths set
    // above.
    if (!stored.isNull())
        QVERIFY(qz::settings::SaveSetting(AppName, QStringLiteral("RuKu"), QStringLiteral("Col2"), stored.toString()));

    LoadGridColWidths(grid);
    QCOMPARE(grid.colWidth(2), expected);
    QCOMPARE(grid.colWidth(0), 600);
    QCOMPARE(grid.colWidth(1), 1200);
    // Grid column 0 is the table's vertical header, so grid column 2 is table column 1. A column
    // counts as hidden either by its flag or by a width of 0.
    QCOMPARE(grid.view()->isColumnHidden(1) || grid.view()->columnWidth(1) == 0, expected == 0);
}

void tst_WindowLook::saveAndLoadRoundTrip()
{
    qz::test::TestHome home;
    session().SettingsAppName = AppName;
    FlexGrid grid;
    grid.setTag(QStringLiteral("Sale"));
    grid.setCols(4);
    // The 0 checks that a hidden column stays hidden. The others are at least 50, since a width
    // from 1 to 49 would be saved but come back as 0.
    const QList<int> widths = {450, 2400, 0, 1125};
    for (int c = 0; c < 4; ++c)
        grid.setColWidth(c, widths[c]);
    SaveGridColWidths(grid);
    QCOMPARE(qz::settings::GetSetting(AppName, QStringLiteral("Sale"), QStringLiteral("Col1")), QStringLiteral("2400"));
    QCOMPARE(qz::settings::GetSetting(AppName, QStringLiteral("Sale"), QStringLiteral("Col2")), QStringLiteral("0"));

    FlexGrid other;
    other.setTag(QStringLiteral("Sale"));
    other.setCols(4);
    // A starting width that is not among the saved ones, so a match can only come from the
    // settings.
    for (int c = 0; c < 4; ++c)
        other.setColWidth(c, 900);
    LoadGridColWidths(other);
    for (int c = 0; c < 4; ++c)
        QCOMPARE(other.colWidth(c), widths[c]);

    // Another grid keeps its own section.
    FlexGrid third;
    third.setTag(QStringLiteral("RuKu"));
    third.setCols(4);
    for (int c = 0; c < 4; ++c)
        third.setColWidth(c, 900);
    LoadGridColWidths(third);
    QCOMPARE(third.colWidth(1), 900);
}

namespace {

// The leftmost column of dark pixels in the cell, relative to the cell's left edge; -1 for none.
int firstInkColumn(FlexGrid& grid, int row, int col)
{
    // Row 0 and column 0 of the grid are the table's headers, so grid cell (1, 1) is table cell
    // (0, 0).
    QTableWidget* table = grid.view();
    const QRect cell = table->visualItemRect(table->item(row - 1, col - 1));
    const QImage image = table->viewport()->grab().toImage();
    // The outer loop goes across, so the first dark pixel found, at whatever height, is the
    // leftmost one.
    for (int x = cell.left(); x <= cell.right(); ++x)
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            if (qGray(image.pixel(x, y)) < 100)
                return x - cell.left();
    return -1;
}

} // namespace

void tst_WindowLook::loadAlignsColumnsLeft()
{
    qz::test::TestHome home;
    session().SettingsAppName = AppName;
    FlexGrid grid;
    grid.resize(700, 200);
    grid.setTag(QStringLiteral("PanDian"));
    grid.setFormatString(QStringLiteral("^序号|>数量|^单位"));
    grid.setRows(3);
    // 3000 twips is 200 pixels at 96 dpi. That leaves room to tell the sides apart: right-aligned
    // text starts beyond pixel 100, left-aligned text before pixel 20.
    for (int c = 1; c < 3; ++c)
        grid.setColWidth(c, 3000);
    grid.setTextMatrix(1, 1, QStringLiteral("12"));
    grid.setRow(2);
    grid.setCol(2); // the current cell is painted highlighted; keep it off the cells looked at
    grid.show();
    // Checked before the load too, so that the change below is known to come from
    // LoadGridColWidths.
    QVERIFY(firstInkColumn(grid, 1, 1) > 100); // right-aligned as the format says

    LoadGridColWidths(grid);
    const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
    // Header item 0 belongs to grid column 1, centred by the format string, and item 1 to column
    // 2, also centred; both must turn left.
    QCOMPARE(grid.view()->horizontalHeaderItem(0)->textAlignment(), left);
    QCOMPARE(grid.view()->horizontalHeaderItem(1)->textAlignment(), left);
    QVERIFY(firstInkColumn(grid, 1, 1) < 20);
    // A cell written after the load shows left too.
    grid.setTextMatrix(2, 1, QStringLiteral("34"));
    QVERIFY(firstInkColumn(grid, 2, 1) < 20);
    // The number column keeps its own alignment.
    QCOMPARE(grid.view()->verticalHeaderItem(0)->textAlignment(), int(Qt::AlignCenter | Qt::AlignVCenter));
}

void tst_WindowLook::listDialogs_data()
{
    QTest::addColumn<int>("routine"); // 0 back colour, 1 fore colour, 2 font
    QTest::addColumn<bool>("cancel");
    QTest::newRow("back colour chosen") << 0 << false;
    QTest::newRow("back colour cancelled") << 0 << true;
    QTest::newRow("fore colour chosen") << 1 << false;
    QTest::newRow("fore colour cancelled") << 1 << true;
    QTest::newRow("font chosen") << 2 << false;
    QTest::newRow("font cancelled") << 2 << true;
}

void tst_WindowLook::listDialogs()
{
    QFETCH(int, routine);
    QFETCH(bool, cancel);

    QTreeWidget list;
    QFont start(QStringLiteral("WenQuanYi Micro Hei"));
    start.setPointSizeF(9.0);
    list.setFont(start);
    new QTreeWidgetItem(&list, {QStringLiteral("阿莫西林胶囊")});
    CurrentListView() = &list;
    const QPalette before = list.palette();
    const QFont fontBefore = list.font();

    // The chosen font differs from the starting one in family, size and style, so every property
    // that is carried over, or left out, can be seen.
    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPointSizeF(14.0);
    chosen.setBold(true);
    chosen.setItalic(true);
    chosen.setUnderline(true);
    chosen.setStrikeOut(true);

    LookDialogScript script;
    if (cancel)
        script.cancel();
    else if (routine == 2)
        script.answerFont(chosen);
    else
        script.answerColor(QColor(0x33, 0x66, 0x99));

    // The back colour lives in the palette's Base role and the fore colour in Text. For the font
    // routine the role is not used.
    const QPalette::ColorRole role = routine == 0 ? QPalette::Base : QPalette::Text;
    if (routine == 0)
        SetListBackColor();
    else if (routine == 1)
        SetListForeColor();
    else
        SetListFont();

    // Exactly one dialog was opened, and it used up the queued answer.
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.pending(), 0);
    if (routine == 2)
        QCOMPARE(script.shown().first().proposedFont.family(), fontBefore.family());
    else
        QCOMPARE(script.shown().first().proposedColor, before.color(role));

    if (cancel) {
        QCOMPARE(list.palette().color(QPalette::Base), before.color(QPalette::Base));
        QCOMPARE(list.palette().color(QPalette::Text), before.color(QPalette::Text));
        QCOMPARE(list.font(), fontBefore);
    } else if (routine == 2) {
        QCOMPARE(list.font().family(), chosen.family());
        QCOMPARE(list.font().pointSizeF(), 14.0);
        QVERIFY(list.font().bold());
        QVERIFY(list.font().italic());
        QVERIFY(list.font().underline());
        QVERIFY(!list.font().strikeOut()); // strike-out is not carried over
    } else {
        QCOMPARE(list.palette().color(role), QColor(0x33, 0x66, 0x99));
        // Setting one colour must leave the other alone, so the role that was not chosen is
        // compared with its old value.
        const QPalette::ColorRole other = routine == 0 ? QPalette::Text : QPalette::Base;
        QCOMPARE(list.palette().color(other), before.color(other));
    }
    // The list is local to this test, so the shared reference is given up before it goes.
    CurrentListView() = nullptr;
}

void tst_WindowLook::noCurrentListAsksNothing()
{
    {
        QTreeWidget gone;
        CurrentListView() = &gone;
    }
    // The list was destroyed at the closing brace, and the reference has become null by itself
    // instead of pointing at a dead widget. The commands below then return without opening a
    // dialog.
    QVERIFY(!CurrentListView());
    LookDialogScript script;
    SetListBackColor();
    SetListForeColor();
    SetListFont();
    SetListViewMode(2);
    QVERIFY(script.shown().isEmpty());
}

void tst_WindowLook::viewModes()
{
    QTreeWidget list;
    list.setColumnCount(4);
    // Column 2 is hidden before any switch, so that it can be told apart from the columns a view
    // hides.
    list.setColumnHidden(2, true); // the viewer's own choice
    CurrentListView() = &list;

    SetListViewMode(2);
    QVERIFY(list.isHeaderHidden());
    QVERIFY(!list.isColumnHidden(0));
    // View 2 shows only the first column, without a heading.
    QVERIFY(list.isColumnHidden(1) && list.isColumnHidden(2) && list.isColumnHidden(3));

    SetListViewMode(0);
    QCOMPARE(list.iconSize(), QSize(32, 32));
    SetListViewMode(1);
    QCOMPARE(list.iconSize(), QSize(16, 16));

    // Back in the column view, columns 1 and 3 reappear, because the switch hid them. What was
    // hidden beforehand has to be remembered through views 2, 0 and 1 for column 2 to stay hidden.
    SetListViewMode(3);
    QVERIFY(!list.isHeaderHidden());
    QVERIFY(!list.isColumnHidden(1) && !list.isColumnHidden(3));
    QVERIFY(list.isColumnHidden(2)); // hidden before the switch, hidden after

    // An unknown number leaves the list as view 3 set it.
    SetListViewMode(7); // not a view
    QVERIFY(!list.isHeaderHidden());
    QVERIFY(!list.isColumnHidden(1));
    CurrentListView() = nullptr;
}

void tst_WindowLook::grabScaledWindow()
{
    DesignWindow w;
    // Added before the scaling so that it is scaled too: 260 × 1.6 = 416 wide and 20 × 1.70667 =
    // 34.13, so 34 high.
    auto* lblNote = new QLabel(QStringLiteral("入库单：请输入批号与效期"), w.window.get());
    lblNote->setGeometry(10, 230, 260, 20);
    w.window->setWindowTitle(QStringLiteral("药品入库"));
    ScaleFormControls(w.window.get(), QSize(1280, 1024));
    w.window->show();
    // The picture is there to be looked at; the test itself only checks that it could be saved.
    QVERIFY(w.window->grab().save(qz::test::shotPath(QStringLiteral("windowlook_scaled.png"))));
}

QTEST_MAIN(tst_WindowLook)
#include "tst_windowlook.moc"
