// The stock-in picker `fAddToGrdrk`: the item picker of the stock-in window, with the batch,
// expiry, packing and dosage-form boxes and the default-price rule of unpriced drugs.
#pragma once

#include "documents/itempicker.h"

class QDateEdit;

namespace qz::shell { class DocumentWindow; }

namespace qz::documents {

// The stock-in picker: serves the one stock-in window it is opened for.
class fAddToGrdrk : public ItemPicker {
    Q_OBJECT

public:
    // The loaded picker, made on first use (owned by the main window), or none.
    static fAddToGrdrk* instance(bool create = true);
    // Shows the picker for the stock-in window: modeless (owner the main window) or modal
    // (owner the stock-in window). An open picker is only brought forward: a modeless one
    // cannot turn modal, and a "+" in the name editor must not stack a second picker.
    static fAddToGrdrk* ShowFor(shell::DocumentWindow& window, bool modal);

    explicit fAddToGrdrk(QWidget* owner = nullptr);
    ~fAddToGrdrk() override;

    // The stock-in window served; null once it is gone.
    shell::DocumentWindow* document() const { return servedDocument(); }
    void setDocument(shell::DocumentWindow* window) { serve(window); }

    bool FindYp(const QString& sField, const QString& sFind) override;
    void ClearTag() override;

    QLineEdit* txtChuKuJia2 = nullptr;
    QLineEdit* txtLingShu = nullptr;
    QLineEdit* txtNum = nullptr;
    QLineEdit* txtPiHao = nullptr;
    QDateEdit* dtpXiaoQi = nullptr;
    QLineEdit* txtBaoZhang = nullptr;
    QLineEdit* txtJiXing = nullptr;
    QLabel* lblQiYe = nullptr;

protected:
    void typingMissed() override;
    void enterWalk() override;
    // The room may have changed meanwhile: prices and stock are read again.
    void roomShown() override { lookUpWhileTyping(); }
    // Enter in the expiry box leads on to the packing.
    bool boxKey(QWidget* box, QKeyEvent* event) override;

private:
    void unitChanged() override;
    void refreshStock(bool colour);
    void defaultPrices(QWidget* box);
    void writeLine();
    // Puts a date the program chose into the expiry box; anything else that changes the box
    // afterwards is the clerk's typing.
    void placeExpiry(const QDate& date);

    bool m_placingExpiry = false;
    bool m_expiryTyped = false;
};

} // namespace qz::documents
