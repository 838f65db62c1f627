#include "masterdata/fZLKeHu.h"

#include "data/mainframe.h"

namespace qz::masterdata {

namespace {

QPointer<fZLKeHu>& theWindow()
{
    static QPointer<fZLKeHu> window;
    return window;
}

} // namespace

fZLKeHu::fZLKeHu(QWidget* owner)
    : PartnerWindow(CustomerKind(), owner)
{
}

fZLKeHu* fZLKeHu::instance()
{
    return SingleWindow(theWindow(), data::fMain());
}

bool fZLKeHu::exists()
{
    return !theWindow().isNull();
}

void fZLKeHu::ShowFromMenu()
{
    ShowAndFocus(instance());
}

} // namespace qz::masterdata
