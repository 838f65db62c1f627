// The shared item picker `fAddToGrd`: the picker of every document window without one of its
// own (purchase plan, requisition, loss, transfer, return). It serves whichever window is
// shell::ActiveDocumentForm() and takes its mode from that window's caption: "采购计划" plan
// (no stock, no batch), "库存退货" return (every batch), any other stock-out (stock checks,
// batches with stock only); opened by the drug search, it is itself the active document and
// only shows drugs and stock. Stock-out and return picks choose their batch in fAddToGrdSel.
#pragma once

#include "documents/itempicker.h"

namespace qz::documents {

class fAddToGrd : public ItemPicker {
    Q_OBJECT

public:
    // The loaded picker, made on first use (owned by the main window), or none.
    static fAddToGrd* instance(bool create = true);
    // Shows the picker for the active document window: modeless (owner the main window) or
    // modal (owner the active window). An open picker is only brought forward.
    static fAddToGrd* Open(bool modal);
    // Hides a loaded picker (a document saved or cancelled); its state stays.
    static void HideIfLoaded();

    explicit fAddToGrd(QWidget* owner = nullptr);

    bool FindYp(const QString& sField, const QString& sFind) override;
    void ClearTag() override;

    // The store room whose stock shows and whose batches are offered.
    QString sKF;
    bool bChoosingBatch = false;

    // The mode as the active window's caption gives it now.
    PickerMode mode() const;

    // The active document window; null in the drug search and once it is gone.
    shell::DocumentWindow* servedDocument() const override;

protected:
    QString room() const override { return sKF; }
    // No stock filter for a purchase plan.
    std::optional<QString> zeroStockRoom() override;
    void typingMissed() override;
    void enterWalk() override;
    // The room followed from the window; a plan has no zero-stock filter to offer.
    void activated() override;
    void roomShown() override { formStock(); }
    // Up and Down in the search box lead into the list without moving in it.
    bool boxKey(QWidget* box, QKeyEvent* event) override;
    bool windowKey(QWidget* focus, QKeyEvent* event) override;

private:
    void unitChanged() override;
    void formStock();
    // The batch step: true when the walk goes on in this Enter.
    bool batchStep();
    void writeLine();
};

// Opens the shared picker for the line check of a document without lines (kinds 0 and 10).
void OpenSharedPickerForLineCheck();

} // namespace qz::documents
