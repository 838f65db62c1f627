#include "masterdata/masterdatamenu.h"

#include "lists/listrouting.h"
#include "masterdata/fZLDanWei.h"
#include "masterdata/fZLGHS.h"
#include "masterdata/fZLKeHu.h"
#include "masterdata/fZLcangKu.h"
#include "masterdata/fZLrenShi.h"

namespace qz::masterdata {

namespace {

// The menu command that shows window W, and the route that locates a listed row in it (a
// window adding or editing a row keeps it: FindBanHao refuses to move it).
template <class W>
void registerWindow(const RegisterCommand& registerCommand, const char* command, const QString& table)
{
    if (registerCommand)
        registerCommand(QString::fromLatin1(command), [] { W::ShowFromMenu(); });
    lists::RegisterFindBanHaoRoute(
        table, [](const QString& key) { return W::instance()->FindBanHao(key); }, [] { W::ShowFromMenu(); });
}

} // namespace

void RegisterStoreRoomWindows(const RegisterCommand& registerCommand)
{
    registerWindow<fZLcangKu>(registerCommand, "mnuZLcangKu_Click", QStringLiteral("库房资料"));
}

void RegisterPartnerWindows(const RegisterCommand& registerCommand)
{
    registerWindow<fZLKeHu>(registerCommand, "mnuKeHu_Click", QStringLiteral("分销客户"));
    registerWindow<fZLGHS>(registerCommand, "mnuZLdanwei_Click", QStringLiteral("供货单位"));
}

void RegisterUnitWindows(const RegisterCommand& registerCommand)
{
    registerWindow<fZLDanWei>(registerCommand, "mnuZLjiliangdanwei_Click", QStringLiteral("计量单位"));
}

void RegisterPersonnelWindows(const RegisterCommand& registerCommand)
{
    registerWindow<fZLrenShi>(registerCommand, "mnuZLRenShu_Click", QStringLiteral("Users"));
}

void RegisterMasterDataRecordWindows(const RegisterCommand& registerCommand)
{
    RegisterStoreRoomWindows(registerCommand);
    RegisterPartnerWindows(registerCommand);
    RegisterUnitWindows(registerCommand);
    RegisterPersonnelWindows(registerCommand);
}

} // namespace qz::masterdata
