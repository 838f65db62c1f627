// `fCHSalePX`, the sales window ("药品销售"): sells drugs batch by batch from one store room to a
// customer, wholesale or at the till (`Cek` "零售方式"). The shared document window does
// browsing, entering, storing, voiding, listing and printing; this class adds the sales header
// (room, customer, sign-off boxes), the sales grid with its hidden cost grid `mfg2` (row for row
// with `mfG`: the batch's cost price, the line cost and the margin), the batch look-up, the
// amounts and the below-cost refusal.
#pragma once

#include "documents/documentwindowbase.h"

#include <QByteArray>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qz::documents {

class fCHSalePX : public OneOfItsKind<fCHSalePX> {
    Q_OBJECT

public:
    explicit fCHSalePX(dao::Database& db, QWidget* parent = nullptr);
    ~fCHSalePX() override;

    // 药品批销 / 药品零售: the one window, hidden, switched to the mode, shown and brought forward.
    static void ShowFromMenu(bool retail);

    enum Col {
        ColNo = 0, ColCode = 1, ColName = 2, ColSpec = 3, ColOrigin = 4, ColUnit = 5, ColQty = 6, ColPrice = 7,
        ColAmount = 8, ColBatch = 9, ColExpiry = 10, ColApproval = 11, ColRetail = 12, ColMaker = 13, ColForm = 14,
        ColPacking = 15, ColCount = 16
    };
    // Columns of the cost grid.
    enum CostCol { CostNo = 0, CostCode = 1, CostPrice = 2, CostTotal = 3, CostMargin = 4, CostCols = 5 };

    // --- the contract ---
    // The batch look-up of the current row (the arguments are not used: the row's code and batch
    // cells and the room decide). A row with a code but no batch yet is kept (true) so that
    // leaving the code cell never wipes a code typed before its batch.
    bool FindYaoPingZiLiao(const QString& sField = QString(), const QString& sTxt = QString()) override;
    ui::FlexGrid* mfg2() override { return m_mfg2; }
    void DoClear() override;
    void SetFistColNum() override;
    bool CeckMoney() override;

    // The batch look-up as such: true when the batch was found and the line filled.
    bool LookUpBatch();
    // Amounts of every line, the cost grid and the three totals.
    void CalcMoney();

    // --- controls ---
    QComboBox* cboKeHu() const { return m_cboKeHu; }
    QCheckBox* Cek() const { return m_cek; }
    QLineEdit* txtQingLingRen() const { return signOffBox(2); }
    QLineEdit* txtJiaoLai() const { return m_txtJiaoLai; }
    QLineEdit* txtZhaoShu() const { return m_txtZhaoShu; }
    QLabel* lblRMB() const { return m_lblRMB; }
    QLabel* lblTip() const { return m_lblTip; }

    // Wholesale (false) or retail (true): shows or hides the till row.
    void SetRetail(bool retail);
    // "..": customers whose name contains the typed text, chosen in the pick list.
    void OnFindKeHu();

    // The header boxes and grid columns with the stored columns they hold.
    static DocumentFields Fields();

    // The customer display: a message is its selector (ESC "s2" total, "s3" tendered, "s4"
    // change) and the number text the display shows after ESC "QA"; a null number sends the
    // selector alone (F5: STX "M" opens the display's drawer). Unset (no device): nothing is
    // sent and nothing is reported, as the till works without a display. A sink that cannot
    // reach the device throws; only F5 reports that.
    using DisplaySink = std::function<void(const QByteArray& selector, const QString& number)>;
    static DisplaySink& CustomerDisplay();
    // 交来 changed: 找赎 = tendered − total in currency, black above 0, else red; the tendered
    // message goes to the display.
    void OnJiaoLaiChanged();

    // The below-cost alert of row r at the typed price.
    static QString BelowCostText(int row, double price);

    // The drawer of the receipt printer: these bytes go raw to the program's printer. The hook
    // answers the text of a failure ("打印机无效") or an empty text when the bytes went out;
    // unset (no spooler wired) the printer counts as unusable.
    static const QByteArray& CashDrawerBytes();
    using CashDrawer = std::function<QString(const QByteArray& bytes)>;
    static CashDrawer& CashDrawerHook();
    // The tax-invoice helper the grid menu opens (税票辅助打印); unset: the item does nothing.
    static std::function<void(fCHSalePX&)>& TaxInvoiceHook();
    // 格式: the options window on its wholesale-slip page, modal over owner.
    static std::function<void(QWidget* owner)>& FormatSettingsHook();

    // The retail keys: F4 the printer's drawer, F5 the display's drawer. True when handled.
    bool HandleTillKey(int key);
    // True when leaving the sales mode is refused: the operator's password was asked and the
    // answer was empty or cancelled (a wrong one asks again).
    bool AskExitPassword();

    static constexpr int RetailSlipMode = 20;
    // What a GeShi gives in a mode: the grid list (0), a wholesale slip 10–15, the retail slip
    // 20 for any non-zero format, or mode 0 (no layout) for an unknown wholesale format.
    static PrintRoute SalePrintRoute(const QString& geShi, bool retail);

    // One step of the Enter walk on the current row: true when its 名称 is empty (the confirm
    // may go on); else to the quantity when it reads 0, or to the next row's name (a row is
    // added on the last), and false.
    bool CheckKey();

    // The button column's commands (the buttons call them; tests may too).
    void OnConfirmNew();
    void OnConfirmEdit();
    void OnPrintSale(bool preview);
    void OnListSale();
    void OnDetailSale();
    void OnGeShi();
    void OnJiaGe();
    void OnDataOut();
    bool PrintShui() override;
    void ShowGridMenu(const QPoint& at) override;

    QPushButton* cmdGeShi() const { return m_cmdGeShi; }
    QPushButton* cmdJiaGe() const { return m_cmdJiaGe; }
    QPushButton* cmdData() const { return m_cmdData; }

protected:
    void AddOwnLineValues(int row, data::DocumentLine& line) const override;
    void ShowOwn(const data::Document& doc) override;
    void ClearOwn() override;
    LineGridLayout GridSpec() const override;
    bool CheckRoomAndPartner() override;
    void OpenPicker(CellEditor from, bool modal) override;
    void HidePicker() override;
    void ShowLineStock(int row) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class StockHandOver;
    void syncCostRows();
    bool belowCostRefused();
    bool retailConfirmStep();
    void addButtons();

    ui::FlexGrid* m_mfg2 = nullptr;
    QComboBox* m_cboKeHu = nullptr;
    QCheckBox* m_cek = nullptr;
    QLineEdit* m_txtJiaoLai = nullptr;
    QLineEdit* m_txtZhaoShu = nullptr;
    QLabel* m_lblRMB = nullptr;
    QLabel* m_lblTip = nullptr;
    QPushButton* m_cmdGeShi = nullptr;
    QPushButton* m_cmdJiaGe = nullptr;
    QPushButton* m_cmdData = nullptr;
    QList<QWidget*> m_till;
    bool m_saved = false;          // a document was stored during the current press
    bool m_codeKeyRelease = false; // the grid's fill comes from a key released in the code editor
    std::unique_ptr<StockHandOver> m_handOver;
};

} // namespace qz::documents
