// The batch chooser `fAddToGrdSel`: a modal dialog in which the user picks one stock batch of a
// drug in a store room and types the quantity to take. The first confirm after choosing a row
// only arms the quantity box, the second writes the quantity, batch number and prices into the
// calling picker's boxes and closes. Stock-takings and returns (iOpration 8) refuse a batch the
// grid already holds; other kinds ask when the quantity exceeds what is left of the batch after
// the grid's lines of it, both sides in loose units. For a return it tells whether and when the
// partner bought (or supplied) the batch. It writes nothing to the data file.
//
// Calling order: fill Lvw (FillListView over BatchQuery), set the members and lblDanWei, call
// doWidth, exec(). Afterwards the caller reads its own boxes: txtCtl empty means cancelled.
// The key of the row chosen is handed back beside the batch number, as the property
// BatchKeyProperty of txtCtl (BatchKeyOf reads it): the line is to post to that very row.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QSet>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qz::dao { class Database; }
namespace qz::ui { class FlexGrid; }

namespace qz::documents {

class fAddToGrdSel : public QDialog {
    Q_OBJECT

public:
    static QString ChooserCaption();
    static constexpr const char* BatchKeyProperty = "BatchKey";
    // The key of the batch row the chooser last handed to this box; empty when none.
    static QString BatchKeyOf(const QWidget* txtCtl);

    explicit fAddToGrdSel(QWidget* owner = nullptr);
    ~fAddToGrdSel() override;

    // The caller's boxes and grid.
    QPointer<QLineEdit> txtCtl;
    QPointer<ui::FlexGrid> mfG;
    QPointer<QLineEdit> txtJingJia;
    QPointer<QLineEdit> txtShuJia;
    // Sales only: the unit-ratio label (包装规格 as its Tag, 剂型 as its tool tip), the price
    // buttons 4 and 5 (售价2, 零售价) and the window's 零售方式 box.
    QPointer<QLabel> lblZhengSanBi;
    QPointer<QAbstractButton> cmdJia4;
    QPointer<QAbstractButton> cmdJia5;
    QPointer<QCheckBox> retailMode;
    qint16 iPiHaoIndex = 11;
    qint16 iValueIndex = 5;
    qint16 iOpration = 0;
    // A line of mfG that names no row (one of a document stored before lines kept it) takes the
    // row of its cost in room sKF, as the save's check finds it: its unit stands in column
    // iUnitIndex (-1: the column before the quantity), its cost per that unit in column
    // iCostIndex of costGrid (none: mfG), which keeps row for row with mfG. Without a cost
    // column such a line takes no row here.
    QString sKF;
    qint16 iUnitIndex = -1;
    qint16 iCostIndex = -1;
    QPointer<ui::FlexGrid> costGrid;

    // The data file it reads: its picker's (ItemPicker::database()).
    dao::Database& database() const;
    // The quantity already in mfG of the batch row chosen (not of every row of its batch
    // number), in loose units; 0 on any failure.
    double CheckSameValue();
    // Rows of one batch number whose 进价 shows alike (0.513333333333333 and 0.51333333 both
    // show 0.51333333) show it with as many more decimals as tell them apart. Called once the
    // list is filled.
    void ShowPricesApart();
    // Restores the batch list's column widths: the clerk's as stored, or the design's grown by
    // the ratio the chooser's font grew by; then every column that tells batches apart (code,
    // quantity, batch number, dates, prices) grows to hold its heading and its widest text, as
    // a chosen row draws it, unless the clerk set its width.
    void doWidth();

    QTreeWidget* Lvw = nullptr;
    QLineEdit* txtKC = nullptr;
    QLabel* lblDanWei = nullptr;
    QLabel* lblTip = nullptr;
    QLabel* lbltuihuoTip = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

    // The confirm and cancel of the buttons (Enter and Esc press them).
    void confirm();
    void cancel();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void activated();
    // The key of the row line r of mfG takes, or an empty text when none is known.
    QString lineRowKey(int r, const QString& code, const QString& batch);
    void rowChosen(QTreeWidgetItem* item);
    void ShowReturnHint();
    QTreeWidgetItem* selected() const;
    QString sub(int column) const;
    int shownColumns() const;
    void storeSettings();
    void fitColumns();

    QTreeWidgetItem* m_highlighted = nullptr;
    bool m_stored = false;
    float m_fontRatio = 1; // what ScaleFormControls grew the fonts by
    QSet<int> m_byHand;    // the list's columns whose width the clerk set
    bool m_settingWidths = false;
};

} // namespace qz::documents
