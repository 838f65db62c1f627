// `fRptKuCun` "库存报表": the batch stock of one store room or all of them, received in a time
// range, as a batch list in the list viewer (库存明细), a printed stock table (库存报表) or the
// stock value by drug class (分类统计). Esc runs the class summary, Enter the stock table.
#pragma once

#include "reports/stockreport.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QPushButton;

namespace qz::reports {

class fRptKuCun : public QWidget
{
    Q_OBJECT

public:
    explicit fRptKuCun(QWidget* owner = nullptr);

    // The menu's window: one, modeless, over owner; shown and focused.
    static fRptKuCun* showWindow(QWidget* owner);
    static fRptKuCun* loaded();

    // Appends one cell of the stock table to CellValues (see StockCellText).
    void AddText(const QVariant& sField, int iXiaoShu);
    void KuCunTongJi();
    void cmdKCClick();
    void cmdRptKuCunClick();

    StockFilter filter() const;

    // What AddText collected. The printed stock table does not go through it: its preview
    // reads the cells of the pages it shows (StockTableRows).
    QStringList CellValues;

    // --- Controls ---
    QGroupBox* Frame1;
    QLabel* Label1;
    QComboBox* cbo;
    QGroupBox* Frame2;
    QLabel* Label3;
    QDateTimeEdit* dtpTimeStart;
    QLabel* Label4;
    QDateTimeEdit* dtpEnd;
    QCheckBox* cek0;
    QPushButton* cmdFenLei;
    QPushButton* cmdKC;
    QPushButton* cmdRptKuCun;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void splitRoom();
    static QPointer<fRptKuCun> s_window;
};

} // namespace qz::reports
