/*
 * Writes option values by walking one fixed key list, and turns stored check-box text back into a
 * state. SaveOptions asks the caller for each key's value and hands it to the caller's saver or to
 * SaveSetting; CheckBoxState works alone on text already read.
 */
#include "shell/core/optionswriter.h"

#include "platform/runtime/readtext.h"

namespace qz::shell {

const QList<SettingKey>& OptionsSaveOrder()
{
    using namespace keys;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. SaveOptions writes only keys listed here.
    static const QList<SettingKey> order = {
        AutoPrintSave, cekExitSaleMode, cekStatus, cekHeJia, AutoBackUp, BackUpPath, cekNoEditYF, txtYF,
        GridRows, Rows, PrintSetup, cekPrintXiaoQi,

        Title,

        PrintRuKuDan::Title, PrintRuKuDan::ShuoMing, PrintRuKuDan::ShuoMing2, PrintRuKuDan::GeShi,
        PrintSaleDan::Title, PrintSaleDan::Title2, PrintSaleDan::ShuoMing, PrintSaleDan::ShuoMing2,
        PrintSaleDan::ShuoMing3, PrintSaleDan::ShuoMing4, PrintSaleDan::GeShi,
        PrintLinShu::Title, PrintLinShu::ShuoMing, PrintLinShu::ShuoMing2, PrintLinShu::GeShi,
        PrintDiaoBo::Title, PrintDiaoBo::ShuoMing, PrintDiaoBo::ShuoMing2, PrintDiaoBo::GeShi,
        PrintQingLing::Title, PrintQingLing::ShuoMing, PrintQingLing::ShuoMing2, PrintQingLing::GeShi,
        PrintSunHao::Title, PrintSunHao::ShuoMing, PrintSunHao::ShuoMing2, PrintSunHao::GeShi,
        PrintPanDian::Title, PrintPanDian::ShuoMing, PrintPanDian::ShuoMing2, PrintPanDian::GeShi,
        PrintCaiGou::Title, PrintCaiGou::ShuoMing, PrintCaiGou::ShuoMing2, PrintCaiGou::GeShi,
        PrintTuiHuo::Title, PrintTuiHuo::ShuoMing, PrintTuiHuo::ShuoMing2, PrintTuiHuo::ShuoMing3,
        PrintTuiHuo::GeShi,

        DefaulShuJia, DefaulShuJia2, DefaulLingShuJia, AllowSplashJia, cekKeHuInfo, cekZheKou,
        cekShuJiaAsShujia2, cekDiYuJinJia,
    };
    return order;
}

int SaveOptions(const OptionValue& valueOf, const OptionSaver& save)
{
    int failed = 0;
    for (const SettingKey& key : OptionsSaveOrder()) {
        // An empty valueOf would throw here. A missing value is not counted as a failure, while an
        // empty string is still stored.
        const std::optional<QString> value = valueOf(key);
        if (!value)
            continue;
        // An empty save tests false, which selects SaveSetting.
        const bool stored = save ? save(key, *value) : SaveSetting(key, *value);
        if (!stored)
            ++failed;
    }
    return failed;
}

bool CheckBoxState(const QString& stored, const SettingKey& key)
{
    const std::optional<double> n = rt::ReadAsExactNumber(stored);
    if (n && (*n == 0 || *n == 1))
        return *n == 1;
    // A stored "2" lands here too: with default "1" the box is checked, and a default that is no
    // number leaves it unchecked.
    return rt::ReadAsExactNumber(key.defaultValue()).value_or(0) == 1;
}

} // namespace qz::shell
