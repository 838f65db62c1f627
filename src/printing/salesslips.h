// The sales window's slips of their own design: sales format 5 (mode 14, eight lines a page),
// the sales record (mode 15, one drug a page, the day of printing as invoice date) and the
// retail receipt (mode 20, five lines a page). RegisterSalesSlipLayouts() hooks them into the
// print job.
#pragma once

namespace qz::printing {

class TblPrint;
struct PrintState;
class SlipPage;

void PrintSalesSlip5(const TblPrint& job, const PrintState& state, SlipPage& page);
void PrintSalesRecord(const TblPrint& job, const PrintState& state, SlipPage& page);
void PrintRetailSlip(const TblPrint& job, const PrintState& state, SlipPage& page);

// Registers modes 14, 15 and 20 with the print job (called once at start-up).
void RegisterSalesSlipLayouts();

} // namespace qz::printing
