/*
 * Shows a navigation board: group labels on the left bring one of several stacked pages to the
 * front, and the links on a page run commands of the main window. The table in Links() drives
 * nearly everything, from label positions and painted backgrounds to status texts and the commands
 * called. Mouse events of the child widgets arrive in eventFilter, which hands them to the hover
 * and click methods. Those share m_group, the group last hovered, and m_marked, the link now
 * marked, to tell a real change from another move over the same label.
 */
#include "shell/top/fDaohang.h"

#include "data/shareddata.h"
#include "platform/devices/SoundPlayer.h"
#include "platform/os/programfolder.h"
#include "platform/ui/twips.h"
#include "shell/top/fMain.h"
#include "shell/top/uifonts.h"

#include <QCloseEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace qz::shell {

namespace {

// Navy on white is the resting look of links and groups; red marks the one under the mouse, and
// green backs the current group as well as the frame around the pages.
const QColor Navy(0, 0, 128);
const QColor Red(255, 0, 0);
const QColor Green(0, 192, 0);
const QColor White(255, 255, 255);
// The desktop colour the window stands on.
const QColor DesktopColour(58, 110, 165);

// Height of a link label in twips, shared by the labels and the painted boxes behind them so that
// the two stay aligned.
constexpr int LinkHeight = 300;

// The index is the label's place in lblClick and, for groups that have a page, the page number. It
// differs from the position in the list: 财务管理 stands fifth but has index 5, and 系统设置 stands sixth
// with index 4.
struct Group {
    const char* caption;
    int top;
    int index;
};
// In the order they stand from top to bottom; 财务管理 (5) sits above 系统设置 (4).
constexpr Group Groups[] = {
    {"基本资料", 570, 0}, {"采购入库", 1464, 1}, {"库存管理", 2358, 2},
    {"销售管理", 3252, 3}, {"财务管理", 4146, 5}, {"系统设置", 5040, 4},
};

// The large picture of pages 1 to 4: the upper part of the page, above the two lines.
const QRect BoardPictureTwips(210, 300, 6270, 3600);

// The flow each page's picture draws between its links (link indexes, arrows from first to
// second); a page without a chain gathers its links around the stock in the middle.
struct Arrow {
    int from, to;
};
// The numbers are positions in Links(): on page 1 the arrows run from 采购计划 (7) to 药品入库 (8) and on
// to 采购退货 (9). Inserting a link before these shifts them, and this chain must then be changed too.
QList<Arrow> chainOf(int page)
{
    if (page == 1)
        return {{7, 8}, {8, 9}};
    return {};
}

QRect linkRectTwips(const NavigationLink& link)
{
    return QRect(link.left, link.top, link.width, LinkHeight);
}

// The line is taken backwards, from tip to tail, and the two rear corners are set 60 degrees to
// either side of its normal direction. An arrow pointing right gets corners about 7.8 pixels left
// of the tip and 4.5 above and below it, an equilateral head with sides of 9.
void drawArrow(QPainter& p, QPointF from, QPointF to)
{
    p.drawLine(from, to);
    const QLineF line(to, from);
    const double angle = std::atan2(-line.dy(), line.dx());
    const double size = 9;
    const QPointF a = to + QPointF(std::sin(angle + std::numbers::pi / 3) * size, std::cos(angle + std::numbers::pi / 3) * size);
    const QPointF b = to + QPointF(std::sin(angle + std::numbers::pi - std::numbers::pi / 3) * size, std::cos(angle + std::numbers::pi - std::numbers::pi / 3) * size);
    p.setBrush(p.pen().color());
    p.drawPolygon(QPolygonF({to, a, b}));
}

// Where a line from the centre of box towards target leaves the box.
QPointF edgePoint(const QRectF& box, QPointF target)
{
    const QPointF c = box.center();
    const QPointF d = target - c;
    // Coinciding centres give no direction to follow, so the centre itself is returned.
    if (d.isNull())
        return c;
    // Each factor stretches d until it meets a vertical or a horizontal side, and the smaller one
    // is met first. For a box of 80 by 40 and a target 100 right and 20 down, the factors are 0.4
    // and 1, so the line leaves 40 right and 8 down. The huge value keeps an axis without movement
    // from deciding.
    const double sx = d.x() != 0 ? (box.width() / 2) / std::abs(d.x()) : 1e9;
    const double sy = d.y() != 0 ? (box.height() / 2) / std::abs(d.y()) : 1e9;
    return c + d * std::min(sx, sy);
}

void drawStock(QPainter& p, const QRectF& r)
{
    // A stack of boxes on a pallet: the batch stock every document moves.
    p.setPen(QPen(QColor(120, 80, 30), 1.2));
    // Three boxes stand in the lower row and two in the upper, shifted by half a box. In a 90 by
    // 66 rectangle the cells are 30 by 22, the boxes 28 by 20, and the upper row starts 15 pixels
    // in; the pallet reaches 4 pixels past both sides.
    const double w = r.width() / 3;
    const double h = r.height() / 3;
    const QColor box(222, 184, 120);
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 3 - row; ++col) {
            const QRectF b(r.left() + col * w + row * w / 2, r.bottom() - h * 0.6 - (row + 1) * h, w - 2, h - 2);
            p.setBrush(box);
            p.drawRect(b);
            p.drawLine(QPointF(b.center().x(), b.top()), QPointF(b.center().x(), b.top() + h / 3));
        }
    }
    p.setBrush(QColor(150, 110, 60));
    p.drawRect(QRectF(r.left() - 4, r.bottom() - h * 0.6, r.width() + 8, h * 0.35));
}

// The picture of page `page`: pale boxes where its links stand and the flow between them.
QPixmap boardPicture(int page, const QSize& size, double tpp)
{
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(235, 244, 255));
    sky.setColorAt(1, QColor(205, 225, 248));
    p.fillRect(pm.rect(), sky);
    p.setPen(QPen(QColor(150, 180, 215), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(pm.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    // Link positions count from the page's corner but the picture is painted from its own, so the
    // picture's offset is taken off. At 15 twips per pixel, link 7 at (630, 1650) lands at (28,
    // 90), and its box, widened by the margins, starts at (18, 82).
    const QPoint origin(ui::TwipsToPixels(BoardPictureTwips.left(), tpp),
                        ui::TwipsToPixels(BoardPictureTwips.top(), tpp));
    QHash<int, QRectF> boxes;
    const auto& links = fDaohang::Links();
    for (int k = 0; k < fDaohang::LinkCount; ++k) {
        const NavigationLink& link = links[size_t(k)];
        // The picture ends at 3900 twips, so the row of links at 4470 gets no boxes and takes no
        // part in the flow.
        if (link.page != page || !BoardPictureTwips.contains(linkRectTwips(link)))
            continue;
        const QRect r = ui::TwipsRect(link.left, link.top, link.width, LinkHeight, tpp).translated(-origin);
        boxes.insert(k, QRectF(r).adjusted(-10, -8, 10, 8));
    }

    const QPen flow(QColor(40, 90, 160), 2);
    const QList<Arrow> chain = chainOf(page);
    if (!chain.isEmpty()) {
        p.setPen(flow);
        for (const Arrow& a : chain) {
            const QRectF from = boxes.value(a.from);
            const QRectF to = boxes.value(a.to);
            drawArrow(p, edgePoint(from, to.center()), edgePoint(to, from.center()));
        }
        drawStock(p, QRectF(size.width() * 0.72, size.height() * 0.55, 90, 70));
    } else if (!boxes.isEmpty()) {
        // The stock starts around the average of the box centres; the test above guarantees at
        // least one box, so the division is never by zero.
        QPointF centre;
        for (const QRectF& b : boxes)
            centre += b.center();
        centre /= double(boxes.size());
        QRectF hub(centre.x() - 45, centre.y() - 30, 90, 66);
        // Clear of the boxes, so that no link stands on the stock.
        auto overlaps = [&boxes](const QRectF& r) {
            for (const QRectF& b : boxes) {
                if (b.adjusted(-6, -6, 6, 6).intersects(r))
                    return true;
            }
            return false;
        };
        // Moves the stock up by 4 pixels at a time, at most 48 in all, and then draws it wherever
        // it stands. On page 3 at 15 twips per pixel, its bottom begins near 142.7 while the box
        // of 销售退货 with its margin begins at 141, so one step is enough.
        for (int step = 0; step < 12 && overlaps(hub); ++step)
            hub.translate(0, -4);
        p.setPen(QPen(QColor(40, 90, 160), 2, Qt::DashLine));
        for (const QRectF& b : boxes)
            p.drawLine(edgePoint(hub, b.center()), edgePoint(b, hub.center()));
        drawStock(p, hub);
    }

    // The boxes are painted last so that they cover any line or arrow passing beneath them.
    for (const QRectF& b : boxes) {
        p.setPen(QPen(QColor(60, 110, 180), 1.5));
        p.setBrush(QColor(255, 252, 225));
        p.drawRoundedRect(b, 6, 6);
    }
    return pm;
}

// The small picture beside the links of page 0: a record card.
QPixmap cardPicture(const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(pm.rect()).adjusted(3, 2, -3, -2);
    p.setPen(QPen(QColor(40, 90, 160), 1.2));
    p.setBrush(QColor(255, 252, 225));
    p.drawRoundedRect(card, 3, 3);
    p.setBrush(QColor(0, 160, 0));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(card.left() + 3, card.top() + 3, card.width() * 0.28, card.height() - 6));
    p.setPen(QPen(QColor(90, 120, 170), 1));
    for (int i = 1; i <= 3; ++i) {
        const double y = card.top() + card.height() * i / 4.0;
        p.drawLine(QPointF(card.left() + card.width() * 0.38, y), QPointF(card.right() - 3, y));
    }
    return pm;
}

} // namespace

// The table is built once, on first use. Its order is part of its meaning: link numbers appear in
// chainOf, LinkStatusText and the hover code, and the first IconCount entries must be page 0's
// links because they receive the small pictures. Positions are in twips from the page's corner,
// and an entry with a null command is handled separately in lblFont_Click.
const std::array<NavigationLink, fDaohang::LinkCount>& fDaohang::Links()
{
    static const std::array<NavigationLink, LinkCount> links = {{
        {"人事资料", 0, 1395, 780, 990, &fMain::mnuZLRenShu_Click, "增加编辑人事资料"},
        {"库房货位", 0, 1395, 1668, 990, &fMain::mnuZLcangKu_Click, "增加或编辑库房或者货位资料"},
        {"客户资料", 0, 1395, 2556, 990, &fMain::mnuKeHu_Click, "增加或编辑客户资料"},
        {"供货单位", 0, 1395, 3444, 990, &fMain::mnuZLdanwei_Click, "增加或编辑供货单位资料"},
        {"药品分类", 0, 1395, 4335, 990, &fMain::mnuZLfenLei_Click, "药品分类资料"},
        {"药品名录", 0, 4515, 780, 990, &fMain::mnuZLyaoPing_Click, "药品名录资料"},
        {"资料视图", 0, 4530, 1668, 990, &fMain::mnuZLView_Click, "资料视图,打开按树型列表查看数据的窗口。"},
        {"采购计划", 1, 630, 1650, 990, &fMain::mnuCHjiHua_Click, "打开制作采购计划单窗口"},
        {"药品入库", 1, 4170, 1620, 990, &fMain::mnuCHruKu_Click, "打开制作药品入库单窗口"},
        {"采购退货", 1, 2685, 2880, 990, &fMain::mnuCHTZ_Click, "打开填写药品入库退货单窗口"},
        {"药品批销", 3, 1095, 1305, 990, &fMain::mnuSale1_Click, "打开药品批销窗口"},
        {"销售退货", 3, 2985, 2625, 990, &fMain::mnuCHTZ_Click, "打开药品销售退货窗口"},
        {"药品零售", 3, 4485, 1320, 990, &fMain::mnuSale2_Click, "打开药品零售方式窗口"},
        {"药品损耗", 2, 1065, 1440, 990, &fMain::mnuCHsunHao_Click, "打开填写药品损耗单窗口"},
        {"药品调拨", 2, 4860, 1560, 990, &fMain::mnuCH_Click, "打开填写药品调拔单窗口"},
        {"药品盘点", 2, 2940, 2835, 990, &fMain::mnuKcpd_Click, "打开填写药品盘点单窗口。"},
        {"操作员定义", 4, 870, 1455, 1290, &fMain::mnuCZY_Click, "增加或设定操作员权限"},
        {"更改密码", 4, 3075, 975, 990, &fMain::mnuSysID_Click, "更改当前操作员密码"},
        {"数据备份", 4, 1890, 3420, 990, &fMain::mnuSysBeiFen_Click, "备份当前数据:"},
        {"数据恢复", 4, 4140, 3420, 990, nullptr, "从其它存储器中恢复数据(请慎用该功能！)"},
        {"月结数据", 4, 5055, 1470, 990, &fMain::mnuDeleteAll_Click,
         "清除所有的单据,供应商及客户的发生金额亦会被初始化为零。"},
        {"入库统计单", 1, 720, 4470, 1305, &fMain::mnuTongJiRuKu_Click, ""},
        {"购进记录查询", 1, 2505, 4470, 1680, &fMain::mnuZLJiLu_Click, ""},
        {"药品入库表", 1, 4665, 4470, 1620, &fMain::mnuRptRuKu_Click, ""},
        {"销售统计单", 3, 720, 4470, 1305, &fMain::mnuSaleShouKuan_Click, ""},
        {"销售记录查询", 3, 2505, 4470, 1680, &fMain::mnuZLJiLuSale_Click, ""},
        {"库存药品资料", 3, 4665, 4470, 1620, &fMain::mnuCHkc_Click, ""},
        {"调拨统计单", 2, 720, 4470, 1305, &fMain::mnuDiaoBoTongJi_Click, ""},
        {"药品调拨表", 2, 2505, 4470, 1680, &fMain::mnuRptDiaoBa_Click, ""},
        {"药品盘点表", 2, 4665, 4470, 1620, &fMain::mnuRptPanDian_Click, ""},
        {"联机用户", 4, 720, 4470, 1305, &fMain::mnuNetUser_Click, ""},
        {"打印设置", 4, 2505, 4470, 1680, &fMain::mnuSysPrintSetup_Click, ""},
        {"退出系统", 4, 4665, 4470, 1620, &fMain::mnuSysExit_Click, ""},
    }};
    return links;
}

QString fDaohang::LinkStatusText(int k)
{
    if (k < 0 || k >= LinkCount)
        return {};
    QString text = QString::fromUtf8(Links()[size_t(k)].statusText);
    // Link 18 is 数据备份, whose text ends in a colon; the path of the current data file completes it.
    if (k == 18)
        text += data::session().DataFilePath;
    return text;
}

fDaohang::fDaohang(fMain& main, QWidget* parent)
    : QWidget(parent)
    , m_main(&main)
{
    setWindowTitle(QStringLiteral("导航视图"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, DesktopColour);
    setPalette(pal);

    // The scale comes from the main window, and the whole board, its painted pictures included, is
    // laid out once with it.
    const double tpp = ui::TwipsPerPixel(&main);
    // The board with a margin as wide as the one left of the green frame; the window's frame
    // comes on top of it.
    setFixedSize(ui::TwipsSize(8805, 6240, tpp));

    Picture1 = new QFrame(this);
    Picture1->setGeometry(ui::TwipsRect(1200, 120, 7485, 6000, tpp));
    Picture1->setAutoFillBackground(true);
    QPalette green = Picture1->palette();
    green.setColor(QPalette::Window, Green);
    Picture1->setPalette(green);

    const QFont linkFont = ChineseFont(10.5, false);
    const QRect pictureRect = ui::TwipsRect(BoardPictureTwips.left(), BoardPictureTwips.top(),
                                            BoardPictureTwips.width(), BoardPictureTwips.height(), tpp);
    for (int i = 0; i < PageCount; ++i) {
        QFrame* page = new QFrame(this);
        page->setGeometry(ui::TwipsRect(1635, 450, 6675, 5360, tpp));
        page->setAutoFillBackground(true);
        QPalette white = page->palette();
        white.setColor(QPalette::Window, White);
        page->setPalette(white);
        // Without mouse tracking Qt reports moves only while a button is held, and hovering would
        // go unnoticed.
        page->setMouseTracking(true);
        page->installEventFilter(this);
        pic[size_t(i)] = page;
        // Page 0 has neither the large picture nor the two lines; its links get small pictures
        // further down.
        if (i == 0)
            continue;
        QLabel* img = new QLabel(page);
        img->setGeometry(pictureRect);
        img->setPixmap(boardPicture(i, pictureRect.size(), tpp));
        img->setMouseTracking(true);
        img->installEventFilter(this);
        Img[size_t(i)] = img;
        for (const int y : {3975, 4065}) {
            QFrame* line = new QFrame(page);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            line->setGeometry(ui::TwipsToPixels(210, tpp), ui::TwipsToPixels(y, tpp) - 1,
                              ui::TwipsToPixels(6480 - 210, tpp), 2);
        }
    }

    const auto& links = Links();
    for (int k = 0; k < LinkCount; ++k) {
        const NavigationLink& link = links[size_t(k)];
        // A link is a child of its page, so it comes forward and goes behind with it. Being
        // created after the picture, it also lies above it, and since it does not fill its
        // background, the painted box shows through.
        QLabel* label = new QLabel(QString::fromUtf8(link.caption), pic[size_t(link.page)]);
        label->setGeometry(ui::TwipsRect(link.left, link.top, link.width, LinkHeight, tpp));
        QFont font = linkFont;
        // This is the starting look only; hovering restyles the links through styleLabel, which
        // sets the underline anew.
        font.setUnderline(k >= 7);
        label->setFont(font);
        label->setCursor(Qt::PointingHandCursor);
        label->setMouseTracking(true);
        label->installEventFilter(this);
        lblFont[size_t(k)] = label;
    }

    // Page 0's small pictures stand left of its first seven links, all with the same picture.
    const QPixmap card = cardPicture(ui::TwipsSize(495, 405, tpp));
    setWindowIcon(QIcon(card));
    for (int i = 0; i < IconCount; ++i) {
        const NavigationLink& link = links[size_t(i)];
        QLabel* icon = new QLabel(pic[0]);
        // The picture stands 90 twips left of the link and is centred on its height: for the link
        // at (1395, 780) it starts at (810, 728).
        icon->setGeometry(ui::TwipsRect(link.left - 495 - 90, link.top - (405 - LinkHeight) / 2, 495, 405, tpp));
        icon->setScaledContents(true);
        icon->setPixmap(card);
        icon->installEventFilter(this);
        ImgZiLiao[size_t(i)] = icon;
    }

    const QFont groupFont = ChineseFont(10.5, true);
    for (const Group& g : Groups) {
        QLabel* label = new QLabel(QStringLiteral("\n") + QString::fromUtf8(g.caption), this);
        label->setGeometry(ui::TwipsRect(105, g.top, 1200, 600, tpp));
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        // The caption's leading line break lowers the name; held at the bottom the name stays
        // whole where two lines of the bold font are taller than the box.
        label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        label->setFont(groupFont);
        label->setAutoFillBackground(true);
        label->setCursor(Qt::PointingHandCursor);
        label->setMouseTracking(true);
        label->installEventFilter(this);
        styleLabel(label, palette().color(QPalette::WindowText), White, false);
        lblClick[size_t(g.index)] = label;
    }
    // Group 5 has no page to show. Disabling its label greys the caption, because styleLabel
    // leaves the disabled text colour alone.
    lblClick[5]->setEnabled(false);
    styleLabel(lblClick[0], Red, Green, true);
    // The pages share one rectangle and the last one created would lie in front, so page 0 is
    // raised to match the group just marked.
    pic[0]->raise();
}

fDaohang::~fDaohang() = default;

int fDaohang::frontPage() const
{
    // The page in front is the one raised last: the highest among the window's children.
    const QObjectList& children = this->children();
    // Searching from the end finds the topmost page first; group labels and the green frame are
    // passed over, and -1 means that no page was found.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        for (int i = 0; i < PageCount; ++i) {
            if (*it == pic[size_t(i)])
                return i;
        }
    }
    return -1;
}

// Sets colours and underline together on copies of the label's palette and font, leaving its size
// and weight as they were. The background colour shows only on labels that fill their background,
// which the groups do and the links do not.
void fDaohang::styleLabel(QLabel* label, const QColor& text, const QColor& background, bool underline)
{
    // The disabled group keeps the grey text of a disabled label.
    QPalette pal = label->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::WindowText, text);
        pal.setColor(group, QPalette::Window, background);
    }
    pal.setColor(QPalette::Disabled, QPalette::Window, background);
    label->setPalette(pal);
    QFont font = label->font();
    font.setUnderline(underline);
    label->setFont(font);
}

// Does nothing when there is no main window or it has no status panel, so callers need not check.
void fDaohang::setStatus(const QString& text)
{
    if (m_main && m_main->StatusPanel())
        m_main->StatusPanel()->setText(text);
}

void fDaohang::PlayClickSound()
{
    // A missing sound file is no fault: the board simply stays silent.
    devices::PlayWaveFile(os::ProgramFolder() + QStringLiteral("/Click.w"));
}

void fDaohang::lblClick_MouseMove(int g)
{
    if (g < 0 || g >= PageCount) // the disabled group 5 is never marked or reset
        return;
    // Moves keep arriving while the mouse stays on one label; comparing with m_group limits
    // raising the page and playing the sound to an actual change of group.
    if (g != m_group) {
        for (int i = 0; i < PageCount; ++i) {
            QLabel* label = lblClick[size_t(i)];
            if (i == g) {
                pic[size_t(g)]->raise();
                styleLabel(label, Red, Green, label->font().underline());
                m_group = g;
            } else {
                styleLabel(label, Navy, White, false);
            }
        }
        PlayClickSound();
    }
    // Done on every move, changed group or not, so the current group gets its underline back even
    // if a click on another group took it away.
    QLabel* label = lblClick[size_t(g)];
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
}

// Changes the look alone: the background and underline move to the clicked group while each label
// keeps its text colour. Neither the page nor m_group changes here, since hovering has already
// dealt with both.
void fDaohang::lblClick_Click(int g)
{
    if (g < 0 || g >= GroupCount)
        return;
    for (int i = 0; i < GroupCount; ++i) {
        QLabel* label = lblClick[size_t(i)];
        const QColor text = label->palette().color(QPalette::WindowText);
        if (i == g)
            styleLabel(label, text, Green, true);
        else
            styleLabel(label, text, White, false);
    }
}

void fDaohang::lblFont_MouseMove(int k)
{
    // A link that is already marked returns at once, which keeps the sound from repeating while
    // the mouse moves within it.
    if (k < 0 || k >= LinkCount || k == m_marked)
        return;
    for (int i = 0; i < LinkCount; ++i) {
        if (i != k)
            styleLabel(lblFont[size_t(i)], Navy, White, false);
    }
    styleLabel(lblFont[size_t(k)], Red, White, true);
    m_marked = k;
    // Links from 21 on have empty status texts; skipping them leaves the previous text standing
    // instead of blanking the panel.
    if (k <= 20)
        setStatus(LinkStatusText(k));
    PlayClickSound();
}

void fDaohang::lblFont_Click(int k)
{
    if (k < 0 || k >= LinkCount || !m_main)
        return;
    const NavigationLink& link = Links()[size_t(k)];
    // The command is a pointer to a member function, called on the main window. 数据恢复 is the entry
    // without one and opens the backup window instead.
    if (link.command)
        (m_main->*link.command)();
    else
        m_main->ShowBackupWindow(false, m_main); // owned, so it stays above the main window
}

void fDaohang::pic_MouseMove()
{
    for (int i = 0; i < LinkCount; ++i)
        styleLabel(lblFont[size_t(i)], Navy, White, false);
    // Forgetting the marked link lets the same link be marked again, with its sound, when the
    // mouse returns to it.
    m_marked = -1;
    setStatus(QStringLiteral("就绪"));
}

bool fDaohang::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool hover = type == QEvent::Enter || type == QEvent::MouseMove;
    // The cast is valid only because the event type is tested first. Acting on the release rather
    // than the press lets a click be abandoned.
    const bool click = type == QEvent::MouseButtonRelease
                       && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    if (!hover && !click)
        return QWidget::eventFilter(watched, event);

    for (int k = 0; k < LinkCount; ++k) {
        if (watched == lblFont[size_t(k)]) {
            // Qt sends the release to the label that was pressed, even when the mouse has left it;
            // the position test drops a click that was dragged away.
            if (hover)
                lblFont_MouseMove(k);
            else if (static_cast<QLabel*>(watched)->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
                lblFont_Click(k);
            // A label lets a mouse move pass on to its page, which would take it for a move
            // over the background and reset the link just marked: the move ends here.
            return type == QEvent::MouseMove;
        }
    }
    for (int g = 0; g < GroupCount; ++g) {
        if (watched == lblClick[size_t(g)]) {
            if (hover)
                lblClick_MouseMove(g);
            else
                lblClick_Click(g);
            return false;
        }
    }
    for (int i = 0; i < PageCount; ++i) {
        // Both the page and its large picture count as background, because the picture covers most
        // of the page's upper part and receives the moves there.
        if (hover && (watched == pic[size_t(i)] || watched == Img[size_t(i)])) {
            pic_MouseMove();
            return false;
        }
    }
    // The small pictures of page 0 answer nothing: moving over them keeps the marked link.
    for (QLabel* icon : ImgZiLiao) {
        if (watched == icon)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void fDaohang::closeEvent(QCloseEvent* event)
{
    // The base class runs first because its answer decides whether the window really closes; the
    // menu item loses its tick only when the close is accepted.
    QWidget::closeEvent(event);
    if (event->isAccepted() && m_main && m_main->mnuDaoHang)
        m_main->mnuDaoHang->setChecked(false);
}

} // namespace qz::shell
