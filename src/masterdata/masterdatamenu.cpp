#include "masterdata/masterdatamenu.h"

#include "alerts/cMsg.h"
#include "lists/listrouting.h"
#include "masterdata/fZLDanWei.h"
#include "masterdata/fZLGHS.h"
#include "masterdata/fZLKeHu.h"
#include "masterdata/fZLcangKu.h"
#include "masterdata/fZLrenShi.h"

namespace qz::masterdata {

namespace {

const QString LeaveText =
    QStringLiteral("在增加或修改数据时,必须确定此操作再执行其它操作或退出!您可以按下‘取消’或‘确定’按扭。");

// The menu command that shows window W, and the route that locates a listed row in it. While
// the window adds or edits a row, moving it would show another row over what is being typed
// (and save that row's values as the new one): the window is shown with the row it holds and
// the alert that asks to finish first.
template <class W>
void registerWindow(const RegisterCommand& registerCommand, const char* command, const QString& table)
{
    if (registerCommand)
        registerCommand(QString::fromLatin1(command), [] { W::ShowFromMenu(); });
    lists::RegisterFindBanHaoRoute(
        table,
        [](const QString& key) {
            W* w = W::instance();
            if (w->mode() != lists::RecordWindow::Browse) {
                alerts::DisplayAlert(w, LeaveText, 3000, alerts::AlertSoundWarning);
                return true;
            }
            return w->FindBanHao(key);
        },
        [] { W::ShowFromMenu(); });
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
