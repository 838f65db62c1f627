#include "shell/top/statusstrip.h"

#include "platform/runtime/dates.h"
#include "platform/ui/twips.h"

#include <QDateTime>

namespace qz::shell {

namespace {

struct PanelDesign {
    const char* text; // UTF-8
    int widthTwips;
};

// Caps Lock and Num Lock: X11 and Wayland give a program no portable way to read the lock
// states, so these two panels show their labels without following the keys.
constexpr PanelDesign kPanels[] = {
    {"就绪", 5500}, {"当前操作员:", 1200}, {"", 1200}, {"", 1200}, {"", 1200}, {"CAPS", 700}, {"NUM", 700},
};

} // namespace

StatusStrip::StatusStrip(QWidget* parent)
    : QWidget(parent)
{
    for (const PanelDesign& design : kPanels) {
        auto* label = new QLabel(QString::fromUtf8(design.text), this);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setIndent(3);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_panels.append(label);
    }
    m_panels[CapsPanel - 1]->setAlignment(Qt::AlignCenter);
    m_panels[NumPanel - 1]->setAlignment(Qt::AlignCenter);
    refreshClockPanels();
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &StatusStrip::refreshClockPanels);
    m_clock.start();
}

QString StatusStrip::panelText(int index) const
{
    const QLabel* label = panel(index);
    return label ? label->text() : QString();
}

void StatusStrip::setPanelText(int index, const QString& text)
{
    if (QLabel* label = panel(index))
        label->setText(text);
}

int StatusStrip::panelWidthTwips(int index)
{
    return index >= 1 && index <= int(std::size(kPanels)) ? kPanels[index - 1].widthTwips : 0;
}

void StatusStrip::refreshClockPanels()
{
    const QDateTime now = QDateTime::currentDateTime();
    setPanelText(DatePanel, rt::ShortDateText(rt::Today()));
    setPanelText(TimePanel, now.time().toString(QStringLiteral("HH:mm:ss")));
}

void StatusStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPanels();
}

// Fixed widths from the left, as designed; what is left on a wide screen stays empty.
void StatusStrip::layoutPanels()
{
    const double tpp = ui::TwipsPerPixel(this);
    int x = 0;
    for (int i = 0; i < m_panels.size(); ++i) {
        const int w = ui::TwipsToPixels(kPanels[i].widthTwips, tpp);
        m_panels[i]->setGeometry(x, 0, w, height());
        x += w;
    }
}

} // namespace qz::shell
