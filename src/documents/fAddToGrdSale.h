// The sales item picker `fAddToGrdSale`: the ItemPicker that works beside the sales window. It
// finds a drug, shows its stock in the sale's store room and its preset prices, and walks the
// Enter key through unit, batch (the chooser's sale branch), quantity, price and the customer's
// discount factor to the below-cost check; the last Enter writes one line into the sales grid
// and its cost grid. After a line it may offer to keep a changed price as the drug's preset
// price and a changed factor as the customer's.
//
// One picker at a time (the chooser writes into its boxes); the sales window opens it with
// ShowFor and unloads it with Unload when a document is saved, edited or cancelled. While it is
// the active window the sales window's bEdit is held false (except while the chooser is open).
#pragma once

#include "documents/itempicker.h"

#include <array>

class QPushButton;

namespace qz::documents {

class fCHSalePX;

class fAddToGrdSale : public ItemPicker {
    Q_OBJECT

public:
    // The loaded picker, made on first use (owned by the main window), or none.
    static fAddToGrdSale* instance(bool create = true);
    // Shows the picker for the sales window: modeless with the main window as owner, or modal
    // over the sales window. An open picker is only brought forward.
    static void ShowFor(fCHSalePX& w, bool modal);
    // Closes a loaded picker: its settings are stored and the sales window gets bEdit back.
    static void Unload();

    explicit fAddToGrdSale(QWidget* owner = nullptr);
    ~fAddToGrdSale() override;

    fCHSalePX* sales() const;
    void setSales(fCHSalePX* w);

    bool FindYp(const QString& sField, const QString& sFind) override;
    void ClearTag() override;
    // The double-click of the factor box (and the walk after a written line).
    void AskUpdateCustomerDiscount();

    // The store room whose stock shows and whose batches the chooser offers.
    QString sKF;

    QLabel* lblzhekou = nullptr;
    QLineEdit* txtZheKou = nullptr;
    QLabel* lblZheKouTip = nullptr;
    QLabel* lblShiJia = nullptr;
    QLabel* lblHuiYuanTip = nullptr;
    QLabel* lblHuiYuanTip2 = nullptr;
    QGroupBox* fraJiaGe = nullptr;
    std::array<QPushButton*, 6> cmdJia{};
    QLineEdit* txtJia2 = nullptr;
    QLineEdit* txtJia3 = nullptr;
    QLineEdit* txtJia4 = nullptr;

    // State the tests read.
    bool drugShown() const { return bDrugShown; }
    bool unitDone() const { return bUnitDone; }
    bool inBatchChooser() const { return bInBatchChooser; }
    bool outsideInputs() const { return bOutsideInputs; }
    float discount() const { return sngZheKou; }

    // A click of price button i.
    void PriceButtonClicked(int i);

protected:
    void buildExtras() override;
    QString room() const override { return sKF; }
    void beforeFill() override;
    void typingMissed() override;
    void typingDone() override;
    void enterWalk() override;
    // The room followed from the sales window, and the customer's factor and information.
    void activated() override;
    // The price-list percentages are kept too.
    void unloading() override;
    // Keys and focus moves of their own: bOutsideInputs, not bSpaceBack.
    bool boxKey(QWidget* box, QKeyEvent* event) override;
    bool windowKey(QWidget* focus, QKeyEvent* event) override;
    void focusChanged(QWidget* box, bool gained) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void unitChanged() override;
    void netPrice();
    void recomputeMarkup(int i);
    // The batch step: true when the walk goes on in this Enter.
    bool batchStep();
    bool belowCostPasses();
    void writeLine();
    void AskUpdateSalePrice();
    // The sales window's customer row: 折扣系数, 电话, 联系人, 地址, 备注; empty when not found.
    QVariantList customerRow();

    bool bDrugShown = false;
    bool bOutsideInputs = false;
    bool bUnitDone = false;
    bool bInBatchChooser = false;
    bool bShuJiaAsShuJia2 = false;
    float sngZheKou = 0;
    bool m_customerLines = false;
};

} // namespace qz::documents
