// The movement slips: transfer (mode 30), purchase plan (100), requisition (110), loss (120) and
// stock-taking (130). They share one ruled 8 mm frame (title, header band, line table, page-sum
// line, document total, notes, signature, page counter); what sets a slip apart (its labels,
// rules, headings, cells, page sums and total) is a row of the table in movementslips.cpp, and
// PrintMovementSlip draws any of them from its row.
#pragma once

namespace qz::printing {

class TblPrint;
struct PrintState;
class SlipPage;

// Draws page state.CurrentPage of the movement slip of mode. The header values come from
// job.header by control name (cboKF, cboMuBiao, dtpDate, txtDanHao, lblMoney); each in the
// header band is set in the room up to the next label (SlipPage::textInBand). The drug
// catalogue and the batch stock are looked up per line; a look-up the database refuses, and a
// page sum beyond the money range, are thrown to the job, which ends with its alert: a slip
// that printed as if complete would be wrong. A mode without a row draws nothing.
void PrintMovementSlip(int mode, const TblPrint& job, const PrintState& state, SlipPage& page);

// Whether mode is one of the movement slips.
bool IsMovementSlipMode(int mode);

// Registers the five layouts with the print job and their 240 × 140 mm paper with the mode
// table (called once at start-up; calling it again changes nothing).
void RegisterMovementSlips();

} // namespace qz::printing
