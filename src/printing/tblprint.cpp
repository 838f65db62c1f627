#include "printing/tblprint.h"

#include "data/errorreport.h"
#include "platform/print/printjob.h"
#include "platform/ui/flexgrid.h"

#include <QMap>

namespace qz::printing {

namespace {

QMap<int, SlipLayout>& layouts()
{
    static QMap<int, SlipLayout> map;
    return map;
}

SlipPreview& preview()
{
    static SlipPreview p;
    return p;
}

} // namespace

QList<TblPrint::Run>& TblPrint::Runs()
{
    static QList<Run> runs;
    return runs;
}

void TblPrint::RegisterLayout(int mode, SlipLayout layout)
{
    if (layout)
        layouts().insert(mode, std::move(layout));
    else
        layouts().remove(mode);
}

void TblPrint::RegisterPreview(SlipPreview p)
{
    preview() = std::move(p);
}

bool TblPrint::hasLayout() const
{
    return layouts().contains(iPrintMode);
}

QList<int> TblPrint::usedRows() const
{
    QList<int> rows;
    if (!oGrd)
        return rows;
    for (int r = 1; r < oGrd->rows(); ++r)
        if (!oGrd->textMatrix(r, 1).isEmpty())
            rows << r;
    return rows;
}

bool TblPrint::doPrint()
{
    if (!hasLayout()) {
        m_last = Result::NoLayout;
    } else {
        try {
            auto job = print::PrintJob::begin(QStringLiteral("单据打印"));
            layouts().value(iPrintMode)(*this, *job);
            job->end();
            m_last = Result::Printed;
        } catch (const std::exception&) {
            data::ShowError(0);
            m_last = Result::Failed;
        }
    }
    Runs().append({iPrintMode, false, m_last});
    return m_last == Result::Printed;
}

bool TblPrint::doSetup()
{
    if (!hasLayout()) {
        m_last = Result::NoLayout;
    } else if (preview()) {
        m_last = preview()(*this) ? Result::Previewed : Result::Failed;
    } else {
        m_last = Result::NoLayout; // no preview window yet: nothing is drawn on screen
    }
    Runs().append({iPrintMode, true, m_last});
    return m_last == Result::Previewed;
}

} // namespace qz::printing
