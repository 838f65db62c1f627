// The statistics sheets (modes 200 sales, 300 stock-in, 400 transfer): one line per document of
// the selection a statistics window handed to its print job, a fixed number of lines a page, page
// sums in capitals and figures and the selection's total on every page. One frame routine draws
// all three from a table row per sheet. RegisterStatisticsSheets() hooks them into the print job.
#pragma once

#include "platform/runtime/currency.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace qz::printing {

class TblPrint;
class SlipPage;
struct PrintState;

// The selection a job prints, as its window handed it over (header keys "StatisticsColumns",
// "StatisticsRecordset", "StatisticsTotal"). Records are read by index, never through a shared
// cursor, so a page draws exactly its own records whatever another window queried since.
struct StatisticsSelection {
    QStringList columns;
    QVariantList records; // each a QVariantList in the order of columns
    rt::Currency total;

    static StatisticsSelection FromJob(const TblPrint& job);
    qsizetype count() const { return records.size(); }
    // The record's value of a column; Null when the column or the record is not there.
    QVariant value(qsizetype record, const QString& column) const;
};

// Lines a sheet page: `GeShi` of PrintSaleTongJi, whatever sheet prints, rounded as a 16-bit
// count (halves to even); 0, negative or no number gives 1; beyond 32767 raises OverflowError.
int StatisticsPageRows();

// The pages of a job's selection (a 32-bit count: selections beyond 32767 documents print).
int StatisticsPageCount(const TblPrint& job);

// Draws page state.CurrentPage of the sheet of the job's mode (nothing for another mode); the
// counter reads state.PageCount.
void PrintStatisticsPage(const TblPrint& job, const PrintState& state, SlipPage& page);

// Registers modes 200, 300 and 400 with the print job's page loop (paper, preview and the
// one-job-a-page rule are the loop's).
void RegisterStatisticsSheets();

} // namespace qz::printing
