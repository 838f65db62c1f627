// `fCHyprk`, the stock-in window ("药品入库"): receives drugs into a store room. The shared
// document window does browsing, entering, storing, voiding, listing and printing; this class
// adds the stock-in header (room, supplier, sign-off boxes), the stock-in grid and line fill,
// the price coefficient (价格) and the supplier search.
#pragma once

#include "documents/documentwindowbase.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace qz::documents {

class fCHyprk : public OneOfItsKind<fCHyprk> {
    Q_OBJECT

public:
    explicit fCHyprk(dao::Database& db, QWidget* parent = nullptr);

    // Grid columns.
    enum Col {
        ColNo = 0, ColCode = 1, ColName = 2, ColSpec = 3, ColOrigin = 4, ColUnit = 5, ColQty = 6, ColCost = 7,
        ColAmount = 8, ColSale = 9, ColSale2 = 10, ColRetail = 11, ColBatch = 12, ColExpiry = 13, ColApproval = 14,
        ColMaker = 15, ColForm = 16, ColPacking = 17, ColCount = 18
    };

    // --- controls ---
    QComboBox* cboGHS() const { return m_cboGHS; }
    QPushButton* cmdJiaGe() const { return m_cmdJiaGe; }
    QLineEdit* txtCaiGouYuan() const { return signOffBox(2); }

    // 价格: scales every purchase (Yes) or sale (No) price by a coefficient asked for.
    void OnJiaGe();
    // "..": suppliers whose name contains the typed text, chosen in the pick list.
    void OnFindKeHu();

    // The header boxes and grid columns with the stored columns they hold.
    static DocumentFields Fields();

protected:
    void OpenPicker(CellEditor from, bool modal) override;
    void HidePicker() override;

private:
    QComboBox* m_cboGHS = nullptr;
    QPushButton* m_cmdJiaGe = nullptr;
};

} // namespace qz::documents
