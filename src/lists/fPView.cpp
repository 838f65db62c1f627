#include "lists/fPView.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "widgets/accesskeys.h"
#include "widgets/listfill.h"
#include "widgets/windowlook.h"
#include "lists/listrouting.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/runtime/rounding.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/twips.h"
#include "shell/core/fmenu.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QtMath>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>
#include <memory>
#include <unordered_map>

namespace qz::lists {

QPointer<fPView> fPView::s_viewer;
std::function<void(std::shared_ptr<RecordPages>, const QString&)> fPView::printAllHook;
std::function<void(bool, QTreeWidget*, const QString&, const QString&)> fPView::printListHook;
std::function<void(bool, const QStringList&, const QStringList&, const QString&, int, const QString&)>
    fPView::printCollectionHook;
std::function<void(fPView&)> fPView::columnChooserHook;

namespace {

constexpr int KeyRole = Qt::UserRole;
// The progress bar moves every so many rows of a large page; its last value is set exactly.
constexpr int ProgressEvery = 256;

// Design geometry, in twips.
constexpr int ListTop = 780;
constexpr int ButtonWidth = 1155;
constexpr int ButtonHeight = 375;
constexpr int ButtonLeft = 120;
constexpr int ButtonGap = 30;

QFont titleFont()
{
    // 宋体 is not on Linux; the program's Chinese font stands in for it.
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSizeF(13.5);
    font.setBold(true);
    return font;
}

enum class Rule { Plain, Sex, YesNo, Password, AsText, Price, UnitPrice, Number };

Rule ruleOf(const RecordColumn& column)
{
    // Names compare exactly, letter case included.
    const QString& name = column.name;
    if (name == QStringLiteral("性别"))
        return Rule::Sex;
    if (column.type == dao::FieldType::Boolean)
        return Rule::YesNo;
    if (name == QLatin1String("PWD"))
        return Rule::Password;
    if (name == QStringLiteral("行数") || name.endsWith(QStringLiteral("数量")))
        return Rule::AsText;
    if (name.endsWith(QStringLiteral("单价")))
        return Rule::Price;
    // A unit price shows the decimals it has: a batch's price per loose unit often has more
    // than two.
    if (name == QStringLiteral("进价") || name == QStringLiteral("售价") || name == QStringLiteral("售价2")
        || name == QStringLiteral("零售价"))
        return Rule::UnitPrice;
    switch (column.type) {
    case dao::FieldType::Single:
    case dao::FieldType::Double:
    case dao::FieldType::Currency:
        return Rule::Number;
    default:
        return Rule::Plain;
    }
}

QString cellText(const QVariant& value, Rule rule)
{
    if (value.isNull())
        return QString();
    switch (rule) {
    case Rule::Sex:
        return value.toBool() ? QStringLiteral("女") : QStringLiteral("男");
    case Rule::YesNo:
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    case Rule::Password:
        return QStringLiteral("隐藏");
    case Rule::AsText:
        return widgets::PlainText(value);
    case Rule::Price:
        return rt::PriceText(value.toDouble(), 3);
    case Rule::UnitPrice:
        return rt::PriceText(value.toDouble(), 2);
    case Rule::Number:
        return rt::Format(value.toDouble(), QStringLiteral("0.00"));
    case Rule::Plain:
        // A column without a declared type (an expression) takes the kind of its value.
        if (value.typeId() == QMetaType::Double)
            return rt::Format(value.toDouble(), QStringLiteral("0.00"));
        break;
    }
    return widgets::PlainText(value);
}

// The list's cells drawn plainly: background and selection by the style, the text in one
// line, cut short with "…" only where it does not fit. Laying a text out (shaping it) costs
// more than drawing its glyphs, and QPainter::drawText lays each text out afresh on every
// paint; a list repeats most of its texts from row to row and page to page (names, units,
// makers, dates), so each text is laid out once, with its width, and drawn from that after,
// placed as drawText places it.
class PlainCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            return;
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
        const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : !(option.state & QStyle::State_Active)  ? QPalette::Inactive
                                                                                     : QPalette::Normal;
        painter->setPen(option.palette.color(group, option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                           : QPalette::Text));
        const Laid* laid = laidOut(text, option.fontMetrics, painter->font());
        if (laid && laid->width <= area.width() && laid->height <= area.height()) {
            laid->layout->lineAt(0).draw(painter, QPointF(area.left(), area.top() + (area.height() - laid->height) / 2));
            return;
        }
        // Cut short, taller than the row, or more than one line: as the painter lays it out.
        const QFontMetrics& fm = option.fontMetrics;
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          fm.horizontalAdvance(text) > area.width() ? fm.elidedText(text, Qt::ElideRight, area.width())
                                                                    : text);
    }

private:
    struct Laid {
        std::unique_ptr<QTextLayout> layout; // one line, its shaping kept
        int width = 0; // as the font's metrics measure it, which decide the cutting short
        qreal height = 0;
    };
    // The text laid out in the painter's font; none for a text that is not one line as it
    // stands (drawText puts its breaks and tabs on one line).
    const Laid* laidOut(const QString& text, const QFontMetrics& metrics, const QFont& font) const
    {
        if (font != m_font) {
            m_recent.clear();
            m_older.clear();
            m_font = font;
        }
        auto it = m_recent.find(text);
        if (it == m_recent.end()) {
            Laid laid;
            if (auto old = m_older.find(text); old != m_older.end()) {
                laid = std::move(old->second);
                m_older.erase(old);
            } else {
                laid = layOut(text, metrics, font);
            }
            if (m_recent.size() >= Kept) {
                m_older = std::move(m_recent);
                m_recent.clear();
            }
            it = m_recent.emplace(text, std::move(laid)).first;
        }
        return it->second.layout ? &it->second : nullptr;
    }
    static Laid layOut(const QString& text, const QFontMetrics& metrics, const QFont& font)
    {
        Laid laid;
        const bool oneLine = std::none_of(text.begin(), text.end(), [](QChar c) {
            return c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
        });
        if (!oneLine)
            return laid;
        laid.layout = std::make_unique<QTextLayout>(text, font);
        laid.layout->setCacheEnabled(true);
        QTextOption options;
        options.setFlags(QTextOption::IncludeTrailingSpaces);
        laid.layout->setTextOption(options);
        laid.layout->beginLayout();
        QTextLine line = laid.layout->createLine();
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        laid.layout->endLayout();
        laid.height = line.ascent() + line.descent();
        laid.width = metrics.horizontalAdvance(text);
        return laid;
    }
    // The texts of the pages drawn lately (a page shows a few hundred different ones), about
    // a kilobyte each: those drawn since the recent ones filled up, and the ones before them.
    static constexpr std::size_t Kept = 1024;
    mutable QFont m_font;
    mutable std::unordered_map<QString, Laid> m_recent;
    mutable std::unordered_map<QString, Laid> m_older;
};

// The width of a figure (digits and the marks figures and dates are written with) from the
// widths of its characters; -1 for any other text. Figures are what must show whole, and
// adding up a few cached widths is far cheaper than laying each text out. In whole pixels
// (QFontMetrics) each character is rounded, so the sum may be a few pixels more than the
// figure drawn; in fractions (QFontMetricsF) the sum, rounded up, is the figure's width.
template <typename Metrics, typename Width>
Width figureWidth(const Metrics& metrics, const QString& text, std::array<Width, 128>& widths)
{
    Width w = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        const bool figure = (c >= u'0' && c <= u'9') || c == u'.' || c == u',' || c == u'-' || c == u'+' || c == u':'
                            || c == u'/' || c == u' ' || c == u'%';
        if (!figure)
            return -1;
        if (widths[c] < 0)
            widths[c] = metrics.horizontalAdvance(ch);
        w += widths[c];
    }
    return w;
}

// A source can be read while the shared data file it was opened on is still open.
bool usable(const std::shared_ptr<PagedSource>& source)
{
    if (!source)
        return false;
    dao::Database* main = data::Shared().MainDatabase;
    return main == &source->database() && main->isOpen();
}

// The hourglass over the viewer while a list is rebuilt.
class WaitCursor
{
public:
    explicit WaitCursor(QWidget* w)
        : m_w(w)
    {
        m_w->setCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (m_w)
            m_w->unsetCursor();
    }

private:
    QPointer<QWidget> m_w;
};

} // namespace

fPView* fPView::loaded()
{
    return s_viewer.data();
}

fPView* fPView::instance()
{
    if (s_viewer)
        return s_viewer;
    QMdiArea* area = nullptr;
    if (data::MainFrame* frame = data::GetMainFrame()) {
        if (QWidget* main = frame->window())
            area = main->findChild<QMdiArea*>();
    }
    auto* viewer = new fPView;
    s_viewer = viewer;
    if (area) {
        QMdiSubWindow* sub = area->addSubWindow(viewer);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowTitle(viewer->windowTitle());
        viewer->m_sub = sub;
        QObject::connect(area, &QMdiArea::subWindowActivated, viewer, [viewer](QMdiSubWindow* w) {
            if (w && w == viewer->m_sub)
                viewer->becomeCurrentList();
        });
    } else {
        viewer->setAttribute(Qt::WA_DeleteOnClose);
    }
    return viewer;
}

fPView::fPView(QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("列表查看"));
    const double tpp = ui::TwipsPerPixel(this);
    resize(ui::TwipsToPixels(12600, tpp), ui::TwipsToPixels(7800, tpp));

    LblBackColor = new QLabel(this);
    LblBackColor->setFrameShape(QFrame::Panel);
    LblBackColor->setFrameShadow(QFrame::Sunken);

    for (int i = 0; i < 2; ++i) {
        LblTitle[i] = new QLabel(QStringLiteral("列表一览"), this);
        LblTitle[i]->setFont(titleFont());
        LblTitle[i]->setAttribute(Qt::WA_TranslucentBackground);
        QPalette p = LblTitle[i]->palette();
        p.setColor(QPalette::WindowText, i == 0 ? QColor(Qt::white) : QColor(0x00, 0x00, 0x80));
        LblTitle[i]->setPalette(p);
    }
    // The white title lies under the blue one, 12 twips up and left: a shadow.
    LblTitle[0]->setGeometry(ui::TwipsRect(240, 120, 9000, 420, tpp));
    LblTitle[1]->setGeometry(ui::TwipsRect(252, 132, 9000, 420, tpp));

    Label1 = new QLabel(QStringLiteral("您可在列表中点击右键可弹出菜单进行功能选择。"), this);
    {
        QPalette p = Label1->palette();
        p.setColor(QPalette::WindowText, QColor(0x40, 0x40, 0x40));
        Label1->setPalette(p);
    }
    Label1->setGeometry(ui::TwipsRect(240, 540, 9000, 240, tpp));

    Lvw = new QTreeWidget(this);
    Lvw->setObjectName(QStringLiteral("Lvw"));
    Lvw->setRootIsDecorated(false);
    Lvw->setUniformRowHeights(true);
    Lvw->setAllColumnsShowFocus(true);
    Lvw->setSelectionMode(QAbstractItemView::SingleSelection);
    Lvw->setColumnCount(0);
    Lvw->setHeaderLabels({});
    Lvw->header()->setSectionsClickable(true);
    Lvw->header()->setSectionsMovable(false);
    Lvw->setContextMenuPolicy(Qt::CustomContextMenu);
    Lvw->setItemDelegate(new PlainCellDelegate(Lvw));
    Lvw->installEventFilter(this);

    struct ButtonDef {
        QPushButton** button;
        const char* name;
        const char* caption;
        const char* tip;
        void (fPView::*click)();
    };
    const ButtonDef buttons[] = {
        {&cmdPrV, "cmdPrV", "预览 &V", "", &fPView::cmdPrV_Click},
        {&cmdPrint, "cmdPrint", "打印 &P", "", &fPView::cmdPrint_Click},
        {&cmdSet, "cmdSet", "所选 &S", "预览所选项", &fPView::cmdSet_Click},
        {&cmdPrintAll, "cmdPrintAll", "打印全部 &A", "打印查找到的所有记录", &fPView::cmdPrintAll_Click},
        {&CmdToOut, "CmdToOut", "导出 &O", "导出到文件", &fPView::CmdToOut_Click},
        {&cmdNext, "cmdNext", "下一页 &N", "", &fPView::cmdNext_Click},
        {&cmdPre, "cmdPre", "上一页 &O", "", &fPView::cmdPre_Click},
        {&cmdAll, "cmdAll", "全部 &A", "", &fPView::cmdAll_Click},
        {&cmdListCount, "cmdListCount", "行数 &R", "", &fPView::cmdListCount_Click},
        {&cmdListCol, "cmdListCol", "列表项 &L", "", &fPView::cmdListCol_Click},
    };
    int left = ButtonLeft;
    for (const ButtonDef& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.caption), this);
        button->setObjectName(QString::fromLatin1(b.name));
        if (b.tip[0] != '\0')
            button->setToolTip(QString::fromUtf8(b.tip));
        button->setGeometry(ui::TwipsRect(left, ListTop + 4000, ButtonWidth, ButtonHeight, tpp));
        left += ButtonWidth + ButtonGap;
        const auto click = b.click;
        connect(button, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
        *b.button = button;
    }
    cmdNext->setEnabled(false);
    cmdPre->setEnabled(false);
    updateExportButton();

    connect(Lvw, &QTreeWidget::itemDoubleClicked, this, [this] { Lvw_DblClick(); });
    connect(Lvw, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        becomeCurrentList();
        shell::fmenu& menus = shell::fmenu::instance();
        menus.mnuRrush->setEnabled(true);
        menus.MnuPopMenu->popup(Lvw->viewport()->mapToGlobal(pos));
    });
    connect(Lvw->header(), &QHeaderView::sectionClicked, this, [this](int logical) {
        becomeCurrentList();
        shell::CurrentColumnHeader() = logical + 1;
        shell::fmenu::instance().mnuColValue->popup(QCursor::pos());
    });
    setFocusPolicy(Qt::StrongFocus);
    // In the work area the viewer's 打印 &P, 所选 &S and 列表项 &L come before the main menu's
    // 销售, 系统 and 连锁, which would otherwise make each press only move the focus.
    widgets::GiveOwnAccessKeys(this);
}

fPView::~fPView()
{
    // The row keys a long list kept (a year of sales lines: megabytes) are freed with the
    // source. The allocator keeps that memory for the next window rather than giving it back
    // to the system: the day's peak is the same either way, and memory given back is taken
    // again page by page (each a fault) by the next large window, which then costs more than
    // its own work.
    m_source.reset();
}

QWidget* fPView::frameWindow() const
{
    return m_sub ? static_cast<QWidget*>(m_sub.data()) : const_cast<fPView*>(this);
}

void fPView::becomeCurrentList()
{
    widgets::CurrentListView() = Lvw;
}

void fPView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_sub)
        becomeCurrentList();
    QWidget::changeEvent(event);
}

void fPView::focusInEvent(QFocusEvent* event)
{
    becomeCurrentList();
    QWidget::focusInEvent(event);
}

bool fPView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Lvw && event->type() == QEvent::FocusIn)
        becomeCurrentList();
    // A clerk at the keyboard opens the picked row with Enter, as the mouse does with a
    // double-click; the list has no other use for the key.
    if (watched == Lvw && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter)
            && (static_cast<QKeyEvent*>(event)->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // The row the keyboard stands on is the picked one, also before any arrow key.
            if (QTreeWidgetItem* current = Lvw->currentItem())
                current->setSelected(true);
            Lvw_DblClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void fPView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A step that cannot be done in a small window (a negative height) is skipped.
    const double tpp = ui::TwipsPerPixel(this);
    LblBackColor->setGeometry(rect());
    LblBackColor->lower();
    const int top = ui::TwipsToPixels(ListTop, tpp);
    const int height = this->height() - top - cmdPrint->height() - ui::TwipsToPixels(200, tpp);
    if (height > 0)
        Lvw->setGeometry(0, top, width(), height);
    const int buttonsTop = Lvw->geometry().bottom() + 1 + ui::TwipsToPixels(100, tpp);
    for (QPushButton* b : {cmdPrV, cmdPrint, cmdSet, cmdPrintAll, CmdToOut, cmdNext, cmdPre, cmdAll, cmdListCount, cmdListCol})
        b->move(b->x(), buttonsTop);
}

void fPView::updateExportButton()
{
    // Export waits for the export writers: until they are there the button is off.
    CmdToOut->setEnabled(bool(shell::MenuHooks().exportListView));
}

bool fPView::catalogueMode() const
{
    return Lvw->toolTip() == CatalogueListTip;
}

QString fPView::rowKey(const QTreeWidgetItem* item)
{
    return item ? item->data(0, KeyRole).toString() : QString();
}

void fPView::setStitle(const QString& NewTitle)
{
    m_title = NewTitle;
    LblTitle[0]->setText(NewTitle);
    LblTitle[1]->setText(NewTitle);
    Lvw->setProperty("Tag", NewTitle);
    if (QApplication::activeModalWidget()) {
        alerts::DisplayAlert(this, QStringLiteral("请退出销售后再查看记录！"), 3000, alerts::AlertSoundWarning);
        return;
    }
    try {
        if (m_sub)
            m_sub->showMaximized();
        else
            show();
    } catch (const std::exception&) {
        // Any other failure to show ends the call silently; the list is filled all the same.
    }
}

void fPView::showAndFocus()
{
    // While a modal window is open the viewer stays where it is; the list is filled anyway.
    if (QApplication::activeModalWidget())
        return;
    if (m_sub) {
        m_sub->showMaximized();
        if (QMdiArea* area = m_sub->mdiArea())
            area->setActiveSubWindow(m_sub);
    } else {
        show();
        activateWindow();
    }
    Lvw->setFocus();
    becomeCurrentList();
}

void fPView::clearList()
{
    Lvw->clear();
    Lvw->setColumnCount(0);
    Lvw->setHeaderLabels({});
}

void fPView::doFill(bool bR, dao::Recordset* r)
{
    std::shared_ptr<PagedSource> source;
    try {
        if (bR) {
            if (!r)
                return;
            source = PagedSource::ofRecordset(*r);
        } else {
            dao::Database* db = data::Shared().MainDatabase;
            if (!db || rName.isEmpty())
                return;
            source = std::make_shared<PagedSource>(*db, rName);
        }
    } catch (const std::exception&) {
        // A source that cannot be opened leaves the list as it was, without a word.
        return;
    }
    fillSource(std::move(source));
}

void fPView::fillSource(std::shared_ptr<PagedSource> source)
{
    if (!source)
        return;
    WaitCursor wait(this);
    PagedSource::Page first;
    QList<RecordColumn> columns;
    try {
        for (int i = 0; i < source->columnCount(); ++i)
            columns << source->column(i);
        first = source->read(0, m_pageSize);
    } catch (const std::exception&) {
        // A source that cannot be read leaves the list as it was, without a word.
        return;
    }
    m_source = std::move(source);
    m_columns = columns;
    updateExportButton();
    if (first.rows.isEmpty()) {
        clearList();
        m_pageStart = 0;
        m_rowsShown = 0;
        m_more = false;
        // An empty list has no page to go to.
        cmdNext->setEnabled(false);
        cmdPre->setEnabled(false);
        return;
    }
    QList<bool>& hidden = widgets::HiddenColumns();
    hidden = QList<bool>(m_columns.size() + 1, false);
    buildColumnHeaders();
    fillPage(0, &first);
    fitColumns();
    showAndFocus();
}

void fPView::buildColumnHeaders()
{
    const QList<bool>& hidden = widgets::HiddenColumns();
    QStringList headers;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (i < hidden.size() && hidden[i])
            continue;
        headers << m_columns[i].name;
    }
    Lvw->clear();
    Lvw->setColumnCount(int(headers.size()));
    Lvw->setHeaderLabels(headers);
}

void fPView::doListFill()
{
    if (!usable(m_source))
        return;
    WaitCursor wait(this);
    buildColumnHeaders();
    fillPage(0);
    fitColumns();
}

void fPView::fitColumns()
{
    // Widths from the rows in view, set once per list so that paging does not make them jump.
    const int widest = ui::TwipsToPixels(this, 4500);
    for (int c = 0; c < Lvw->columnCount(); ++c) {
        Lvw->resizeColumnToContents(c);
        if (Lvw->columnWidth(c) > widest)
            Lvw->setColumnWidth(c, widest);
    }
}

void fPView::widenColumns()
{
    // The widths follow the first page; a deeper one may hold larger figures (a 进价合计 of
    // eight digits), which must show whole. Measured by the font alone: asking the view for
    // each cell's size hint cost more than reading the page. Text other than figures keeps
    // the width the first page gave (a long name may be cut short, as it always was).
    const QFontMetrics metrics(Lvw->font());
    // The cell's margins (a text fits where it fits between them), and a pixel for the
    // rounding of the characters' widths.
    const int cellMargin = 2 * (Lvw->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Lvw) + 1);
    const int margin = cellMargin + 2;
    const int widest = ui::TwipsToPixels(this, 4500);
    const int columns = Lvw->columnCount();
    const int rows = Lvw->topLevelItemCount();
    QList<int> needed(columns, 0);
    std::array<int, 128> widths;
    widths.fill(-1);
    for (int i = 0; i < rows; ++i) {
        const QTreeWidgetItem* item = Lvw->topLevelItem(i);
        for (int c = 0; c < columns; ++c) {
            const int w = figureWidth(metrics, item->text(c), widths);
            if (w > 0)
                needed[c] = std::max(needed[c], w + margin);
        }
    }
    // The whole pixels add up to a few more than a figure drawn: where they say a column is
    // too narrow, each figure is summed again in fractions, those still too wide are measured
    // as drawn, and a column whose figures all fit keeps its width. (Otherwise every column of
    // figures grew by a few pixels at the first page turn, which laid the view out again and
    // repainted its header and scroll bars.)
    const QFontMetricsF fine(Lvw->font());
    std::array<qreal, 128> fineWidths;
    fineWidths.fill(-1);
    for (int c = 0; c < columns; ++c) {
        const int width = Lvw->columnWidth(c);
        if (std::min(needed[c], widest) <= width)
            continue;
        bool fits = true;
        QSet<QString> measured;
        for (int i = 0; i < rows && fits; ++i) {
            const QString text = Lvw->topLevelItem(i)->text(c);
            const int w = figureWidth(metrics, text, widths);
            if (w < 0 || w + margin <= width || qCeil(figureWidth(fine, text, fineWidths)) + cellMargin <= width
                || measured.contains(text))
                continue;
            measured.insert(text);
            fits = metrics.horizontalAdvance(text) + cellMargin <= width;
        }
        if (fits)
            needed[c] = 0;
    }
    // The page's rows are new: the whole list is painted once anyway. Told of each resized
    // column, the view would paint those columns again at the next turn of the event loop, the
    // same page twice (half a page's time in a maximised window); it lays out once instead.
    bool widened = false;
    {
        const QSignalBlocker quiet(Lvw->header());
        for (int c = 0; c < columns; ++c) {
            const int width = std::min(needed[c], widest);
            if (width > Lvw->columnWidth(c)) {
                Lvw->setColumnWidth(c, width);
                widened = true;
            }
        }
    }
    if (widened)
        Lvw->doItemsLayout();
}

void fPView::showPageAt(qint64 offset)
{
    if (!usable(m_source))
        return;
    fillPage(offset);
    widenColumns();
}

void fPView::fillPage(qint64 offset, const PagedSource::Page* ready)
{
    PagedSource::Page page;
    if (ready) {
        page = *ready;
    } else {
        try {
            page = m_source->read(offset, m_pageSize);
        } catch (const std::exception&) {
            // A page that cannot be read leaves the one shown.
            return;
        }
        // Rows gone since the last page was read: the page shown stays rather than none.
        if (page.rows.isEmpty() && offset > 0) {
            m_more = false;
            cmdNext->setEnabled(false);
            return;
        }
    }

    struct Shown {
        int field;
        Rule rule;
    };
    QList<Shown> shown;
    const QList<bool>& hidden = widgets::HiddenColumns();
    for (int i = 0; i < m_columns.size(); ++i) {
        if (i < hidden.size() && hidden[i])
            continue;
        shown.append({i, ruleOf(m_columns[i])});
    }
    const int keyField = catalogueMode() ? 1 : 0;

    QProgressBar* prb = data::GetMainFrame() ? data::GetMainFrame()->progressBar() : nullptr;
    double step = 0;
    if (prb) {
        step = double(prb->maximum()) / std::max(1, m_pageSize);
        prb->setVisible(true);
    }

    const int columns = int(shown.size());
    const auto texts = [&](QTreeWidgetItem* item, const QVariantList& row) {
        for (int c = 0; c < columns; ++c) {
            const QVariant value = row.value(shown[c].field);
            // The first shown column is the row's own text, never formatted.
            item->setText(c, c == 0 ? widgets::PlainText(value) : cellText(value, shown[c].rule));
        }
        item->setData(0, KeyRole, widgets::PlainText(row.value(keyField)));
    };
    const int rows = int(page.rows.size());
    int n = 0;
    QAbstractItemModel* model = Lvw->model();
    if (rows > 0 && rows == Lvw->topLevelItemCount() && columns == Lvw->columnCount() && !Lvw->isSortingEnabled()) {
        // A page as long as the one shown takes the place of its texts, and the view repaints
        // the rows it shows. Emptying the list and adding the rows again made it lay itself
        // out anew and repaint its header and both scroll bars (and the window behind them)
        // at every page. The view is told once, not of each cell; as after emptying, no row
        // is picked and the page shows from its top.
        {
            const QSignalBlocker quiet(model);
            for (const QVariantList& row : std::as_const(page.rows)) {
                texts(Lvw->topLevelItem(n), row);
                ++n;
                if (prb && (n % ProgressEvery == 0))
                    prb->setValue(int(step * n));
            }
        }
        Lvw->selectionModel()->clear();
        Lvw->scrollToTop();
        emit model->dataChanged(model->index(0, 0), model->index(rows - 1, columns - 1));
    } else {
        QList<QTreeWidgetItem*> items;
        items.reserve(rows);
        for (const QVariantList& row : std::as_const(page.rows)) {
            auto* item = new QTreeWidgetItem;
            texts(item, row);
            items.append(item);
            ++n;
            if (prb && (n % ProgressEvery == 0))
                prb->setValue(int(step * n));
        }
        Lvw->clear();
        Lvw->addTopLevelItems(items);
    }

    m_pageStart = offset;
    m_rowsShown = int(page.rows.size());
    m_more = page.more;
    cmdNext->setEnabled(page.more);
    cmdPre->setEnabled(offset > 0);
    if (prb) {
        prb->setValue(int(step * n));
        prb->setVisible(false);
    }
}

void fPView::cmdNext_Click()
{
    if (!m_more || !usable(m_source))
        return;
    WaitCursor wait(this);
    fillPage(m_pageStart + m_rowsShown);
    widenColumns();
}

void fPView::cmdPre_Click()
{
    if (!usable(m_source) || m_pageStart <= 0) {
        cmdPre->setEnabled(false);
        return;
    }
    WaitCursor wait(this);
    fillPage(std::max<qint64>(0, m_pageStart - m_pageSize));
    widenColumns();
}

void fPView::cmdAll_Click()
{
    if (!usable(m_source) || Lvw->topLevelItemCount() == 0)
        return;
    qint64 count = 0;
    try {
        count = m_source->countUpTo(AllLimit);
    } catch (const std::exception&) {
        // A source that cannot be counted keeps the page shown.
        return;
    }
    if (count <= 0)
        return;
    if (count >= AllLimit) {
        alerts::DisplayAlert(this, QStringLiteral("列表内容太多"), 3000, alerts::AlertSoundWarning);
        return;
    }
    m_pageSize = int(count);
    WaitCursor wait(this);
    fillPage(0);
    widenColumns();
}

void fPView::cmdListCount_Click()
{
    int size = 0;
    try {
        const QString answer = ui::InputBox(QStringLiteral("请输入列表数目:"), QString(), QString::number(m_pageSize), this);
        size = rt::RoundToInt32(rt::LeadingNumber(answer));
    } catch (...) {
        data::ShowError(0);
        return;
    }
    if (size <= 1)
        return;
    // A page beyond what 全部 would show is no page anybody can read.
    m_pageSize = std::min(size, MaxPageSize);
    reload();
}

void fPView::reload()
{
    if (!usable(m_source))
        return;
    std::shared_ptr<PagedSource> again;
    try {
        again = m_source->again();
    } catch (const std::exception&) {
        // The source cannot be opened again: the list stays, the page size applies next time.
        return;
    }
    fillSource(std::move(again));
}

void fPView::cmdPrV_Click()
{
    if (printListHook)
        printListHook(true, Lvw, m_title, printedRows(false));
}

void fPView::cmdPrint_Click()
{
    if (printListHook)
        printListHook(false, Lvw, m_title, printedRows(false));
}

QString fPView::printedRows(bool selected) const
{
    QString rows = m_source ? m_source->origin() : QString();
    if (selected) {
        rows += QStringLiteral("\n所选");
        for (int i = 0; i < Lvw->topLevelItemCount(); ++i)
            if (Lvw->topLevelItem(i)->isSelected())
                rows += QLatin1Char(' ') + QString::number(m_pageStart + i + 1);
    } else if (m_pageStart == 0 && !m_more) {
        rows += QStringLiteral("\n全部");
    } else {
        rows += QStringLiteral("\n当前页 %1–%2").arg(m_pageStart + 1).arg(m_pageStart + m_rowsShown);
    }
    return rows;
}

void fPView::cmdSet_Click()
{
    DoSelPrint(true);
}

void fPView::DoSelPrint(bool bShow)
{
    QStringList names;
    const int columns = Lvw->columnCount();
    if (QTreeWidgetItem* header = Lvw->headerItem()) {
        for (int c = 0; c < columns; ++c)
            names << header->text(c);
    }
    QStringList values;
    // The selected rows in list order, each its text and then its sub-items.
    for (int i = 0; i < Lvw->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = Lvw->topLevelItem(i);
        if (!item->isSelected())
            continue;
        for (int c = 0; c < columns; ++c)
            values << item->text(c);
    }
    if (printCollectionHook)
        printCollectionHook(bShow, names, values, m_title, 1, printedRows(true));
}

void fPView::cmdPrintAll_Click()
{
    if (!printAllHook || !usable(m_source))
        return;
    std::shared_ptr<PagedSource> pages;
    try {
        pages = std::make_shared<PagedSource>(m_source->database(), m_source->statement(), m_source->values());
    } catch (...) {
        data::ShowError(0);
        return;
    }
    printAllHook(pages, m_title);
}

void fPView::CmdToOut_Click()
{
    const auto& hook = shell::MenuHooks().exportListView;
    if (hook)
        hook(Lvw);
}

void fPView::cmdListCol_Click()
{
    if (columnChooserHook)
        columnChooserHook(*this);
}

void fPView::Lvw_DblClick()
{
    QTreeWidgetItem* item = Lvw->currentItem();
    if (!item || !item->isSelected())
        return;
    RouteListRow(rName, catalogueMode(), rowKey(item), item->text(1), this);
}

} // namespace qz::lists
