/*
 * Builds the window in which the clerk previews, adjusts and prints a slip job, and registers it
 * as the preview of print jobs. One PrintState, filled when the window is made, is what the
 * controls change, the paper is painted from and printing receives, so preview and print work from
 * the same values. ResizePaper must run before painting counts, because it derives the paper's
 * pixels and the preview scale. Control changes go back through it or just repaint. Offsets, zoom
 * and overlay choices reach the settings store when done() calls SaveSet.
 */
#include "printing/fPrint.h"

#include "alerts/cMsg.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "platform/dao/engineerror.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/messageboxscript.h"
#include "printing/pagemodel.h"
#include "printing/tblprint.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QGroupBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qz::printing {

namespace {

// How the paper and the desk paint: they belong to the window, which draws them.
class PaintBox : public QWidget {
public:
    // The callback runs on each paint event with a painter already opened on this widget, so it
    // draws in the widget's own pixels.
    PaintBox(QWidget* parent, std::function<void(QPainter&)> paint)
        : QWidget(parent)
        , m_paint(std::move(paint))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_paint(p);
    }

private:
    std::function<void(QPainter&)> m_paint;
};

const QColor LightGrey(0xC0, 0xC0, 0xC0);
const QColor DarkGrey(0x80, 0x80, 0x80);

QString appName()
{
    return data::session().SettingsAppName;
}

// A Single as its text is stored: at most seven significant digits, no trailing zeros.
QString singleText(double v)
{
    // The step through float drops the digits a Single cannot hold: 0.95 becomes 0.949999988 as a
    // float, and seven digits bring it back to "0.95".
    return QString::number(double(float(v)), 'g', 7);
}

// Used for bTaoDa and bSale. The cekSize key is written as "1" or "0" instead, because the
// constructor reads it back as a number.
QString flagText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

// setRange also clamps later setValue calls, so a stored value outside the range shows as the
// nearest limit.
QSpinBox* upDown(int min, int max, int step, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setRange(min, max);
    box->setSingleStep(step);
    // Only the arrows change the value: the box shows it (QSpinBox::setReadOnly would hide them).
    if (auto* edit = box->findChild<QLineEdit*>())
        edit->setReadOnly(true);
    return box;
}

} // namespace

// The job is held by reference and must outlive the window. The settings are held as the window's
// own PrintState, which the controls change.
fPrint::fPrint(TblPrint& job, std::function<void()> printerSetup, QWidget* parent)
    : QDialog(parent)
    , m_job(job)
    , m_printerSetup(std::move(printerSetup))
    , m_state(ForJob(job))
{
    setObjectName(QStringLiteral("fPrint"));
    setWindowTitle(QStringLiteral("单据打印(请在系统选项中设置打印格式)"));
    setWindowFlags((windowFlags() | Qt::WindowMinimizeButtonHint) & ~Qt::WindowMaximizeButtonHint
                   & ~Qt::WindowContextHelpButtonHint);
    // Maximised by the window manager where there is one; the free area of the screen also
    // where there is none, so the paper is never shown in a sliver.
    if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(Qt::WindowMaximized);

    auto* panel = new QWidget(this);
    panel->setFixedWidth(215); // wide enough for its longest caption
    auto* left = new QVBoxLayout(panel);
    left->setContentsMargins(4, 4, 4, 4);

    auto* Frame1 = new QGroupBox(QStringLiteral("标准设置"), panel);
    auto* grid = new QGridLayout(Frame1);
    grid->setContentsMargins(4, 4, 4, 4);
    txtTop = upDown(-100, 100, 1, Frame1);
    txtLeft = upDown(-100, 100, 1, Frame1);
    // Percent, not a factor. The arrows add to the value at hand and do not snap to multiples of
    // 5: from 97 the next step is 102.
    txtBi = upDown(10, 300, 5, Frame1);
    grid->addWidget(new QLabel(QStringLiteral("上边距(mm):"), Frame1), 0, 0, 1, 2);
    grid->addWidget(txtTop, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("左边距(mm):"), Frame1), 2, 0, 1, 2);
    grid->addWidget(txtLeft, 3, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("比例:(%)"), Frame1), 4, 0, 1, 2);
    grid->addWidget(txtBi, 5, 0, 1, 2);
    cekSize = new QCheckBox(QStringLiteral("启用Windows打印设置尺寸;"), Frame1);
    cekSize->setChecked(true);
    cekSize->setEnabled(false);
    grid->addWidget(cekSize, 6, 0, 1, 2);
    const char* sizeCaptions[2] = {"纸张宽(mm):", "纸张高(mm):"};
    for (int i = 0; i < 2; ++i) {
        lblSize[i] = new QLabel(QString::fromUtf8(sizeCaptions[i]), Frame1);
        txtSize[i] = new QLineEdit(Frame1);
        for (QWidget* w : {static_cast<QWidget*>(lblSize[i]), static_cast<QWidget*>(txtSize[i])}) {
            // Hidden, the two size boxes still carry their stored texts: they are filled further
            // down and SaveSet writes them back.
            w->setVisible(false);
            w->setEnabled(false);
        }
        grid->addWidget(lblSize[i], 7 + i, 0);
        grid->addWidget(txtSize[i], 7 + i, 1);
        connect(txtSize[i], &QLineEdit::editingFinished, this, [this, i] { txtSize_Validate(i); });
    }
    cekTaoDa = new QCheckBox(QStringLiteral("套打资料"), Frame1);
    grid->addWidget(cekTaoDa, 9, 0, 1, 2);
    cekSale = new QCheckBox(QStringLiteral("取消附加信息"), Frame1);
    cekSale->setVisible(false);
    cekSale->setEnabled(false);
    grid->addWidget(cekSale, 10, 0, 1, 2);
    left->addWidget(Frame1);

    Text1 = new QPlainTextEdit(panel);
    Text1->setReadOnly(true);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette pal = Text1->palette();
    pal.setColor(QPalette::Text, QColor(0x40, 0x40, 0x40));
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    Text1->setPalette(pal);
    Text1->setPlainText(QStringLiteral(
        "纸张大小设置：\n1、单据的纸张由它的打印格式决定(标准格式为:宽24cm,高14cm)，统计表用A4纸；"
        "打印格式在‘系统选项’中该单据的页上选择，‘打印设置’中的纸张对单据不起作用。\n"
        "2、点‘设置’只选择打印机，或打印到PDF文件。\n"
        "3、上面标准设置中可调整边距，调好参数直至达到要求点‘关闭’退出。\n4、更详细操作参阅演示。\n"));
    left->addWidget(Text1, 1);

    cmdPrint = new QPushButton(QStringLiteral("打印 &P"), panel);
    cmdSetup = new QPushButton(QStringLiteral("设置 &S"), panel);
    cmdClose = new QPushButton(QStringLiteral("关闭 &C"), panel);
    for (QPushButton* b : {cmdPrint, cmdSetup, cmdClose}) {
        // In a QDialog push buttons are auto-default unless told otherwise, and Enter in a field
        // could then press one, such as 打印.
        b->setAutoDefault(false);
        left->addWidget(b);
    }

    Picture1 = new PaintBox(this, [this](QPainter& p) { paintDesk(p); });
    Picture1->setAutoFillBackground(true);
    QPalette desk = Picture1->palette();
    desk.setColor(QPalette::Window, LightGrey);
    Picture1->setPalette(desk);
    // The paper is a child of the desk and in no layout, so its size and place come solely from
    // ResizePaper and centrePaper.
    picP = new PaintBox(Picture1, [this](QPainter& p) { paintPaper(p); });
    picP->setAutoFillBackground(true);
    QPalette paper = picP->palette();
    paper.setColor(QPalette::Window, Qt::white);
    picP->setPalette(paper);
    picP->setToolTip(QStringLiteral(
        "请自定义实际纸张尺寸，如果打印内容与表格分开，则设置的纸张太小或上边距及左边距太多。"));

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(panel);
    outer->addWidget(Picture1, 1);

    // Load: the state read from the mode's section.
    txtTop->setValue(qRound(m_state.sngTop));
    // The boxes are not connected yet, so rounding and clamping touch only what is shown. A stored
    // offset of 2.5 shows as 3 while m_state keeps 2.5, and SaveSet writes 2.5 back unless the
    // clerk steps the box.
    txtLeft->setValue(qRound(m_state.sngLeft));
    txtBi->setValue(qRound(m_state.sngBi * 100));
    cekSale->setChecked(m_state.bSale);
    cekTaoDa->setChecked(m_state.bTaoDa);
    const QString section = PrintSection(m_state.PrintMode);
    // A key not yet stored gives "1", hence checked; a number other than 0 also counts as checked.
    const QString size = settings::GetSetting(appName(), section, QStringLiteral("cekSize"), QStringLiteral("1"));
    cekSize->setChecked(rt::LeadingNumber(size) != 0);
    // The keys count from 1 and the array from 0: txtSize1 is the width in txtSize[0], txtSize2
    // the height in txtSize[1].
    txtSize[0]->setText(settings::GetSetting(appName(), section, QStringLiteral("txtSize1"), QStringLiteral("240")));
    txtSize[1]->setText(settings::GetSetting(appName(), section, QStringLiteral("txtSize2"), QStringLiteral("140")));

    // A stepped offset or zoom takes effect at once, in the preview and in a print from here.
    connect(txtTop, &QSpinBox::valueChanged, this, [this](int v) { m_state.sngTop = v; ResizePaper(); });
    connect(txtLeft, &QSpinBox::valueChanged, this, [this](int v) { m_state.sngLeft = v; ResizePaper(); });
    // The box holds percent and the state a factor: 95 becomes 0.95.
    connect(txtBi, &QSpinBox::valueChanged, this, [this](int v) { m_state.sngBi = v / 100.0; ResizePaper(); });
    // Overlay printing and the extra details change what is drawn, not the paper's size or scale,
    // so a repaint is enough.
    connect(cekTaoDa, &QCheckBox::toggled, this, [this](bool on) { m_state.bTaoDa = on; picP->update(); });
    connect(cekSale, &QCheckBox::toggled, this, [this](bool on) { m_state.bSale = on; picP->update(); });
    // clicked, unlike toggled, is not emitted by setChecked, so loading the stored value cannot
    // write it again.
    connect(cekSize, &QCheckBox::clicked, this, [this] { cekSize_Click(); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
    connect(cmdSetup, &QPushButton::clicked, this, [this] { cmdSetup_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);

    ResizePaper();
}

fPrint::~fPrint() = default;

// Only the drawing follows the zoom; the paper's size comes from the mode's form. At 96 dpi a
// pixel is 15 twips, so a form of 240 × 140 mm becomes about 605 × 353 pixels. A zoom of 100%
// gives PrintScale 0.667, and 150% gives 1.
void fPrint::ResizePaper()
{
    // The paper at two thirds of the form; the layouts drawn at the same reduction times the zoom.
    const QSizeF paperMm = PaperForMode(m_state.PrintMode);
    const double twipsPerPixel = 1440.0 / qMax(1, picP->logicalDpiX());
    const QSize size(qRound(paperMm.width() * TwipsPerMm / 1.5 / twipsPerPixel),
                     qRound(paperMm.height() * TwipsPerMm / 1.5 / twipsPerPixel));
    // The resize comes before centrePaper, which reads the paper's new size.
    picP->resize(size);
    m_state.PrintScale = m_state.sngBi / 1.5;
    centrePaper();
    picP->update();
    // The desk paints the shadow from the paper's geometry, so it must be redrawn whenever the
    // paper changes.
    Picture1->update();
}

// With a desk 1000 pixels wide, a paper of 605 goes to x = 197; on a desk of 500 the difference is
// negative and x becomes 0.
void fPrint::centrePaper()
{
    // A paper larger than the desk sits at its top-left corner, never at negative places.
    picP->move(qMax(0, (Picture1->width() - picP->width()) / 2), qMax(0, (Picture1->height() - picP->height()) / 2));
}

void fPrint::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A new window size moves the paper but does not change its pixels, which depend on the form
    // and the screen's dpi.
    centrePaper();
}

void fPrint::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The constructor's call ran before the layout had given the desk its size, so the paper is
    // centred again here.
    ResizePaper();
}

void fPrint::paintPaper(QPainter& p)
{
    // The two hints stand in fixed twips, whatever the zoom.
    const double dpi = picP->logicalDpiX();
    // drawText places the baseline, so the font's ascent is added to make the given y the top of
    // the text. Each point size must be set before the metrics are taken from it.
    QFont hint(SlipPage::FaceName());
    p.setPen(LightGrey);
    hint.setPointSizeF(28);
    p.setFont(hint);
    p.drawText(QPointF(2500 * dpi / 1440, 1800 * dpi / 1440 + QFontMetricsF(hint, picP).ascent()),
               QStringLiteral("打印区域"));
    hint.setPointSizeF(14);
    p.setFont(hint);
    p.drawText(QPointF(600 * dpi / 1440, 2500 * dpi / 1440 + QFontMetricsF(hint, picP).ascent()),
               QStringLiteral("(若100%比例时内容超出区域，请增大自定义纸张尺寸！)"));
    // The hints leave a light grey pen behind. The slip is painted after them and so lies over
    // them.
    p.setPen(Qt::black);
    PaintSlipPreview(m_job, m_state, p);
}

void fPrint::paintDesk(QPainter& p)
{
    // The paper's drop shadow: a white outline under its edge and a 4-pixel dark grey shadow
    // 3 pixels right of and below it, starting 8 pixels in from its corners.
    const QRect r = picP->geometry();
    // QRect's right and bottom are the last pixels inside: a paper at x = 10, 100 wide, has R =
    // 109. drawRect puts the outline's right side at R + 1 = 110, the first pixel the paper does
    // not cover.
    const int L = r.left(), T = r.top(), R = r.right(), B = r.bottom();
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(QRect(QPoint(L, T), QPoint(R, B)));
    // The flat cap ends each line at its end point; a square cap would lengthen it by half the
    // pen's width, 2 pixels.
    p.setPen(QPen(DarkGrey, 4, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPoint(R + 3, T + 8), QPoint(R + 3, B));
    p.drawLine(QPoint(L + 8, B + 3), QPoint(R + 3, B + 3));
}

void fPrint::cmdPrint_Click()
{
    if (!ConfirmReprint(m_job, this))
        return;
    QString failure;
    // Exceptions end here because they must not pass through Qt's event loop, which called this
    // slot. Their text becomes the report, and the callback handed over with it prints the same
    // job and state again with a file name.
    try {
        PrintJobPages(m_job, &m_state);
    } catch (const dao::EngineError& e) {
        failure = e.text();
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    if (!failure.isEmpty())
        ReportSlipFailure(this, failure, [this](const QString& file) { PrintJobPages(m_job, &m_state, file); });
}

void fPrint::cmdSetup_Click()
{
    // Calling an empty std::function would throw, so a window made without a printer set-up does
    // nothing here but lay out the paper again.
    if (m_printerSetup)
        m_printerSetup();
    ResizePaper();
}

void fPrint::cekSize_Click()
{
    const bool own = !cekSize->isChecked();
    for (int i = 0; i < 2; ++i) {
        lblSize[i]->setEnabled(own);
        txtSize[i]->setEnabled(own);
    }
    // Stored at once, whereas the offsets and the zoom wait until the window closes.
    settings::SaveSetting(appName(), PrintSection(m_state.PrintMode), QStringLiteral("cekSize"),
                          cekSize->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    ResizePaper();
}

// Accepts 30 to 500 mm, both limits included. An empty box reads as 0 and is refused as too small.
// A refusal stores nothing and puts the focus back in the box; an accepted size is stored as
// typed.
bool fPrint::txtSize_Validate(int index)
{
    const QString text = txtSize[index]->text();
    const double v = rt::LeadingNumber(text);
    if (v > 500 || v < 30) {
        alerts::DisplayAlert(this, QStringLiteral("请注意，您设定的打印值为") + text
                                       + (v > 500 ? QStringLiteral("毫米太大了，请重新设定！") : QStringLiteral("毫米太小了，请重新设定！")),
                             3000, alerts::AlertSoundWarning);
        txtSize[index]->setFocus();
        return false;
    }
    const QString section = PrintSection(m_state.PrintMode);
    settings::SaveSetting(appName(), section, QStringLiteral("txtSize1"), txtSize[0]->text());
    settings::SaveSetting(appName(), section, QStringLiteral("txtSize2"), txtSize[1]->text());
    return true;
}

void fPrint::SaveSet()
{
    const QString section = PrintSection(m_state.PrintMode);
    const auto save = [&](const char* key, const QString& value) {
        settings::SaveSetting(appName(), section, QString::fromLatin1(key), value);
    };
    // Taken from m_state rather than from the boxes, which show only rounded whole numbers.
    save("sngLeft", singleText(m_state.sngLeft));
    save("sngTop", singleText(m_state.sngTop));
    save("sngBi", singleText(m_state.sngBi));
    save("bTaoDa", flagText(m_state.bTaoDa));
    save("bSale", flagText(m_state.bSale));
    save("cekSize", cekSize->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // A size that reads as 0, such as an emptied box, is left out, so the key keeps its earlier
    // value.
    if (rt::LeadingNumber(txtSize[0]->text()) != 0)
        save("txtSize1", txtSize[0]->text());
    if (rt::LeadingNumber(txtSize[1]->text()) != 0)
        save("txtSize2", txtSize[1]->text());
}

// accept, reject and the title bar's close all arrive here, so cancelling keeps the settings too.
void fPrint::done(int result)
{
    // Closing is the one way the offsets, zoom and overlay choice are kept.
    if (!m_saved) {
        // Set before saving, so a second call, even after SaveSet has thrown, just closes the
        // window.
        m_saved = true;
        SaveSet();
    }
    QDialog::done(result);
}

void RegisterPrintPreview(std::function<void()> printerSetup)
{
    TblPrint::RegisterPreview([printerSetup](TblPrint& job) {
        // The preview belongs to the main window, so closing it would leave the keyboard there;
        // the clerk goes on in the window that asked for it (a statistics window of its own).
        const QPointer<QWidget> before = QApplication::activeWindow();
        {
            // The inner block destroys the window before the earlier one is raised. The QPointer
            // turns null if that earlier window was deleted in the meantime.
            fPrint window(job, printerSetup, data::fMain());
            window.setWindowModality(Qt::ApplicationModal);
            // This reject also goes through done(), so the settings are stored on this path as
            // well.
            ui::MessageBoxScript::guardUnattended(window, QStringLiteral("fPrint"), [&window] { window.reject(); });
            window.exec();
        }
        if (before && before->isVisible()) {
            before->raise();
            before->activateWindow();
        }
        // The result of exec() is not looked at: the answer is true however the window was closed.
        return true;
    });
}

} // namespace qz::printing
