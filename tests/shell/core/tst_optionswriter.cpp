// The options window's rules without the window: the keys it writes and their order, and how a
// stored text goes back into a check box. Its clearings are tested with the data layer
// (tests/data/tst_dataclearing.cpp).
#include "data/shareddata.h"
#include "platform/settings/settingsstore.h"
#include "shell/core/optionswriter.h"
#include "shell/core/settingkeys.h"
#include "support/testhome.h"

#include <QtTest>

using namespace qz;

namespace {

QString id(const shell::SettingKey& k)
{
    return k.sectionName() + QLatin1Char('/') + k.keyName();
}

} // namespace

class tst_OptionsWriter : public QObject {
    Q_OBJECT

private slots:
    // The order is the one the window has always written; a reader of the store sees the
    // Options keys, then the title, the slips section by section, and the System keys last.
    void saveOrder()
    {
        QStringList written;
        const int failed = shell::SaveOptions(
            [](const shell::SettingKey& k) { return std::optional<QString>(id(k)); },
            [&](const shell::SettingKey& k, const QString& v) {
                written << v;
                return k.key != nullptr;
            });
        QCOMPARE(failed, 0);
        const QStringList expected = {
            "Options/AutoPrintSave", "Options/cekExitSaleMode", "Options/cekStatus", "Options/cekHeJia",
            "Options/AutoBackUp", "Options/BackUpPath", "Options/cekNoEditYF", "Options/txtYF",
            "Options/GridRows", "Options/Rows", "Options/PrintSetup", "Options/cekPrintXiaoQi",
            "System/Title",
            "PrintRuKuDan/Title", "PrintRuKuDan/ShuoMing", "PrintRuKuDan/ShuoMing2", "PrintRuKuDan/GeShi",
            "PrintSaleDan/Title", "PrintSaleDan/Title2", "PrintSaleDan/ShuoMing", "PrintSaleDan/ShuoMing2",
            "PrintSaleDan/ShuoMing3", "PrintSaleDan/ShuoMing4", "PrintSaleDan/GeShi",
            "PrintLinShu/Title", "PrintLinShu/ShuoMing", "PrintLinShu/ShuoMing2", "PrintLinShu/GeShi",
            "PrintDiaoBo/Title", "PrintDiaoBo/ShuoMing", "PrintDiaoBo/ShuoMing2", "PrintDiaoBo/GeShi",
            "PrintQingLing/Title", "PrintQingLing/ShuoMing", "PrintQingLing/ShuoMing2", "PrintQingLing/GeShi",
            "PrintSunHao/Title", "PrintSunHao/ShuoMing", "PrintSunHao/ShuoMing2", "PrintSunHao/GeShi",
            "PrintPanDian/Title", "PrintPanDian/ShuoMing", "PrintPanDian/ShuoMing2", "PrintPanDian/GeShi",
            "PrintCaiGou/Title", "PrintCaiGou/ShuoMing", "PrintCaiGou/ShuoMing2", "PrintCaiGou/GeShi",
            "PrintTuiHuo/Title", "PrintTuiHuo/ShuoMing", "PrintTuiHuo/ShuoMing2", "PrintTuiHuo/ShuoMing3",
            "PrintTuiHuo/GeShi",
            "System/DefaulShuJia", "System/DefaulShuJia2", "System/DefaulLingShuJia", "System/AllowSplashJia",
            "System/cekKeHuInfo", "System/cekZheKou", "System/cekShuJiaAsShujia2", "System/cekDiYuJinJia",
        };
        QCOMPARE(written, expected);
    }

    // A value that cannot be stored is lost alone; the keys after it are still written.
    void failedKeyStandsAlone()
    {
        test::TestHome home;
        data::session().SettingsAppName = shell::MakeSettingsAppName(home.path());
        const int failed = shell::SaveOptions(
            [](const shell::SettingKey& k) -> std::optional<QString> {
                if (shell::SameKey(k, shell::keys::Rows))
                    return std::nullopt; // no control: skipped, not a failure
                return QStringLiteral("v-") + k.keyName();
            },
            [](const shell::SettingKey& k, const QString& v) {
                if (shell::SameKey(k, shell::keys::Title))
                    return false;
                return shell::SaveSetting(k, v);
            });
        QCOMPARE(failed, 1);
        QCOMPARE(shell::ReadSetting(shell::keys::Title), shell::ProductTitle());
        QCOMPARE(shell::ReadSetting(shell::keys::Rows), QStringLiteral("10"));
        QCOMPARE(shell::ReadSetting(shell::keys::cekDiYuJinJia), QStringLiteral("v-cekDiYuJinJia"));
        QCOMPARE(shell::ReadSetting(shell::keys::PrintTuiHuo::GeShi), QStringLiteral("v-GeShi"));
    }

    void checkBoxState_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("cekHeJia");   // key default "0"
        QTest::addColumn<bool>("printSetup"); // key default "1"
        QTest::newRow("one") << "1" << true << true;
        QTest::newRow("zero") << "0" << false << false;
        QTest::newRow("blanks") << " 1 " << true << true;
        QTest::newRow("two is no state") << "2" << false << true;
        QTest::newRow("True is no state") << "True" << false << true;
        QTest::newRow("letters") << "abc" << false << true;
        QTest::newRow("empty") << "" << false << true;
    }
    void checkBoxState()
    {
        QFETCH(QString, stored);
        QFETCH(bool, cekHeJia);
        QFETCH(bool, printSetup);
        QCOMPARE(shell::CheckBoxState(stored, shell::keys::cekHeJia), cekHeJia);
        QCOMPARE(shell::CheckBoxState(stored, shell::keys::PrintSetup), printSetup);
    }
};

QTEST_GUILESS_MAIN(tst_OptionsWriter)
#include "tst_optionswriter.moc"
