// `fCHkcpd`, the stock-taking window ("库存盘点"): a count of one store room. Each line names one
// batch with its book quantity before the count and the counted quantity; the store sets each
// batch to the counted quantity (and re-reads the before-count itself). The shared document
// window does browsing, entering, storing, voiding, listing and printing; this class adds the
// header, the counting grid, the before-count proposed from the line's own batch, and the
// refusal of two lines naming one batch.
#pragma once

#include "documents/documentwindowbase.h"

class QLineEdit;

namespace qz::documents {

class fCHkcpd : public OneOfItsKind<fCHkcpd> {
    Q_OBJECT

public:
    explicit fCHkcpd(dao::Database& db, QWidget* parent = nullptr);

    enum Col {
        ColNo = 0, ColCode = 1, ColName = 2, ColSpec = 3, ColUnit = 4, ColBefore = 5, ColAfter = 6, ColDiff = 7,
        ColCost = 8, ColDiffAmount = 9, ColBatch = 10, ColCount = 11
    };

    // The shared look-up, then the before-count of the line's batch and the difference.
    bool FindYaoPingZiLiao(const QString& sField, const QString& sTxt) override;
    bool CeckMoney() override;

    QLineEdit* txtQingLingRen() const { return signOffBox(2); }

    // The book quantity of the row's batch (room, code, batch, cost price) in the row's unit;
    // none while the batch is not known or not in the room.
    std::optional<double> BatchBookQty(int row) const;
    // The same for a batch named by code, batch number and purchase price, in unit (the drug's
    // whole unit divides by its pack ratio); the picker proposes it once a batch is chosen.
    // key: the batch row the line names, when it names one.
    std::optional<double> BookQtyOfBatch(const QString& code, const QString& batch, double cost, const QString& unit,
                                         const QString& key = QString()) const;
    // Writes the batch's book quantity as the row's before-count (the count follows when it
    // was empty or still the old proposal), then the difference columns and the totals.
    void ProposeBeforeCount(int row);

    // The header boxes and grid columns with the stored columns they hold.
    static DocumentFields Fields();

protected:
    void ShowOwn(const data::Document& doc) override;
    LineGridLayout GridSpec() const override;
    bool CheckRoomAndPartner() override;
    void OpenPicker(CellEditor from, bool modal) override;
    void HidePicker() override;

private:
    void cellEntered();
    // The key of the batch row line `row` counts: the row it names, else the row of its cost
    // (the one the save would build when there is none). Database errors are thrown.
    QString CountedRow(int row);

    int m_lastRow = 1;
    int m_lastCol = 1;
};

} // namespace qz::documents
