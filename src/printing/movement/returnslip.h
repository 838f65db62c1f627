// The return slip (mode 140) of the stock-return window: the returned lines as negative figures
// with their catalogue and batch details, a return-reason prompt under every line and the
// acceptance band of the return check. Its frame is its own (no page counter, split value
// cells). RegisterReturnSlip() hooks it into the print job.
#pragma once

#include <QString>

namespace qz::printing {

class TblPrint;
struct PrintState;
class SlipPage;

// What the return type changes on the slip: "入库退货" goes back to a supplier and is priced at
// cost, any other type comes back from a customer and is priced at sale price.
struct ReturnVariant {
    const char* type;          // cboLeiXing text that selects the row; nullptr: any other text
    const char* partnerLabel;
    bool supplier;             // partner code from the suppliers (else the customers)
    int priceColumn;           // grid column of 单价
    int amountColumn;          // grid column of 金 额 and of the page sum
    const char* totalControl;  // the window's caption that holds the document total
};
const ReturnVariant& ReturnVariantOf(const QString& type);

// One page (state.CurrentPage) of the return slip. A catalogue or stock look-up the database
// refuses ends the job (the print job shows the error); a miss only changes the row.
void PrintReturnSlip(const TblPrint& job, const PrintState& state, SlipPage& page);

// Registers mode 140 with the print job and its form paper (240 × 140 mm) with the mode table.
void RegisterReturnSlip();

} // namespace qz::printing
