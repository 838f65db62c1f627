// `fCHkctz`, the return window ("库存退货"): goods sent back to a supplier (入库退货) or taken back
// from a customer (销售退货). The shared document window does browsing, entering, storing,
// voiding, listing and printing; the store posts each line in the direction of the stored
// return type. This class adds the return header (room, type, partner kept by name, sign-off
// boxes), the return grid and its line fill, and the partner search.
#pragma once

#include "documents/documentwindowbase.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace qz::documents {

class fCHkctz : public OneOfItsKind<fCHkctz> {
    Q_OBJECT

public:
    explicit fCHkctz(dao::Database& db, QWidget* parent = nullptr);

    enum Col {
        ColNo = 0, ColCode = 1, ColName = 2, ColSpec = 3, ColUnit = 4, ColQty = 5, ColCost = 6, ColSale = 7,
        ColCostAmount = 8, ColSaleAmount = 9, ColMargin = 10, ColBatch = 11, ColCount = 12
    };

    QComboBox* cboGYS() override { return m_cboGYS; }
    QComboBox* cboLeiXing() override { return m_cboLeiXing; }

    QLabel* lblGYS() const { return m_lblGYS; }
    QLineEdit* txtQingLingRen() const { return signOffBox(2); }

    // "..": suppliers or customers (by the type) whose name holds the typed text literally.
    void OnFindKeHu();

    // The header boxes and grid columns with the stored columns they hold.
    static DocumentFields Fields();

protected:
    void ShowOwn(const data::Document& doc) override;
    void OpenPicker(CellEditor from, bool modal) override;
    void HidePicker() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void typeChanged();

    QComboBox* m_cboLeiXing = nullptr;
    QComboBox* m_cboGYS = nullptr;
    QLabel* m_lblGYS = nullptr;
};

} // namespace qz::documents
