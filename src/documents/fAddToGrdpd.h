// The stock-taking picker `fAddToGrdpd`: the item picker of the stock-taking window fCHkcpd.
// The clerk finds a drug (look-up while typing, the search cascade on Enter), reads its details
// and its total stock in the window's room, chooses the counted batch in the batch chooser
// (typing the counted quantity there), confirms the before-count and the prices, and the picker
// writes one line into the first free row of the window's grid. It serves that window alone and
// reaches it by its own type, not through the active document.
//
// The before-count it proposes is the chosen batch's own book quantity in the line's unit, as
// the window computes it (fCHkcpd::BookQtyOfBatch), and it follows a unit change; the drug's
// total over all its batches only shows in the stock text.
//
// The Enter walk (NextStockTakingStop): unit once for a drug with two units, the batch chooser,
// the before-count box once, the count box once, the purchase price and the sale price while 0,
// then the line. The picker keeps its own copy of the shown drug's catalogue row.
#pragma once

#include "documents/fCHkcpd.h"
#include "documents/itempicker.h"

namespace qz::documents {

class fCHkcpd;

// Where one Enter of the stock-taking picker stops, once a drug is shown and the search done.
struct StockTakingWalk : UnitWalk {
    bool batchDone = false;     // a batch was chosen with a non-zero count
    bool visitedBefore = false; // the before-count box was given the focus once
    bool visitedCount = false;
    double cost = 0, sale = 0;
};

enum class StockTakingStop {
    Unit,        // the unit combo
    Batch,       // run the batch chooser, then walk on in the same Enter
    BeforeCount, // first visit of the before-count box
    Count,       // first visit of the count box
    CostZero,    // a purchase price of 0 keeps the focus
    SaleZero,
    WriteLine,
};

StockTakingStop NextStockTakingStop(StockTakingWalk& walk);

class fAddToGrdpd : public ItemPicker {
    Q_OBJECT

public:
    // The loaded picker, made on first use, or none.
    static fAddToGrdpd* instance(bool create = true);
    // Shows the picker for the window: modeless (owner the main window) or modal (owner the
    // window). An open picker is only brought forward.
    static fAddToGrdpd* ShowFor(fCHkcpd& window, bool modal);
    // Hides a loaded picker; it keeps its search, candidates and shown drug.
    static void HideIfLoaded();
    // Closes a loaded picker.
    static void Unload() { closeLoaded<fAddToGrdpd>(); }

    explicit fAddToGrdpd(QWidget* owner = nullptr);
    ~fAddToGrdpd() override;

    // The stock-taking window served; null once it is gone.
    fCHkcpd* stockTaking() const { return static_cast<fCHkcpd*>(servedDocument()); }
    void setStockTaking(fCHkcpd* window) { serve(window); }

    bool FindYp(const QString& sField, const QString& sFind) override;
    void ClearTag() override;

    QLineEdit* txtNum1 = nullptr; // before-count (txtValue: the count)

    // The batch chooser is open for the picker (or has just returned to it).
    bool bChooserOpen = false;

protected:
    void typingMissed() override;
    void enterWalk() override;
    // The return from the batch chooser: the walk goes on where Enter left it; later
    // activations are ordinary ones again.
    void activated() override;
    bool windowKey(QWidget* focus, QKeyEvent* event) override;

private:
    void unitChanged() override;
    void refreshStock(bool colour);
    // Runs the chooser; true when a batch was chosen with a non-zero count.
    bool chooseBatch();
    void proposeBeforeCount();
    // A count in the whole unit of a drug whose pack ratio nobody set has no before-count (its
    // batches hold loose units): refused in the words the save refuses it in, with no
    // before-count shown and the unit box keeping the keyboard; false then.
    bool unitCountable();
    void writeLine();

    // The chosen batch (number and purchase price as the chooser listed it), for the
    // before-count after a unit change.
    QString m_batch;
    QString m_batchKey; // the key of the batch row chosen
    double m_batchCost = 0;
};

// Makes the picker the line check's opener for stock-taking grids (kind 1).
void RegisterStockTakingPicker();
// Closes a loaded picker (the shutdown).
void UnloadStockTakingPicker();

} // namespace qz::documents
