// `fCHKc`, the stock window ("药品库存(各库房中的实际库存药品信息)"): the batch rows of FCKC of
// every store room, one at a time, to browse, filter, locate, list, print and correct by hand;
// deletes single rows and zero-stock rows, lists expired batches and a batch's receipts or
// sales. Opened from the menu (all rows), from a document line (LoadData on its drug) and from
// the list viewer (FindBanHao). Opened from the sales window during entry, closing it hands the
// batch to the sales line. The rules it runs are in stockrules.h.
#pragma once

#include "lists/recordwindow.h"

#include <QDate>
#include <QHash>
#include <QPointer>

#include <functional>

class QDateEdit;
class QLabel;
class QLineEdit;

namespace qz::ui { class FlexGrid; }

namespace qz::lists {

// What the stock window needs of the sales window `fCHSalePX` to hand it a batch: its line
// grid (the current row; cells 1 code, 2 name, 3 规格, 9 batch), its name box, the
// completion of the line from the batch stock, and whether a document is being entered.
class SalesLineTarget {
public:
    virtual ~SalesLineTarget() = default;
    virtual QWidget* window() = 0;
    virtual bool bEdit() const = 0;
    virtual ui::FlexGrid* mfG() = 0;
    virtual QLineEdit* txtMingCheng() = 0;
    virtual bool FindYaoPingZiLiao() = 0;
};

class fCHKc : public RecordWindow {
    Q_OBJECT

public:
    explicit fCHKc(QWidget* owner = nullptr);
    ~fCHKc() override;

    // The one stock window: made (owned by the main window, gone when closed) on first use.
    static fCHKc* instance();
    static bool exists();
    // The menu's 库存药品资料: the window shown modeless and focused.
    static void ShowFromMenu();

    // --- Public operations ---
    // Replaces the rows by the batches that match; asks about zero stock when bLoadAll. The
    // engine's refusal is thrown to the caller.
    void LoadData(bool bLoadAll, const QString& sSelYP, const QString& sKF, QString& sBy);
    using RecordWindow::FindBanHao;
    void DoCancelUpdate() override;
    using RecordWindow::SetDtaCaption;
    void ControlsEnabled(bool bEnabled) override;

    // The document windows' double-click on a line with this drug code: loads its batches
    // (every room), sets the hint and bReturnKc, shows the window. A sales window passes
    // itself so that closing hands it the batch.
    void OpenForDocumentLine(const QString& drugCode, const QString& room, const QString& tip,
                             SalesLineTarget* sales = nullptr);

    bool bReturnKc = false;
    // Whom closing hands the batch to (the sales window); it must outlive nothing: a window
    // gone meanwhile is simply not handed anything.
    void setSalesWindow(SalesLineTarget* sales);

    BoundQuery StockListSource;
    QString BatchAtEdit;
    // The price boxes as editing began: a price the user left alone is not written back.
    QHash<const QLineEdit*, QString> PricesAtEdit;

    // The day 0库存 and 过期 count from; today unless a test sets its own clock.
    void setToday(const QDate& day) { m_today = day; }
    QDate today() const;

    // --- Controls ---
    QLabel* lblTip;
    QLineEdit* txtBanHao;
    QLineEdit* txtMingCheng;
    QLabel* lblKF;
    QLineEdit* txtGuiGe;
    QLabel* lblDanWei;
    QLineEdit* txtChanDi;
    QLineEdit* txtShuLiang;
    QLineEdit* txtPiHao;
    QDateEdit* dtpXiaoQi;
    QLineEdit* txtPiZhunWenHao;
    QLineEdit* txtRuKuJia;
    QLineEdit* txtChuKuJia;
    QLineEdit* txtChuKuJia2;
    QLineEdit* txtLingShu;
    QDateEdit* dtpJingHuRiQi;
    QLineEdit* txtShenChanQiYe;
    QLineEdit* txtBaoZhuang;
    QLineEdit* txtJiXing;
    QLineEdit* txtBeiZhu;
    QPushButton* cmd0;
    QPushButton* cmdGeQi;
    QPushButton* cmdJiLu;

    static const QString DefaultTip;

protected:
    void loadRows() override;
    void allRows() override;
    void listRows() override;
    void SetEditMode(Mode mode) override;
    void beginEdit() override;
    bool saveRecord(Mode mode) override;
    void saveFailed(Mode mode) override;
    bool locateRow(dao::Recordset& rs, const QString& sFind) override;
    // Without a selection (one drug's batches, a filter, or zero stock hidden) the stock window
    // holds every batch row, zero stock included, as loading shows them.
    std::optional<BoundQuery> widerRows() const override;
    bool mayHold(const BoundQuery& rows, const QString& sFind) override;
    void rowsWidened(const BoundQuery& rows) override;
    QString deleteQuestion() const override;
    void rowShown() override;
    void filterRan(const BoundQuery& statement, bool rows) override;
    void closing() override;

private:
    void fillPrices();
    void cmd0Click();
    void cmdGeQiClick();
    void cmdJiLuClick();
    void handOver();

    // What the file answered the last 定位 over the rows read by a statement: asked once.
    struct FileAnswer {
        BoundQuery rows;
        QString sFind;
        QString index;
    };
    std::optional<FileAnswer> m_fileAnswer;
    SalesLineTarget* m_sales = nullptr;
    QPointer<QWidget> m_salesWindow;
    QDate m_today;
};

// Registers the stock window's menu command ("mnuCHkc_Click", after the menu's right check)
// through registerCommand, and its list route ("FCKC" rows lead to FindBanHao).
void RegisterStockWindow(const std::function<void(const QString& command, std::function<void()> run)>& registerCommand);

} // namespace qz::lists
