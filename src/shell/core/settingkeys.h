// The keys of the sections `Options` and `System` and of the slip sections, each with the one
// default the program acts on when nothing is stored: the readers use it and the options window
// shows it, so what the window shows on an empty store is what the program does.
// Read with ReadSetting(key); write with SaveSetting(key, value) (both under SettingsAppName).
#pragma once

#include <QString>

namespace qz::shell {

// The product title: the program's default caption and the first part of SettingsAppName.
QString ProductTitle();

// The settings application name of a program installed in programFolder: the product title
// immediately followed by the folder path, so every installation folder keeps its own settings.
QString MakeSettingsAppName(const QString& programFolder);

struct SettingKey {
    const char* section;
    const char* key;
    const char* readerDefault; // UTF-8; the one default of the key, for readers and the options window

    QString sectionName() const { return QString::fromLatin1(section); }
    QString keyName() const { return QString::fromLatin1(key); }
    QString defaultValue() const { return QString::fromUtf8(readerDefault); }
};

// Whether two entries name the same stored value.
bool SameKey(const SettingKey& a, const SettingKey& b);

namespace keys {
// Options
// Missing means a backup at exit (asked first), so a new installation never goes without one;
// the options window shows its box checked accordingly.
inline constexpr SettingKey AutoBackUp{"Options", "AutoBackUp", "1"};
inline constexpr SettingKey BackUpPath{"Options", "BackUpPath", ""};
// Missing means allowed, and the options window shows its box checked accordingly: a box shown
// clear would take the right away at the first OK of a window nobody changed.
inline constexpr SettingKey PrintSetup{"Options", "PrintSetup", "1"};
inline constexpr SettingKey AutoPrintSave{"Options", "AutoPrintSave", "1"};
inline constexpr SettingKey cekPrintXiaoQi{"Options", "cekPrintXiaoQi", "1"};
inline constexpr SettingKey cekHeJia{"Options", "cekHeJia", "0"};
inline constexpr SettingKey cekNoEditYF{"Options", "cekNoEditYF", "0"};
inline constexpr SettingKey txtYF{"Options", "txtYF", ""};
inline constexpr SettingKey GridRows{"Options", "GridRows", "11"};
inline constexpr SettingKey Rows{"Options", "Rows", "10"};
inline constexpr SettingKey cekStatus{"Options", "cekStatus", "1"};
inline constexpr SettingKey cekExitSaleMode{"Options", "cekExitSaleMode", "1"};
inline constexpr SettingKey Repair{"Options", "Repair", "1"};
// System
// The program's title: the main window's caption. Missing is the product title; the login
// window tells a missing or empty title apart by reading it with an empty default itself.
inline constexpr SettingKey Title{"System", "Title", "瑞远医药进销存及GSP达标软件"};
// Markups: the window shows the text, the readers take its leading number (0).
inline constexpr SettingKey DefaulShuJia{"System", "DefaulShuJia", "0.00"};
inline constexpr SettingKey DefaulShuJia2{"System", "DefaulShuJia2", "0.00"};
inline constexpr SettingKey DefaulLingShuJia{"System", "DefaulLingShuJia", "0.00"};
inline constexpr SettingKey cekDiYuJinJia{"System", "cekDiYuJinJia", "1"};
// The sales picker's own switches.
inline constexpr SettingKey AllowSplashJia{"System", "AllowSplashJia", "1"};
inline constexpr SettingKey cekKeHuInfo{"System", "cekKeHuInfo", "0"};
inline constexpr SettingKey cekZheKou{"System", "cekZheKou", "0"};
inline constexpr SettingKey cekShuJiaAsShujia2{"System", "cekShuJiaAsShujia2", "1"};

// The slip sections: title line, note lines and the print format `GeShi` of each document
// kind. A format is read by its leading number; the default reads as 1, the standard slip.
namespace texts {
inline constexpr char SlipFormat[] = "1-标准(24cm*14cm)";
inline constexpr char StockInSignature[] = "验收结论：以上药品质量均为合格，准予进仓。           验收人：       仓管员： ";
inline constexpr char CountSignature[] = "此处为单据说明2。           盘点人：       仓管员： ";
inline constexpr char SampleAddress[] = "公司地址：XX省XX市XX路XX号  电话：(0XXX)XXXXXXXX  手机：13XXXXXXXXX";
} // namespace texts

namespace PrintRuKuDan {
inline constexpr SettingKey Title{"PrintRuKuDan", "Title", "XX医药公司药品验收进仓单(此标题可在选项设置)"};
inline constexpr SettingKey ShuoMing{"PrintRuKuDan", "ShuoMing",
                                     "单据说明：（白色：存根联，红色：财务联，绿色：仓库联，蓝色：购销组）"};
inline constexpr SettingKey ShuoMing2{"PrintRuKuDan", "ShuoMing2", texts::StockInSignature};
inline constexpr SettingKey GeShi{"PrintRuKuDan", "GeShi", texts::SlipFormat};
} // namespace PrintRuKuDan

namespace PrintSaleDan {
inline constexpr SettingKey Title{"PrintSaleDan", "Title", "XX医药有限公司药品销售单(此标题可在选项设置)"};
inline constexpr SettingKey Title2{"PrintSaleDan", "Title2", "(只作发票附件)  注：本单未加销货单位章无效"};
inline constexpr SettingKey ShuoMing{
    "PrintSaleDan", "ShuoMing",
    "单据说明：（白色：存根联，红色：客户联，黄色：财务联，绿色：仓库联，蓝色：随货同行联）"};
inline constexpr SettingKey ShuoMing2{"PrintSaleDan", "ShuoMing2", "发货人：       出库复核：      签收人："};
inline constexpr SettingKey ShuoMing3{"PrintSaleDan", "ShuoMing3", texts::SampleAddress};
inline constexpr SettingKey ShuoMing4{"PrintSaleDan", "ShuoMing4", "以上药品质量均合格,非质量问题退货不超10天"};
inline constexpr SettingKey GeShi{"PrintSaleDan", "GeShi", texts::SlipFormat};
} // namespace PrintSaleDan

namespace PrintLinShu {
inline constexpr SettingKey Title{"PrintLinShu", "Title", "药品零售单(此标题可在选项设置)"};
inline constexpr SettingKey ShuoMing{"PrintLinShu", "ShuoMing", "票款及货额当面点清，出门概不退换"};
inline constexpr SettingKey ShuoMing2{"PrintLinShu", "ShuoMing2",
                                      "XX大药房  地址：XX市XX路XX号  电话：XXXXXXXX  谢谢惠顾！"};
inline constexpr SettingKey GeShi{"PrintLinShu", "GeShi", texts::SlipFormat};
} // namespace PrintLinShu

namespace PrintDiaoBo {
inline constexpr SettingKey Title{"PrintDiaoBo", "Title", "XX医药公司药品调拔单(此标题可在选项设置)"};
inline constexpr SettingKey ShuoMing{"PrintDiaoBo", "ShuoMing",
                                     "单据说明：（白色：存根联，红色：财务联，绿色：接收仓库，蓝色：随货同行联）"};
inline constexpr SettingKey ShuoMing2{"PrintDiaoBo", "ShuoMing2", texts::StockInSignature};
inline constexpr SettingKey GeShi{"PrintDiaoBo", "GeShi", texts::SlipFormat};
} // namespace PrintDiaoBo

namespace PrintQingLing {
inline constexpr SettingKey Title{"PrintQingLing", "Title", "XX医药公司药品请领单(此标题可在选项设置)"};
inline constexpr SettingKey ShuoMing{"PrintQingLing", "ShuoMing", "此处为单据说明1。"};
inline constexpr SettingKey ShuoMing2{"PrintQingLing", "ShuoMing2", "此处为单据说明2。    仓管员： "};
inline constexpr SettingKey GeShi{"PrintQingLing", "GeShi", texts::SlipFormat};
} // namespace PrintQingLing

namespace PrintSunHao {
inline constexpr SettingKey Title{"PrintSunHao", "Title", "XX医药公司药品损耗单(此标题可在选项设置)"};
inline constexpr SettingKey ShuoMing{"PrintSunHao", "ShuoMing", "此处为单据说明1。"};
inline constexpr SettingKey ShuoMing2{"PrintSunHao", "ShuoMing2", "此处为单据说明2。      仓管员： "};
inline constexpr SettingKey GeShi{"PrintSunHao", "GeShi", texts::SlipFormat};
} // namespace PrintSunHao

namespace PrintPanDian {
inline constexpr SettingKey Title{"PrintPanDian", "Title", "XX医药公司药品盘点单(此标题可在选项设置)"};
inline constexpr SettingKey ShuoMing{"PrintPanDian", "ShuoMing", "此处为单据说明1："};
inline constexpr SettingKey ShuoMing2{"PrintPanDian", "ShuoMing2", texts::CountSignature};
inline constexpr SettingKey GeShi{"PrintPanDian", "GeShi", texts::SlipFormat};
} // namespace PrintPanDian

namespace PrintCaiGou {
inline constexpr SettingKey Title{"PrintCaiGou", "Title", "XX医药公司药品采购单(此标题可在选项设置)"};
inline constexpr SettingKey ShuoMing{"PrintCaiGou", "ShuoMing", "此处为单据说明1："};
inline constexpr SettingKey ShuoMing2{"PrintCaiGou", "ShuoMing2", texts::CountSignature};
inline constexpr SettingKey GeShi{"PrintCaiGou", "GeShi", texts::SlipFormat};
} // namespace PrintCaiGou

namespace PrintTuiHuo {
inline constexpr SettingKey Title{"PrintTuiHuo", "Title", "XX医药有限公司药品退货单(此标题可在选项设置)"};
inline constexpr SettingKey ShuoMing{
    "PrintTuiHuo", "ShuoMing",
    "说明：质量状况含外观性状、包装、标签及标识,符合规定填‘合格’（可在选项中设置）"};
inline constexpr SettingKey ShuoMing2{"PrintTuiHuo", "ShuoMing2", "验收员：          审核：      保管员：     财务："};
inline constexpr SettingKey ShuoMing3{"PrintTuiHuo", "ShuoMing3", texts::SampleAddress};
inline constexpr SettingKey GeShi{"PrintTuiHuo", "GeShi", texts::SlipFormat};
} // namespace PrintTuiHuo

// The statistics sheets: one section per sheet kind with the same five keys and defaults, as the
// settings window shows them and the sheets read them. Rows per page of every sheet come from
// PrintSaleTongJi.GeShi.
struct StatisticsSheetKeys {
    SettingKey GeShi, Title, Title2, ShuoMing2, ShuoMing3;
};
constexpr StatisticsSheetKeys StatisticsSheet(const char* section)
{
    return {{section, "GeShi", "10"},
            {section, "Title", "XX医药有限公司统计单(此标题可设置)"},
            {section, "Title2", "标题下单据说明(此说明可设置)"},
            {section, "ShuoMing2", "单据说明2：(此说明可设置) "},
            {section, "ShuoMing3", "公司地址：广东省禾丰市XX镇XX街XX号  电话：(0XXX)XXXXXXXX  (此说明可设置)"}};
}
inline constexpr StatisticsSheetKeys PrintSaleTongJi = StatisticsSheet("PrintSaleTongJi");
inline constexpr StatisticsSheetKeys PrintRuKuTongJi = StatisticsSheet("PrintRuKuTongJi");
inline constexpr StatisticsSheetKeys PrintDiaoBoTongJi = StatisticsSheet("PrintDiaoBoTongJi");
inline constexpr StatisticsSheetKeys PrintSunHaoTongJi = StatisticsSheet("PrintSunHaoTongJi");
inline constexpr StatisticsSheetKeys PrintQingLingTongJi = StatisticsSheet("PrintQingLingTongJi");
inline constexpr StatisticsSheetKeys PrintTuiHuoTongJi = StatisticsSheet("PrintTuiHuoTongJi");

} // namespace keys

// The stored text of key under session().SettingsAppName, or its default.
QString ReadSetting(const SettingKey& key);

// Stores value under session().SettingsAppName; false when it could not be written.
bool SaveSetting(const SettingKey& key, const QString& value);

} // namespace qz::shell
