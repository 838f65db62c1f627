#include "lists/fRsDesen.h"

#include "alerts/cMsg.h"
#include "lists/pagedsource.h"
#include "lists/recordpages.h"
#include "platform/dao/engineerror.h"
#include "platform/print/print.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/twips.h"
#include "shell/core/settingkeys.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace qz::lists {

namespace {

constexpr int CompactWidth = 1845;
constexpr int FullWidth = 10980;
constexpr int WindowHeight = 2040;
const QString Section = QStringLiteral("RecordPrint");
// Beside a list's widths (its "_sColWidStr", kept as it always was): per field "1" where the
// width is one the clerk typed, "0" where it is the program's.
const QString ClerkWidthsKey = QStringLiteral("_ColWidClerk");

double tpp()
{
    return ui::TwipsPerPixel(QGuiApplication::primaryScreen(), Qt::Horizontal);
}

QSize screenTwips()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    const QSize px = s ? s->geometry().size() : QSize(1024, 768);
    return QSize(int(px.width() * tpp()), int(px.height() * tpp()));
}

// A text's height and width on the painter's device in its current font.
double textHeight(QPainter& p)
{
    return p.fontMetrics().height();
}

// Prints a text with its cell's top at y, as Print at CurrentX/CurrentY does.
void printAt(QPainter& p, double x, double y, const QString& text)
{
    p.setPen(Qt::black);
    p.drawText(QPointF(x, y + p.fontMetrics().ascent()), text);
}

void usePaintFont(QPainter& p, const QFont& base, bool bold, double points)
{
    QFont f = base;
    f.setBold(bold);
    f.setPointSizeF(points > 0 ? points : 1);
    p.setFont(f);
}

// The paper a list prints on: A4 for its run only, turned and with the margins the printer
// set-up chose; the set-up's own paper stays for everything else.
QPageLayout runLayout()
{
    QPageLayout a4 = print::ChosenLayout();
    a4.setPageSize(QPageSize(QPageSize::A4));
    return a4;
}

QString pageText(qint64 pages, qint64 page)
{
    return QStringLiteral("共%1页;第%2页").arg(pages).arg(page);
}

} // namespace

// ---------------------------------------------------------------------------------------

RsPagePicture::RsPagePicture(QWidget* parent)
    : QWidget(parent)
{
    QFont f(QStringLiteral("宋体"));
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPointSizeF(9.75);
    setFont(f);
    setAutoFillBackground(true);
}

void RsPagePicture::setPage(const QImage& page)
{
    m_page = page;
    update();
}

void RsPagePicture::paintEvent(QPaintEvent*)
{
    if (m_page.size() != size() && needsDrawing)
        needsDrawing();
    QPainter p(this);
    if (!m_page.isNull())
        p.drawImage(0, 0, m_page);
}

void RsPagePicture::mouseReleaseEvent(QMouseEvent*)
{
    emit clicked();
}

// ---------------------------------------------------------------------------------------

fRsDesen::fRsDesen(QWidget* owner)
    // A dialog-type window stays over its preview and, unlike a tool window, is one the window
    // manager gives the keyboard to (on Alt+Tab too): its buttons are the clerk's keys.
    : QWidget(owner, Qt::Dialog)
{
    setWindowTitle(QStringLiteral("打印记录集-设计"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    buildControls();
}

fRsDesen::~fRsDesen()
{
    if (!m_unloaded)
        Unload();
}

QString fRsDesen::settingsApp() const
{
    return shell::ProductTitle();
}

double fRsDesen::num(const QLineEdit* box) const
{
    return rt::LeadingNumber(box->text());
}

double fRsDesen::contentFontSize() const
{
    return num(txtFontSize);
}

int fRsDesen::DefaultWidth(dao::FieldType type, int size)
{
    switch (type) {
    case dao::FieldType::Boolean:
    case dao::FieldType::Integer:
    case dao::FieldType::Currency:
    case dao::FieldType::Single:
    case dao::FieldType::Double:
    case dao::FieldType::Date:
    case dao::FieldType::BigInt:
        return 100 * size;
    default:
        if (int(type) == 18) // Char
            return 15 * size;
        return 5 * size;
    }
}

int fRsDesen::TextColumnWidth(const QFont& base, double points, const QString& name, const QStringList& texts,
                              double lineRoom)
{
    // One pixel of this font is one twip.
    QFont f = base;
    f.setBold(false);
    f.setPixelSize(std::max(1, int(std::lround((points > 0 ? points : 9) * 20))));
    const QFontMetricsF fm(f);
    double w = fm.horizontalAdvance(name);
    for (const QString& text : texts)
        w = std::max(w, fm.horizontalAdvance(text));
    // The cell keeps its text a few pixels clear of each edge (RsPrinter). A text wider than a
    // third of an A4 page wraps within its row rather than push the rest off the paper, but only
    // where the row holds its lines: a row one line high would cut it after its first line, and
    // two names differing in their tails would print alike.
    constexpr double Margins = 150;
    constexpr double Widest = 11906.0 / 3;
    double twips = w + Margins;
    if (twips > Widest && lineRoom > 0) {
        const QRectF wrapAt(0, 0, Widest - Margins, 1e7);
        const bool holds = std::all_of(texts.cbegin(), texts.cend(), [&](const QString& text) {
            return fm.boundingRect(wrapAt, Qt::TextWordWrap, text).height() <= lineRoom;
        });
        if (holds)
            twips = Widest;
    }
    return int(std::ceil(twips / 10)) * 10;
}

int fRsDesen::FigureColumnWidth(const QFont& base, const QStringList& texts)
{
    QFont f = base;
    f.setBold(false);
    f.setPixelSize(int(std::lround(RsMinFigurePoints * 20))); // a pixel a twip
    const QFontMetricsF fm(f);
    double w = 0;
    for (const QString& text : texts)
        w = std::max(w, fm.horizontalAdvance(text));
    if (w <= 0)
        return 0;
    // The cell keeps its text three screen pixels clear of each edge; a font at a printer's
    // resolution advances a little differently from this one.
    const double twips = w * 1.04 + 6 * tpp() + 20;
    return int(std::ceil(twips / 10)) * 10;
}

double fRsDesen::wrapRoom() const
{
    // A row's text keeps three screen pixels clear of its top and bottom (RsPrinter).
    return cekWrap->isChecked() ? std::max(0.0, num(txtRowHei) - 6 * tpp()) : 0.0;
}

const QList<double>& fRsDesen::figureFloors()
{
    if (!Res) {
        m_floors.clear();
        return m_floors;
    }
    const QFont base = V ? V->font() : font();
    if (!m_floorsKnown) {
        m_floorsKnown = true;
        const int n = Res->columnCount();
        m_floors = QList<double>(n, 0.0);
        m_wholeFields.clear();
        // A declared type tells most columns; a computed one (no type) prints whole when its
        // first record holds a figure, as the printer decides it.
        QVariantList first;
        bool firstRead = false;
        m_figuresRead = true;
        for (int i = 0; i < n; ++i) {
            const RecordColumn c = Res->column(i);
            QVariant value;
            if (c.type == dao::FieldType::Text || c.type == dao::FieldType::Memo) {
                if (!firstRead) {
                    auto* paged = dynamic_cast<PagedSource*>(Res.get());
                    first = (paged ? paged->read(0, 1).rows : Res->page(0, 1)).value(0);
                    firstRead = true;
                }
                value = first.value(i);
            }
            if (!RsPrintedWhole(value, c.type))
                continue;
            m_wholeFields << i;
            // A first layout has read every column's widest texts already.
            if (m_widest.contains(i))
                m_floors[i] = FigureColumnWidth(base, m_widest.value(i));
            else
                m_figuresRead = false;
        }
    }
    if (!m_floorsTotalled && M && M->bCalcSUM) {
        m_floorsTotalled = true;
        const QStringList totals = M->totalTexts();
        for (int i : std::as_const(m_wholeFields))
            if (!totals.value(i).isEmpty())
                m_floors[i] = std::max(m_floors[i], double(FigureColumnWidth(base, {totals.value(i)})));
    }
    return m_floors;
}

bool fRsDesen::readFigureFloors()
{
    figureFloors();
    if (m_figuresRead || !Res)
        return false;
    m_figuresRead = true;
    QList<int> unread;
    for (int i : std::as_const(m_wholeFields))
        if (!m_widest.contains(i))
            unread << i;
    const QList<QStringList> texts = Res->widestTexts(unread);
    const QFont base = V ? V->font() : font();
    for (int k = 0; k < unread.size(); ++k) {
        m_widest.insert(unread[k], texts.value(k));
        m_floors[unread[k]] = std::max(m_floors[unread[k]], double(FigureColumnWidth(base, texts.value(k))));
    }
    return true;
}

bool fRsDesen::isTextColumn(int field) const
{
    if (!Res || field < 0 || field >= Res->columnCount())
        return false;
    const dao::FieldType type = Res->column(field).type;
    return type == dao::FieldType::Text || type == dao::FieldType::Memo;
}

bool fRsDesen::readTextWidths()
{
    if (!Res)
        return false;
    QList<int> unread;
    for (int i = 0; i < lst->count(); ++i)
        if (programWidth(i) && !m_widest.contains(i))
            unread << i;
    if (!unread.isEmpty()) {
        const QList<QStringList> texts = Res->widestTexts(unread);
        for (int k = 0; k < unread.size(); ++k)
            m_widest.insert(unread[k], texts.value(k));
    }
    workOutTextWidths();
    return !unread.isEmpty();
}

int fRsDesen::neededWidth(int field) const
{
    return TextColumnWidth(V ? V->font() : font(), num(txtFontSize), Res->column(field).name, m_widest.value(field),
                           isTextColumn(field) ? wrapRoom() : 0);
}

void fRsDesen::workOutTextWidths()
{
    if (!Res)
        return;
    QStringList widths = sColWidStr.split(QLatin1Char(','));
    bool changed = false;
    for (int i = 0; i < lst->count() && i < widths.size(); ++i) {
        if (!programWidth(i) || !m_widest.contains(i))
            continue;
        const QString w = QString::number(neededWidth(i));
        if (widths[i] != w) {
            widths[i] = w;
            changed = true;
        }
    }
    if (!changed)
        return;
    sColWidStr = widths.join(QLatin1Char(','));
    if (M)
        M->setColWidthStr(sColWidStr);
    if (!m_widEditing)
        Lst_Click();
}

bool fRsDesen::programTextCut() const
{
    if (!M)
        return false;
    for (int i = 0; i < lst->count(); ++i)
        if (programWidth(i) && M->TextCut(i))
            return true;
    return false;
}

void fRsDesen::showError(int number, const QString& text, const QString& label)
{
    QString caption = QStringLiteral("异常错误:%1,%2").arg(number).arg(text);
    if (!label.isEmpty())
        caption += QStringLiteral(" 程序:") + label;
    setWindowTitle(caption);
}

void fRsDesen::runGuarded(const QString& label, const std::function<void()>& step)
{
    try {
        step();
    } catch (const dao::EngineError& e) {
        showError(e.number(), e.text(), label);
    } catch (const std::exception& e) {
        showError(dao::ErrorNumber::GenericEngine, QString::fromLocal8Bit(e.what()), label);
    }
}

void fRsDesen::buildControls()
{
    auto button = [this](QWidget* parent, const QString& text, const QString& tip, QRect g) {
        auto* b = new QPushButton(text, parent);
        b->setToolTip(tip);
        b->setGeometry(g);
        return b;
    };
    cmdNext = button(this, QStringLiteral("下一页 &N"), QStringLiteral("显示下一页记录"), {3, 3, 84, 26});
    cmdPrevious = button(this, QStringLiteral("上一页 &V"), QStringLiteral("显示上一页记录"), {3, 31, 84, 26});
    cmdPrint = button(this, QStringLiteral("打印 &P"), QStringLiteral("打印当前页"), {3, 59, 84, 26});
    cmdPrintAll = button(this, QStringLiteral("打印所有 &A"), QStringLiteral("打印所有全部页"), {3, 87, 84, 26});
    cmdMore = button(this, QStringLiteral("详\n细\n设\n置"), QString(), {90, 3, 30, 110});
    cmdMore->setAccessibleName(QStringLiteral("详细设置"));

    Frame1 = new QFrame(this);
    Frame1->setGeometry(124, 0, 604, 118);
    lst = new QListWidget(Frame1);
    lst->setToolTip(QStringLiteral("请将要打印的字段打√"));
    lst->setGeometry(2, 2, 120, 112);
    auto* lblWid = new QLabel(QStringLiteral("选中要打印字段并修改该字段宽度"), Frame1);
    lblWid->setWordWrap(true);
    lblWid->setGeometry(126, 2, 96, 30);
    txtWid = new QLineEdit(Frame1);
    txtWid->setGeometry(126, 34, 60, 20);
    txtWid->installEventFilter(this);
    cekCenter = new QCheckBox(QStringLiteral("内容居中"), Frame1);
    cekCenter->setToolTip(QStringLiteral("将所选字段在打印的位置设为方框中间"));
    cekCenter->setGeometry(126, 56, 90, 18);
    cekCenter->installEventFilter(this);
    auto check = [this](const QString& text, QRect g) {
        auto* c = new QCheckBox(text, Frame1);
        c->setGeometry(g);
        return c;
    };
    cekGrid = check(QStringLiteral("方框"), {126, 76, 48, 18});
    cekBoarder = check(QStringLiteral("边框"), {176, 76, 48, 18});
    cekVerLines = check(QStringLiteral("竖线"), {126, 96, 48, 18});
    cekHorLines = check(QStringLiteral("横线"), {176, 96, 48, 18});
    cekWrap = check(QStringLiteral("打印内容自动换行"), {228, 76, 130, 18});
    cekTitleP1 = check(QStringLiteral("仅第一页打印标题"), {228, 96, 130, 18});
    cekTitleP1->setToolTip(QStringLiteral("仅在第一页打印标题"));
    cekVerLines->setChecked(true);
    cekHorLines->setChecked(true);
    cekBoarder->setChecked(true);
    cekWrap->setChecked(true);

    struct Def {
        QScrollBar** bar;
        QLineEdit** box;
        const char* key;
        const char* label;
        int min, max, value, small, page;
        const char* text;
    };
    const Def defs[] = {
        {&vsTitleSize, &txtTitleSize, "vsTitleSize", "标题大小", 7, 26, 12, 1, 1, "14"},
        {&vsFontSize, &txtFontSize, "vsFontSize", "内容大小", 7, 26, 17, 1, 1, "9"},
        {&vsRows, &txtRows, "vsRows", "每页行数", 1, 100, 60, 1, 1, "40"},
        {&hscTop, &txtTop, "hscTop", "上边距", -500, 1000, 980, 2, 1, "20"},
        {&hscLeft, &txtLeft, "hscLeft", "左边距", -500, 1000, 980, 1, 2, "20"},
        {&vsRowHei, &txtRowHei, "vsRowHei", "行高", 10, 1000, 700, 2, 1, "300"},
        {&vsRow1, &txtRow1, "vsRow1", "行距", 0, 50, 49, 1, 1, "1"},
        {&vsCol1, &txtCol1, "vsCol1", "列距", 0, 50, 49, 1, 1, "1"},
        {&vsRect, &txtRect, "vsRect", "方框", 0, 1000, 950, 3, 2, "50"},
    };
    int i = 0;
    for (const Def& d : defs) {
        const int col = i % 3, row = i / 3;
        const int x = 362 + col * 80, y = 2 + row * 28;
        auto* l = new QLabel(QString::fromUtf8(d.label), Frame1);
        l->setGeometry(x, y + 4, 48, 16);
        auto* box = new QLineEdit(QString::fromLatin1(d.text), Frame1);
        box->setReadOnly(true);
        box->setGeometry(x + 46, y + 2, 34, 20);
        auto* bar = new QScrollBar(Qt::Vertical, Frame1);
        bar->setRange(d.min, d.max);
        bar->setValue(d.value);
        bar->setSingleStep(d.small);
        bar->setPageStep(d.page);
        bar->setGeometry(x + 80 - 12, y + 2, 12, 22);
        box->setGeometry(x + 44, y + 2, 24, 20);
        *d.bar = bar;
        *d.box = box;
        m_scales << Scale{bar, box, d.key};
        connect(bar, &QScrollBar::valueChanged, this, [this, bar] { onScale(bar); });
        ++i;
    }
    txtRect->setToolTip(QStringLiteral("方框倒角"));
    cmdTitle = button(Frame1, QStringLiteral("标题"), QString(), {362, 88, 44, 24});
    cmdS = button(Frame1, QStringLiteral("题下"), QString(), {408, 88, 44, 24});
    cmdS2 = button(Frame1, QStringLiteral("页脚"), QString(), {454, 88, 44, 24});
    auto* lblPrinter = new QLabel(QStringLiteral("打印机"), Frame1);
    lblPrinter->setGeometry(500, 86, 40, 12);
    cboPrinter = new QComboBox(Frame1);
    cboPrinter->setGeometry(500, 98, 100, 18);

    connect(cmdNext, &QPushButton::clicked, this, [this] {
        if (!cmdNext->isEnabled())
            return;
        ++PageNumber;
        Draw();
    });
    connect(cmdPrevious, &QPushButton::clicked, this, [this] {
        if (!cmdPrevious->isEnabled())
            return;
        --PageNumber;
        Draw();
    });
    connect(cmdPrint, &QPushButton::clicked, this, [this] {
        bPrintCur = true;
        PrintPages();
    });
    connect(cmdPrintAll, &QPushButton::clicked, this, [this] { PrintPages(); });
    connect(cmdMore, &QPushButton::clicked, this, [this] { setCompact(false); });
    connect(lst, &QListWidget::itemChanged, this, [this](QListWidgetItem*) {
        if (m_building)
            return;
        runGuarded(QStringLiteral("ItemCheck"), [this] {
            BuildColFiled();
            Draw();
        });
    });
    connect(lst, &QListWidget::currentRowChanged, this, [this](int) { Lst_Click(); });
    connect(txtWid, &QLineEdit::editingFinished, this, [this] { applyWidthEdit(); });
    connect(cekCenter, &QCheckBox::clicked, this, [this] {
        if (m_centerByMouse)
            applyCenter();
        m_centerByMouse = false;
    });
    auto redraw = [this](QCheckBox* c, bool RsPrinter::*flag) {
        connect(c, &QCheckBox::toggled, this, [this, flag](bool on) {
            if (M)
                (*M).*flag = on;
            Draw();
        });
    };
    redraw(cekGrid, &RsPrinter::GridPrint);
    redraw(cekBoarder, &RsPrinter::BoarderPrint);
    // A text column's width depends on whether its texts wrap: worked out before the page shows.
    connect(cekWrap, &QCheckBox::toggled, this, [this] { runGuarded(QStringLiteral("Draw"), [this] { readTextWidths(); }); });
    redraw(cekWrap, &RsPrinter::WordWrap);
    redraw(cekVerLines, &RsPrinter::VerLines);
    redraw(cekHorLines, &RsPrinter::HorLines);
    connect(cekTitleP1, &QCheckBox::toggled, this, [this] { Draw(); });
    auto ask = [this](QPushButton* b, const QString& prompt, QString fRsDesen::*text) {
        connect(b, &QPushButton::clicked, this, [this, prompt, text] {
            const QString answer = ui::InputBox(prompt, QString(), this->*text, this);
            if (!answer.isEmpty())
                this->*text = answer;
            Draw();
        });
    };
    ask(cmdTitle, QStringLiteral("请输入标题:"), &fRsDesen::sTitle);
    ask(cmdS, QStringLiteral("请输入标题下题注:"), &fRsDesen::s1);
    ask(cmdS2, QStringLiteral("请输入标题下题注:"), &fRsDesen::s2);
    connect(cboPrinter, &QComboBox::activated, this, [this](int) {
        // A name the print service answered it no longer knows keeps the printer as it was.
        print::UsePrinter(cboPrinter->currentText());
    });
}

void fRsDesen::setCompact(bool compact)
{
    const double t = tpp();
    cmdMore->setVisible(compact);
    Frame1->setVisible(!compact);
    resize(int(std::lround((compact ? CompactWidth : FullWidth) / t)), int(std::lround(WindowHeight / t)));
}

void fRsDesen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (Frame1->isVisible() && width() < int(std::lround(CompactWidth / tpp())))
        setCompact(true);
}

void fRsDesen::onScale(QScrollBar* bar)
{
    for (const Scale& s : m_scales) {
        if (s.bar != bar)
            continue;
        s.box->setText(QString::number(bar->maximum() - bar->value() + 1));
        break;
    }
    if (M) {
        if (bar == vsRows)
            M->RowsPerPage = std::max(1, int(num(txtRows)));
        else if (bar == vsRowHei)
            M->RowHeight = num(txtRowHei);
        else if (bar == vsRow1)
            M->VSpace = num(txtRow1);
        else if (bar == vsCol1)
            M->HSpace = num(txtCol1);
        else if (bar == vsRect)
            M->RoundX = M->RoundY = num(txtRect);
    }
    // The content size and the row height decide how wide a text column must be.
    if (bar == vsFontSize || bar == vsRowHei)
        runGuarded(QStringLiteral("Draw"), [this] { readTextWidths(); });
    Draw();
}

void fRsDesen::Form_Load()
{
    auto guarded = [this](const std::function<void()>& step) {
        try {
            step();
        } catch (const dao::EngineError& e) {
            showError(e.number(), e.text(), QString());
        } catch (const std::exception& e) {
            showError(dao::ErrorNumber::GenericEngine, QString::fromLocal8Bit(e.what()), QString());
        }
    };
    const QString app = settingsApp();
    guarded([this] {
        cboPrinter->clear();
        // The printers the print service named last: never waited for. Where it has not named
        // them yet, they come when it does.
        const print::PrinterList printers = print::InstalledPrinters();
        cboPrinter->addItems(printers.names);
        cboPrinter->setCurrentIndex(-1);
        if (printers.known == print::PrinterList::Known::NotYet)
            print::RefreshPrinters(this, [this] {
                if (cboPrinter->count() > 0)
                    return;
                cboPrinter->addItems(print::InstalledPrinters().names);
                cboPrinter->setCurrentIndex(-1);
            });
    });
    const double t = tpp();
    const QSize screen = screenTwips();
    int width = CompactWidth;
    guarded([&] {
        width = rt::LeadingNumber(settings::GetSetting(app, Section, QStringLiteral("Width"))) == FullWidth
                    ? FullWidth
                    : CompactWidth;
        setCompact(width == CompactWidth);
    });
    guarded([&] {
        double top = rt::LeadingNumber(settings::GetSetting(app, Section, QStringLiteral("Top"),
                                                             QString::number(screen.height() - WindowHeight - 500)));
        double left = rt::LeadingNumber(
            settings::GetSetting(app, Section, QStringLiteral("Left"), QString::number((screen.width() - width) / 2)));
        if (top > screen.height() - WindowHeight - 300)
            top = screen.height() - WindowHeight - 300;
        else if (top < -WindowHeight)
            top = 0;
        if (left > screen.width())
            left = (screen.width() - width) / 2.0;
        else if (left < -width)
            left = 0;
        move(int(std::lround(left / t)), int(std::lround(top / t)));
    });
    M = std::make_unique<RsPrinter>();
    for (const Scale& s : m_scales) {
        guarded([&] {
            const QString stored = settings::GetSetting(app, Section, QString::fromLatin1(s.key));
            if (stored.isNull())
                return;
            bool ok = false;
            double v = stored.trimmed().toDouble(&ok);
            if (!ok)
                v = 0;
            const int value = int(std::nearbyint(v));
            if (value < s.bar->minimum() || value > s.bar->maximum())
                throw dao::EngineError(380, QStringLiteral("无效的属性值"));
            s.bar->setValue(value);
        });
    }
    const std::pair<QCheckBox*, const char*> checks[] = {
        {cekGrid, "cekGrid"},     {cekVerLines, "cekVerLines"}, {cekHorLines, "cekHorLines"},
        {cekBoarder, "cekBoarder"}, {cekWrap, "cekWrap"},        {cekTitleP1, "cekTitleP1"},
    };
    for (const auto& [box, key] : checks) {
        guarded([&] {
            const QString stored = settings::GetSetting(app, Section, QString::fromLatin1(key));
            if (stored.isNull())
                return;
            bool ok = false;
            const int v = stored.trimmed().toInt(&ok);
            if (!ok)
                throw dao::EngineError(dao::ErrorNumber::TypeMismatch, QStringLiteral("类型不匹配"));
            box->setChecked(v != 0);
        });
    }
}

void fRsDesen::SetRecord()
{
    m_listTitle = sTitle;
    runGuarded(QStringLiteral("SetRecord"), [this] {
        if (!M)
            M = std::make_unique<RsPrinter>();
        PageNumber = 0;
        M->ColFiled.clear();
        const int n = Res ? Res->columnCount() : 0;
        M->iColNum = n - 1;
        m_building = true;
        lst->clear();
        QList<RecordColumn> columns;
        for (int i = 0; i < n; ++i) {
            const RecordColumn c = Res->column(i);
            columns << c;
            auto* item = new QListWidgetItem(c.name, lst);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
        const QString app = settingsApp();
        // A text column as wide as its texts: a declared size says nothing of what a column
        // holds (an expression has none), and a code one character wide breaks over lines. A
        // figure or date column takes the width of its type, or more where its figures need
        // it: a figure cut at its cell's edge reads as another figure. The texts are read only
        // when no stored layout has a width for every column.
        const QString stored = settings::GetSetting(app, Section, sTitle + QStringLiteral("_sColWidStr"), QString());
        m_widest.clear();
        m_floors.clear();
        m_wholeFields.clear();
        m_floorsKnown = m_figuresRead = m_floorsTotalled = false;
        const auto readWidest = [&](const QList<int>& fields) {
            const QList<QStringList> widest = fields.isEmpty() ? QList<QStringList>() : Res->widestTexts(fields);
            for (int k = 0; k < fields.size(); ++k)
                m_widest.insert(fields[k], widest.value(k));
        };
        QString computed;
        const bool storedWhole = !stored.isEmpty() && stored.split(QLatin1Char(',')).size() >= n;
        if (!storedWhole) {
            QList<int> all;
            for (int i = 0; i < n; ++i)
                all << i;
            readWidest(all);
            for (int i = 0; i < n; ++i) {
                const RecordColumn& c = columns.at(i);
                const int needed = neededWidth(i);
                const int width = isTextColumn(i) ? needed : std::max(DefaultWidth(c.type, c.size), needed);
                computed += QString::number(width) + QLatin1Char(',');
            }
        }
        const QStringList checks =
            settings::GetSetting(app, Section, sTitle + QStringLiteral("_Check"), QStringLiteral("1,1,1,1,1,1"))
                .split(QLatin1Char(','));
        for (int i = 0; i < n; ++i) {
            const QString e = checks.value(i).trimmed();
            const bool on = e.isEmpty() || rt::LeadingNumber(e) == 1;
            lst->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        }
        m_building = false;
        BuildColFiled();
        sColWidStr = stored.isEmpty() ? computed : stored;
        if (computed.endsWith(QLatin1Char(',')))
            computed.chop(1);
        if (sColWidStr.split(QLatin1Char(',')).size() < n)
            sColWidStr = computed;
        // Whose each stored width is: the clerk's where the layout marks it so. A layout stored
        // before widths were marked keeps every width as stored, but for a text column at the
        // width an earlier layout held every long text to (3970): that one was the program's.
        // A text column whose width is the program's takes the stored width until its texts are
        // read (the page shows one cut short, a setting it depends on changes, or it prints).
        m_clerkWidths = QList<bool>(n, false);
        if (storedWhole) {
            const QStringList widths = sColWidStr.split(QLatin1Char(','));
            const QString marks = settings::GetSetting(app, Section, sTitle + ClerkWidthsKey, QString());
            const QStringList marked = marks.split(QLatin1Char(','));
            for (int i = 0; i < n; ++i)
                m_clerkWidths[i] = marks.isEmpty()
                                       ? !(isTextColumn(i) && widths.value(i).trimmed() == QLatin1String("3970"))
                                       : marked.value(i).trimmed() == QLatin1String("1");
        }
        if (lst->count() > 0) {
            m_building = true;
            lst->setCurrentRow(0);
            m_building = false;
        }
        sColAlignStr = settings::GetSetting(app, Section, sTitle + QStringLiteral("_ColAlignStr"),
                                            QStringLiteral("1,0,0,0,0,0,0,0,0"));
        ClassSetup();
        s1 = QStringLiteral("打印时间:") + rt::ShortDateText(QDate::currentDate());
        s2 = QStringLiteral("制表:");
        s3 = QStringLiteral("说明");
        PageNumber = 1;
        if (V) {
            const QSizeF mm = print::ChosenLayout().fullRectPoints().size();
            const double t = tpp();
            V->resize(int(std::lround(mm.width() * 20 / t)), int(std::lround(mm.height() * 20 / t)));
        }
    });
}

void fRsDesen::ClassSetup()
{
    runGuarded(QStringLiteral("ClassSetup"), [this] {
        M->setRowSource(Res.get());
        M->RowsPerPage = std::max(1, int(num(txtRows)));
        M->RowHeight = num(txtRowHei);
        M->setColWidthStr(sColWidStr);
        M->setColAlignStr(sColAlignStr);
        M->GridWidth = 1;
        M->VSpace = 1;
        M->HSpace = 1;
        M->RoundX = M->RoundY = num(txtRect);
        M->BoarderStyle = 0;
        M->BoarderWidth = 1;
        M->BoarderDistance = 12;
        M->BoarderPrint = cekBoarder->isChecked();
        M->WordWrap = cekWrap->isChecked();
        M->GridPrint = cekGrid->isChecked();
        M->HorLines = cekHorLines->isChecked();
        M->VerLines = cekVerLines->isChecked();
        M->bCalcSUM = false;
    });
}

void fRsDesen::BuildColFiled()
{
    if (!M)
        return;
    M->ColFiled.clear();
    int on = 0;
    for (int i = 0; i < lst->count(); ++i) {
        const bool c = lst->item(i)->checkState() == Qt::Checked;
        M->ColFiled << QVariant(c);
        on += c ? 1 : 0;
    }
    M->iColNum = on - 1;
    if (on == 0 && lst->count() > 0) {
        alerts::DisplayAlert(this, QStringLiteral("最少应有一列可打印内容!"), 3000, alerts::AlertSoundStop);
        const bool was = m_building;
        m_building = true;
        lst->item(0)->setCheckState(Qt::Checked);
        m_building = was;
        BuildColFiled();
    }
}

void fRsDesen::Lst_Click()
{
    if (!bDraw)
        return;
    runGuarded(QStringLiteral("lstClick"), [this] {
        const int index = lst->currentRow();
        txtWid->clear();
        const QStringList widths = sColWidStr.split(QLatin1Char(','));
        const QString w = index >= 0 && index < widths.size() - 1 ? widths[index] : widths.last();
        txtWid->setText(w);
        const QString name = index >= 0 && index < lst->count() ? lst->item(index)->text() : QString();
        txtWid->setToolTip(QStringLiteral("字段:") + name + QStringLiteral("的宽度为:") + w);
        const QStringList aligns = sColAlignStr.split(QLatin1Char(','));
        if (index >= 0 && index < aligns.size()) {
            m_building = true;
            cekCenter->setChecked(rt::LeadingNumber(aligns[index]) == 1);
            m_building = false;
        }
    });
}

bool fRsDesen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtWid) {
        if (event->type() == QEvent::FocusIn)
            m_widEditing = true;
        else if (event->type() == QEvent::FocusOut)
            applyWidthEdit();
    } else if (watched == cekCenter && event->type() == QEvent::MouseButtonRelease) {
        m_centerByMouse = true;
    }
    return QWidget::eventFilter(watched, event);
}

void fRsDesen::applyWidthEdit()
{
    if (!m_widEditing)
        return;
    m_widEditing = false;
    runGuarded(QStringLiteral("txtWid_LostFocus"), [this] {
        // A width the clerk typed is the clerk's from now on: kept as typed, never worked out
        // again. Passing through the box types nothing.
        const int typed = txtWid->isModified() ? lst->currentRow() : -1;
        txtWid->setModified(false);
        if (typed >= 0 && typed < m_clerkWidths.size())
            m_clerkWidths[typed] = true;
        const QStringList old = sColWidStr.split(QLatin1Char(','));
        QStringList out;
        for (int i = 0; i < lst->count(); ++i) {
            if (i == typed)
                out << txtWid->text();
            else
                out << (old.value(i).isEmpty() ? QStringLiteral("500") : old.value(i));
        }
        sColWidStr = out.join(QLatin1Char(','));
        if (M)
            M->setColWidthStr(sColWidStr);
    });
    Draw();
}

void fRsDesen::applyCenter()
{
    runGuarded(QStringLiteral("cekCenter_MouseUp"), [this] {
        const QStringList old = sColAlignStr.split(QLatin1Char(','));
        QStringList out;
        for (int i = 0; i < lst->count(); ++i) {
            if (i == lst->currentRow())
                out << (cekCenter->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
            else
                out << (old.value(i).isEmpty() ? QStringLiteral("0") : old.value(i));
        }
        sColAlignStr = out.join(QLatin1Char(','));
        M->setColAlignStr(sColAlignStr);
        Draw();
    });
}

void fRsDesen::layOut(const RsTarget& target)
{
    const double bi = target.printer ? 1.0 : Bi;
    // Every width at the target's scale (a trailing comma stays), a column of figures no
    // narrower than they need at the smallest size a figure prints in: a narrower width the
    // clerk saved is kept as saved, and printed as wide as the figures need.
    const QList<double>& floors = figureFloors();
    QStringList widths = sColWidStr.split(QLatin1Char(','));
    for (int i = 0; i < widths.size(); ++i) {
        QString& w = widths[i];
        if (w.isEmpty())
            continue;
        const double saved = rt::LeadingNumber(w);
        const double twips = saved > 0 ? std::max(saved, floors.value(i)) : saved;
        if (!target.printer || twips != saved)
            w = rt::NumberText(twips / bi);
    }
    M->setColWidthStr(widths.join(QLatin1Char(',')));
    if (target.printer) {
        M->RoundX = M->RoundY = num(txtRect);
        M->RowHeight = num(txtRowHei);
        M->RowsPerPage = std::max(1, int(num(txtRows)));
    } else {
        M->RoundX = M->RoundY = num(txtRect) / bi;
        M->RowHeight = num(txtRowHei) / bi;
    }
    M->GridWidth = 1;
    M->HSpace = num(txtCol1);
    M->VSpace = num(txtRow1);
    M->BoarderDistance = 12;
    M->PosLeft = marginPixels(target, num(txtLeft));
}

double fRsDesen::marginPixels(const RsTarget& target, double margin) const
{
    // A margin is set in screen pixels: on a printer, as many of its pixels as cover the same
    // length; on the page picture, scaled down with it.
    return target.printer ? margin * (target.screenTwipsPerPixelX / target.twipsPerPixelX) : margin / Bi;
}

void fRsDesen::drawPage(QPainter& p, RsTarget& target, bool printer, double pageWidth, double pageHeight)
{
    const QFont base = V ? V->font() : font();
    const double bi = printer ? 1.0 : Bi;
    // The page that ends the records shows the totals: known before it is laid out, so that a
    // column is as wide as its total needs there.
    if (M->DrawnPage(PageNumber) == M->PageCount())
        M->EnsureTotals();
    layOut(target);
    const double top = marginPixels(target, num(txtTop));
    const double titleGap = printer ? 15 : 15 / bi;
    const bool skipTitle = PageNumber > 1 && cekTitleP1->isChecked();
    const double titleSize = num(txtTitleSize) / bi, fontSize = num(txtFontSize) / bi;
    if (skipTitle) {
        M->PosTop = top + titleGap;
    } else {
        usePaintFont(p, base, true, titleSize);
        M->PosTop = top + textHeight(p) + titleGap;
    }
    usePaintFont(p, base, false, fontSize);
    if (!s1.isEmpty())
        M->PosTop += textHeight(p);
    if (!printer)
        M->FillColor = 0xC0C0C0;
    M->PrintFields(target);
    if (!printer)
        M->FillColor = 0xFFFFFF;
    M->PrintOut(target, PageNumber);

    usePaintFont(p, base, true, titleSize);
    double titleHeight = 0;
    if (!skipTitle) {
        const double tw = p.fontMetrics().horizontalAdvance(sTitle);
        const double x = std::min((M->CurX - tw) / 2, (pageWidth - tw) / 2);
        printAt(p, x, top, sTitle);
        titleHeight = textHeight(p);
    }
    usePaintFont(p, base, false, fontSize);
    const double gap7 = printer ? 7 : 7 / bi, gap30 = printer ? 30 : 30 / bi, gap5 = printer ? 5 : 5 / bi;
    // What is aligned with the table's right edge stays on the page, and so does the footer
    // below it: a table wider or longer than the paper does not take the page text with it.
    const double right = std::min(M->CurX, pageWidth);
    printAt(p, M->PosLeft, top + titleHeight + gap7, s1);
    printAt(p, right - p.fontMetrics().horizontalAdvance(s2) - gap30, top + titleHeight + gap7, s2);
    const QString text = pageText(M->PageCount(), PageNumber);
    setWindowTitle(QStringLiteral("打印记录集-设计  ") + text);
    const double below = M->CurY + gap5;
    const double y = std::max(0.0, std::min(below, pageHeight - textHeight(p)));
    const double textW = p.fontMetrics().horizontalAdvance(text);
    if (!printer || pageHeight > below + textHeight(p)) {
        printAt(p, M->PosLeft, y, s3);
        printAt(p, right - textW, y, text);
    } else {
        printAt(p, M->PosLeft, y, text + QStringLiteral("   ") + s3);
    }
}

void fRsDesen::Draw()
{
    if (!bDraw || !M || !Res)
        return;
    runGuarded(QStringLiteral("Draw"), [this] {
        if (!V)
            return;
        // The widest figures are read only once a page shows one its column cannot hold at the
        // smallest size a figure prints in (a long list takes a pass over its records): the
        // page is then drawn again at the widths they need, as it prints.
        QImage page;
        do {
            page = QImage(V->size(), QImage::Format_RGB32);
            page.fill(V->palette().color(QPalette::Window));
            QPainter p(&page);
            p.setRenderHint(QPainter::TextAntialiasing);
            RsTarget target = RsTarget::onScreen(p, V, Bi);
            drawPage(p, target, false, page.width(), page.height());
        } while ((M->FiguresCramped() && readFigureFloors()) || (programTextCut() && readTextWidths()));
        V->setPage(page);
        cmdNext->setEnabled(!M->FinalPage());
        cmdPrevious->setEnabled(PageNumber >= 2);
    });
}

void fRsDesen::PrintPages()
{
    if (!Res || !Res->isOpen() || !M) {
        bPrintCur = false;
        return;
    }
    // The list is known by the title it came with (a title edited for the paper is still the
    // same list), its records' source and the pages printed: from the page in sight on, or
    // that page alone.
    const QString pages = bPrintCur ? QStringLiteral("当前页 第%1页").arg(PageNumber) : QStringLiteral("全部");
    const QString document = ListPrintKey(m_listTitle, Res->origin() + QLatin1Char('\n') + pages);
    if (!print::MayPrintAgain(document, m_listTitle, this)) {
        bPrintCur = false;
        return;
    }
    // Every figure the columns must hold on paper, the totals among them, and every text whose
    // column's width is the program's, is known before the widths are measured, so that every
    // page of the run is laid out alike and no name on a page not yet shown is cut.
    try {
        M->EnsureTotals();
        readFigureFloors();
        readTextWidths();
    } catch (const std::exception&) {
        // Reading the records again meets the failure again, and says so, as the run prints;
        // the columns meanwhile go by what is known of their figures.
    }
    if (!fitOnPaper()) {
        bPrintCur = false;
        return;
    }
    const QPageLayout a4 = runLayout();
    bDraw = false;
    const double keptBi = Bi;
    Bi = 1;
    // A printer takes each page as a job of its own; a PDF file (the set-up's, or the one named
    // because no printer is installed) takes the whole run, asked for once. The run starts at
    // the page in sight; a number past the end stands for the last page.
    M->RowsPerPage = std::max(1, int(num(txtRows)));
    PageNumber = M->DrawnPage(PageNumber);
    const qint64 firstPage = PageNumber;
    qint64 lastPrinted = PageNumber;
    std::unique_ptr<print::PrintJob> job;
    int failed = 0;
    QString failure;
    try {
        try {
            do {
                if (!job) {
                    job = print::PrintJob::beginPages(sTitle, &a4);
                    job->setDocument(document);
                    job->setFirstPageNumber(int(firstPage));
                } else
                    job->nextPage();
                QPainter& p = job->painter();
                p.setFont(V ? V->font() : font());
                RsTarget target = RsTarget::onPrinter(p, job->device());
                drawPage(p, target, true, job->device().width(), job->device().height());
                lastPrinted = PageNumber;
                if (bPrintCur)
                    break;
                ++PageNumber;
            } while (!M->FinalPage());
            job->end();
        } catch (...) {
            // The page that failed is withdrawn; the pages before it go out (a refusal of
            // theirs is what the clerk hears, as it came first).
            if (job)
                job->withdrawPage();
            throw;
        }
    } catch (const dao::EngineError& e) {
        failed = e.number();
        failure = e.text();
    } catch (const std::exception& e) {
        failed = dao::ErrorNumber::GenericEngine;
        failure = QString::fromLocal8Bit(e.what());
    }
    Bi = keptBi;
    bDraw = true;
    if (failed == 0) {
        // The designer shows and names the last page printed (the page text on paper named it
        // while it printed): 打印所有 goes on from the page in sight, not from past the end.
        PageNumber = lastPrinted;
        Draw();
    } else {
        // The run stopped: the designer stands on the first page that did not print, so that
        // 打印所有 (which prints from the page shown on) prints the rest and nothing twice.
        const int sent = job ? job->pagesSent() : 0;
        const qint64 last = bPrintCur ? firstPage : M->PageCount();
        PageNumber = firstPage + sent;
        Draw();
        if (failed == 482) {
            // The printer's refusal is told with the pages that went out: a clerk who is not
            // told takes the run for printed.
            alerts::DisplayAlert(this, print::PagesOutText(int(firstPage), int(qMax(last, firstPage)), sent) + QStringLiteral("：") + failure,
                                 3000, alerts::AlertSoundStop);
        } else {
            showError(failed, failure, QStringLiteral("Print"));
        }
    }
    cmdNext->setEnabled(!M->FinalPage());
    cmdPrevious->setEnabled(PageNumber > 1);
    bPrintCur = false;
}

QList<int> fRsDesen::fieldsOffPaper()
{
    if (!M || !Res)
        return {};
    // Laid out as a printer's page is, measured in twips (a pixel a twip).
    RsTarget paper;
    paper.printer = true;
    paper.twipsPerPixelX = paper.twipsPerPixelY = 1;
    paper.screenTwipsPerPixelX = tpp();
    layOut(paper);
    return M->FieldsBeyond(paper, runLayout().paintRect(QPageLayout::Point).width() * 20);
}

bool fRsDesen::fitOnPaper()
{
    QList<int> off = fieldsOffPaper();
    off.removeIf([this](int field) { return field >= lst->count(); });
    if (off.isEmpty())
        return true;
    // Columns past the paper's edge never print without a word: they are named, and left out
    // when the clerk agrees (the list of fields shows it, and the layout keeps it).
    QStringList names;
    for (int field : off)
        names << lst->item(field)->text();
    int checked = 0;
    for (int i = 0; i < lst->count(); ++i)
        checked += lst->item(i)->checkState() == Qt::Checked ? 1 : 0;
    if (off.size() >= checked) {
        ui::MsgBox(QStringLiteral("以下列超出纸张宽度，打印不出来：%1。请调小左边距或列宽后再打印。")
                       .arg(names.join(QStringLiteral("、"))),
                   ui::OkOnly | ui::Exclamation, QString(), this);
        return false;
    }
    const ui::Answer answer = ui::MsgBox(
        QStringLiteral("以下列超出纸张宽度，打印不出来：%1。\n不打印这些列，打印其余的列吗？\n"
                       "（选“否”不打印；也可以调小内容字体，或在打印设置中把纸张横放后再打印。）")
            .arg(names.join(QStringLiteral("、"))),
        ui::YesNo | ui::Question, QString(), this);
    if (answer != ui::Answer::Yes)
        return false;
    m_building = true;
    for (int field : off)
        lst->item(field)->setCheckState(Qt::Unchecked);
    m_building = false;
    BuildColFiled();
    Draw();
    return true;
}

void fRsDesen::Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    const QString app = settingsApp();
    const double t = tpp();
    const int widthTwips = Frame1->isVisible() ? FullWidth : CompactWidth;
    settings::SaveSetting(app, Section, QStringLiteral("Width"), QString::number(widthTwips));
    settings::SaveSetting(app, Section, QStringLiteral("Top"), QString::number(std::lround(y() * t)));
    settings::SaveSetting(app, Section, QStringLiteral("Left"), QString::number(std::lround(x() * t)));
    for (const Scale& s : m_scales)
        settings::SaveSetting(app, Section, QString::fromLatin1(s.key), QString::number(s.bar->value()));
    const std::pair<QCheckBox*, const char*> checks[] = {
        {cekGrid, "cekGrid"},     {cekVerLines, "cekVerLines"}, {cekHorLines, "cekHorLines"},
        {cekBoarder, "cekBoarder"}, {cekWrap, "cekWrap"},        {cekTitleP1, "cekTitleP1"},
    };
    for (const auto& [box, key] : checks)
        settings::SaveSetting(app, Section, QString::fromLatin1(key), box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    if (lst->count() > 0) {
        QStringList marks;
        for (int i = 0; i < lst->count(); ++i)
            marks << (lst->item(i)->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"));
        settings::SaveSetting(app, Section, sTitle + QStringLiteral("_Check"), marks.join(QLatin1Char(',')));
        settings::SaveSetting(app, Section, sTitle + QStringLiteral("_sColWidStr"), sColWidStr);
        QStringList clerk;
        for (int i = 0; i < lst->count(); ++i)
            clerk << (m_clerkWidths.value(i) ? QStringLiteral("1") : QStringLiteral("0"));
        settings::SaveSetting(app, Section, sTitle + ClerkWidthsKey, clerk.join(QLatin1Char(',')));
        settings::SaveSetting(app, Section, sTitle + QStringLiteral("_ColAlignStr"), sColAlignStr);
    }
    bDraw = false;
}

void fRsDesen::closeEvent(QCloseEvent* e)
{
    // The close box only hides the window; it goes with the preview that owns it.
    if (e->spontaneous() && !m_unloaded) {
        e->ignore();
        hide();
        return;
    }
    Unload();
    QWidget::closeEvent(e);
}

} // namespace qz::lists
