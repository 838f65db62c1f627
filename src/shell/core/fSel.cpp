#include "shell/core/fSel.h"

#include "data/mainframe.h"
#include "platform/ui/twips.h"

#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>

namespace qz::shell {

fSel::fSel(QWidget* owner)
    : QDialog(owner ? owner : data::fMain(),
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("fSel"));
    setWindowTitle(QStringLiteral("请双击项目选择或回车确定"));
    setModal(true);
    setFixedSize(ui::TwipsSize(7320, 3615, ui::TwipsPerPixel(this)));

    Lvw = new QTreeWidget(this);
    Lvw->setObjectName(QStringLiteral("Lvw"));
    Lvw->setGeometry(ui::TwipsRect(this, 60, 0, 7215, 2955));
    Lvw->setRootIsDecorated(false);
    Lvw->setUniformRowHeights(true);
    Lvw->setSelectionBehavior(QAbstractItemView::SelectRows);
    Lvw->setSelectionMode(QAbstractItemView::SingleSelection);
    Lvw->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Lvw->setAllColumnsShowFocus(true);

    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(ui::TwipsRect(this, 2460, 3120, 975, 375));
    cmdOK->setDefault(true);

    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(ui::TwipsRect(this, 3900, 3120, 975, 375));
    cmdCancel->setAutoDefault(false);

    // A row reached by the keys counts like a clicked one, so Enter chooses what is highlighted.
    connect(Lvw, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            sReture = item->text(0);
    });
    connect(Lvw, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (item)
            sReture = item->text(0);
    });
    // A double-click anywhere on the list chooses, on a row or below the last one alike.
    Lvw->viewport()->installEventFilter(this);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool fSel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Lvw->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The press before it has already made the row under the pointer the chosen one.
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void fSel::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each showing starts from the first row. Done on showing, not on every activation, so
    // that coming back from another application keeps the row the operator picked.
    if (!event->spontaneous()) {
        Lvw->setColumnWidth(0, ui::TwipsToPixels(this, 2700));
        if (QTreeWidgetItem* first = Lvw->topLevelItem(0)) {
            Lvw->setCurrentItem(first);
            sReture = first->text(0);
        }
        Lvw->setFocus();
    }
}

} // namespace qz::shell
