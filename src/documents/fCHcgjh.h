// `fCHcgjh`, the purchase-plan window ("采购计划"): writes, browses, edits, deletes, lists and
// prints purchase plans. A plan names no store room and no supplier and posts no stock; the
// shared document window does the life cycle, this class adds the plan's sign-off boxes, its
// grid and key walk, its line fill and display, and the room question before the shared picker.
#pragma once

#include "documents/documentwindowbase.h"

class QLineEdit;

namespace qz::documents {

class fCHcgjh : public OneOfItsKind<fCHcgjh> {
    Q_OBJECT

public:
    explicit fCHcgjh(dao::Database& db, QWidget* parent = nullptr);
    ~fCHcgjh() override;

    // Grid columns.
    enum Col {
        ColNo = 0, ColCode = 1, ColName = 2, ColSpec = 3, ColUnit = 4, ColQty = 5, ColCost = 6, ColSale = 7,
        ColCostSum = 8, ColSaleSum = 9, ColMargin = 10, ColCount = 11
    };

    // The prompt of the room question asked before the picker opens from the code cell.
    static QString RoomQuestion();

    // --- controls ---
    QLineEdit* txtCaiGouYuan() const { return signOffBox(2); }

    // The header boxes and grid columns with the stored columns they hold.
    static DocumentFields Fields();

    // Reads "cekStatus" of "Options" from the settings store (default 1), as the plan window
    // does at each opening rather than keeping the value read at login.
    static bool ReadShowStatus();

protected:
    void ShowOwn(const data::Document& doc) override;
    void OpenPicker(CellEditor from, bool modal) override;
    void HidePicker() override;

private:
    void applyShowStatus(bool show);
};

} // namespace qz::documents
