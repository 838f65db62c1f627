/*
 * Gives a record window its shadowed title, its boxes and the guided walk that a new record must
 * pass before it is saved. A derived constructor adds its boxes and buttons first and calls
 * finishWindow last, since that call can reach overrides that use those controls. While adding,
 * saveRecord asks CheckEnabled, which follows the derived window's walkSteps and stops at the
 * first box that takes the focus. Marks on the boxes carry the walk's progress from one press to
 * the next, until SetEditMode empties them in browse mode.
 */
#include "masterdata/masterwindow.h"

#include "data/errorreport.h"
#include "widgets/gridhelpers.h"
#include "platform/dao/recordset.h"
#include "platform/ui/twips.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz::masterdata {

namespace {

// The shadowed title: the same caption three times, black one pixel low, blue and green one
// and two pixels to the right, the green one on top; centred across the window.
class ShadowTitle : public QWidget {
public:
    // The labels go into the window's own array and into m_labels, which resizeEvent uses. Later
    // children lie above earlier ones, so the creation order decides which colour is on top.
    ShadowTitle(const QString& text, QLabel* (&labels)[3], QWidget* parent)
        : QWidget(parent)
    {
        QFont font(QStringLiteral("黑体"));
        font.setPointSizeF(15.75);
        font.setBold(true);
        font.setUnderline(true);
        const char* colours[3] = {"black", "blue", "green"};
        for (int i = 0; i < 3; ++i) {
            labels[i] = m_labels[i] = new QLabel(text, this);
            m_labels[i]->setObjectName(QStringLiteral("lblTitle%1").arg(i));
            m_labels[i]->setFont(font);
            m_labels[i]->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QLatin1String(colours[i])));
            m_labels[i]->adjustSize();
        }
        setMinimumHeight(m_labels[0]->sizeHint().height() + 4);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // Offsets in twips from the design: black (0, 15), blue (30, 0), green (45, 0).
        const double tpp = ui::TwipsPerPixel(this);
        // Relies on the width adjustSize gave the first label. At 15 twips a pixel, a 200 pixel
        // title in a 400 pixel width gives left 100: black at (100, 2), blue at (102, 1), green at
        // (103, 1).
        const int left = (width() - m_labels[0]->width()) / 2;
        const int offsets[3][2] = {{0, 15}, {30, 0}, {45, 0}};
        for (int i = 0; i < 3; ++i)
            m_labels[i]->move(left + ui::TwipsToPixels(offsets[i][0], tpp), 1 + ui::TwipsToPixels(offsets[i][1], tpp));
    }

private:
    QLabel* m_labels[3];
};

} // namespace

MasterWindow::MasterWindow(const QString& table, const QString& title, QWidget* owner)
    : RecordWindow(table, true, owner)
{
    topArea()->addWidget(new ShadowTitle(title, lblTitle, this));
}

QLineEdit* MasterWindow::addBox(const char* name, const QString& label, const QString& field)
{
    auto* box = new QLineEdit;
    box->setObjectName(QString::fromLatin1(name));
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(9.75);
    box->setFont(font);
    addField(label, box, field);
    return box;
}

QLabel* MasterWindow::addHint(const char* name, const QString& text)
{
    auto* hint = new QLabel(text);
    hint->setObjectName(QString::fromLatin1(name));
    hint->setWordWrap(true);
    addField(QString(), hint, QString());
    return hint;
}

void MasterWindow::finishWindow(int widthTwips, int heightTwips)
{
    // Grid rows count from 0, so rowCount() names the empty row just past the last one.
    if (auto* form = qobject_cast<QGridLayout*>(lblBack->layout()))
        form->setRowStretch(form->rowCount(), 1);
    resize(ui::TwipsSize(widthTwips, heightTwips, ui::TwipsPerPixel(this)).expandedTo(minimumSizeHint()));
    // An exception leaving here would abort the derived constructor, and SingleWindow would get no
    // window at all.
    try {
        load();
    } catch (...) {
        // The window opens without rows; 全部 tries again.
        data::ShowError(0);
        SetEditMode(Browse);
    }
}

void MasterWindow::clearTags()
{
    for (QWidget* box : taggedBoxes())
        widgets::SetControlTag(box, QString());
}

bool MasterWindow::CheckEnabled()
{
    try {
        // Each press starts again from the first step and passes the boxes already filled or
        // marked. A new customer with code and name typed and nothing visited stops at five
        // optional boxes, so the sixth press saves.
        for (const WalkStep& step : walkSteps()) {
            const QString proposed = step.proposal ? step.proposal() : QString();
            if (step.required ? widgets::FocusIfEmpty(step.box, proposed) : widgets::FocusIfNoTag(step.box, proposed))
                return false;
        }
        return true;
    } catch (...) {
        // A proposal that throws counts as a step not passed, so nothing is saved.
        data::ShowError(0);
        return false;
    }
}

bool MasterWindow::saveRecord(Mode mode)
{
    if (mode == Adding && !CheckEnabled())
        return false;
    return RecordWindow::saveRecord(mode);
}

void MasterWindow::SetEditMode(Mode mode)
{
    RecordWindow::SetEditMode(mode);
    // Marks left from one record would let the next walk skip its optional boxes.
    if (mode == Browse)
        clearTags();
}

void MasterWindow::keyPressEvent(QKeyEvent* event)
{
    // A window of its own has no dialog to press its default and cancel buttons: Enter presses
    // the focused button, else 新增 (while it is enabled); Esc presses 取消 while it is enabled.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // With the focus in a text box this is null, so Enter falls through to 新增 and repeated
        // presses move the walk on.
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        if (focused && focused->isEnabled()) {
            focused->click();
        } else if (cmdNew && cmdNew->isEnabled()) {
            cmdNew->click();
        }
        event->accept();
        return;
    }
    case Qt::Key_Escape:
        if (cmdCancel->isEnabled())
            cmdCancel->click();
        event->accept();
        return;
    default:
        RecordWindow::keyPressEvent(event);
    }
}

QString MasterWindow::storedText(const QString& field) const
{
    dao::Recordset* rs = recordset();
    // A field is read only when a row is current; an empty recordset gives the empty text.
    if (!rs || rs->bof() || rs->eof())
        return {};
    return rs->field(field).value().toString();
}

void ShowAndFocus(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

void SetButtonTips(lists::RecordWindow& window, const QString& noun, const QString& findTip)
{
    if (window.cmdNew)
        window.cmdNew->setToolTip(QStringLiteral("新增") + noun + QStringLiteral("记录，点击‘新增’，录入资料后，再点‘确定’。"));
    window.cmdCancel->setToolTip(QStringLiteral("取消新增") + noun + QStringLiteral("的操作。"));
    window.cmdEdit->setToolTip(QStringLiteral("修改当前") + noun + QStringLiteral("的操作,修改完后点‘确定’。"));
    window.cmdDelete->setToolTip(QStringLiteral("删除当前显示的") + noun + QStringLiteral("资料"));
    window.cmdFind->setToolTip(findTip);
    window.cmdFindBanHao->setToolTip(QStringLiteral("按编号或名称查找定位记录"));
}

} // namespace qz::masterdata
