// The slips of the stock-in and sales windows in formats 1 to 4 and the stock-in acceptance
// record. Formats 1, 3 and 4 are one ruled 8 mm routine over a column table per format and
// document kind; format 2 is one compact 5 mm routine over a row per kind.
// RegisterSlipLayouts() hooks them into the print job.
#pragma once

#include "data/lineroles.h"
#include "platform/runtime/currency.h"

#include <QString>
#include <QVariant>

namespace qz::printing {

class TblPrint;
struct PrintState;
class SlipPage;
struct BandRoom;

// The text stored under key of the slip section, or the slip's own default while the key was
// never saved.
QString SlipText(const char* section, const char* key, const QString& slipDefault);

// " <编号>" of the partner the supplier (or customer) table holds by that name; empty when it
// holds none, or when the look-up fails.
QString PartnerCode(const QString& name, bool supplier);
// The partner's name followed by its PartnerCode.
QString PartnerText(const QString& name, bool supplier);
// The partner of a slip's header band, name and code, in its room at the page's size: a long
// name takes a smaller size or a second line rather than run into the next caption
// (SlipPage::textInBand); the code is never cut.
void PrintPartner(SlipPage& page, const BandRoom& room, const QString& name, bool supplier);
// The catalogue's 商品名 of a drug code; blank when the code is unknown or the name is Null.
QString TradeName(const QString& code);
// The expiry pattern of the options ("yyyy-MM-dd" or "yyyy-MM").
QString SlipExpiryFormat();
// A document date as "yyyy年MM月dd日"; a value that is no date prints as it is.
QString SlipDateText(const QVariant& value);
// The text of the cell of role in a grid row of the job; empty when the grid has no such column.
QString LineCell(const TblPrint& job, int row, data::LineRole role);
// Val(quantity) × Val(price) rounded once to the cent: what a line adds to a page sum.
rt::Currency SlipLineAmount(const QString& qty, const QString& price);

// Formats 1, 3 and 4: modes 1, 3, 4 (stock-in) and 10, 12, 13 (sales), one page.
void PrintRuledSlip(int mode, const TblPrint& job, const PrintState& state, SlipPage& page);
// Format 2 (modes 2, 11) on one page.
void PrintSlip2(int mode, const TblPrint& job, const PrintState& state, SlipPage& page);
// The stock-in acceptance record (mode 5): no prices, no sums, the day of printing as arrival.
void PrintAcceptanceRecord(const TblPrint& job, const PrintState& state, SlipPage& page);

// Registers every slip layout of this file with the print job (called once at start-up).
void RegisterSlipLayouts();

} // namespace qz::printing
