// The slips of the stock-in and sales windows in formats 1 and 2 (one ruled routine per format
// over a table row per kind) and the stock-in acceptance record. RegisterSlipLayouts() hooks
// them into the print job.
#pragma once

#include <QString>

namespace qz::printing {

class TblPrint;
struct PrintState;
class SlipPage;

// The text stored under key of the slip section, or the slip's own default while the key was
// never saved.
QString SlipText(const char* section, const char* key, const QString& slipDefault);

// Format 1 (modes 1 stock-in, 10 sales) and format 2 (modes 2, 11) on one page.
void PrintSlip1(int mode, const TblPrint& job, const PrintState& state, SlipPage& page);
void PrintSlip2(int mode, const TblPrint& job, const PrintState& state, SlipPage& page);
// The stock-in acceptance record (mode 5): no prices, no sums, the day of printing as arrival.
void PrintAcceptanceRecord(const TblPrint& job, const PrintState& state, SlipPage& page);

// Registers every slip layout of this file with the print job (called once at start-up).
void RegisterSlipLayouts();

} // namespace qz::printing
