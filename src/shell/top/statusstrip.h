// The main window's status bar `StatusBAR`: seven sunken panels of fixed widths (given in
// twips). Panel 1 is the shared `StatusPanel`, panel 3 the operator; panels 4 to 7 keep
// themselves current (date, time and the two key-state labels) from a one-second timer.
#pragma once

#include <QLabel>
#include <QList>
#include <QTimer>
#include <QWidget>

namespace qz::shell {

class StatusStrip : public QWidget {
    Q_OBJECT
public:
    enum Panel { Status = 1, OperatorLabel, OperatorName, DatePanel, TimePanel, CapsPanel, NumPanel };

    explicit StatusStrip(QWidget* parent = nullptr);

    int panelCount() const { return int(m_panels.size()); }
    // Panels are numbered from 1, as the system numbers them.
    QLabel* panel(int index) const { return m_panels.value(index - 1); }
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);
    // Width of a panel in twips, as designed.
    static int panelWidthTwips(int index);

    // Brings the date and time panels up to the clock; the timer calls it every second.
    void refreshClockPanels();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutPanels();

    QList<QLabel*> m_panels;
    QTimer m_clock;
};

} // namespace qz::shell
