// The option globals as DoGetSet reads them from the settings store: the defaults of an empty
// store, how each value form is read, and which unreadable values skip a step.
#include "data/shareddata.h"
#include "platform/settings/settingsstore.h"
#include "shell/core/optionglobals.h"
#include "shell/core/settingkeys.h"
#include "support/testhome.h"

#include <QtTest>

using namespace qz;
using shell::OptionGlobals;

namespace {

// Lets a data row name the global it checks. The casts to int and double bring the 16-bit and
// float fields to the types the expected values are written in.
QVariant globalValue(const OptionGlobals& o, const QString& name)
{
    if (name == QLatin1String("DefaultStoreRoom")) return o.DefaultStoreRoom;
    if (name == QLatin1String("StoreRoomLocked")) return o.StoreRoomLocked;
    if (name == QLatin1String("MinGridRows")) return int(o.MinGridRows);
    if (name == QLatin1String("ShowDocumentStatus")) return o.ShowDocumentStatus;
    if (name == QLatin1String("AllowNonStockInPrices")) return o.AllowNonStockInPrices;
    if (name == QLatin1String("ForbidBelowCost")) return o.ForbidBelowCost;
    if (name == QLatin1String("DefaultMarkup")) return double(o.DefaultMarkup);
    if (name == QLatin1String("DefaultMarkup2")) return double(o.DefaultMarkup2);
    if (name == QLatin1String("DefaultRetailMarkup")) return double(o.DefaultRetailMarkup);
    if (name == QLatin1String("PrintSetupAllowed")) return o.PrintSetupAllowed;
    if (name == QLatin1String("ExpiryFormat")) return o.ExpiryFormat;
    // A name not listed above gives an invalid QVariant, so a misspelt data row fails its
    // comparison instead of passing unnoticed.
    return {};
}

// Values the globals held before the call, unlike every default, so a skipped step shows.
OptionGlobals earlier()
{
    OptionGlobals o;
    o.DefaultStoreRoom = QStringLiteral("99");
    o.StoreRoomLocked = true;
    // 7 differs from the default of 11 and from every row count that a stored value should
    // produce.
    o.MinGridRows = 7;
    o.ShowDocumentStatus = false;
    // 0.5 is exact in binary, so it compares equal after widening to double.
    o.DefaultMarkup = o.DefaultMarkup2 = o.DefaultRetailMarkup = 0.5f;
    return o;
}

} // namespace

// Each test first puts a name into the session's SettingsAppName and then calls DoGetSet, which
// takes no name as an argument and reads under the one found there.
class tst_OptionGlobals : public QObject {
    Q_OBJECT

private slots:
    void emptyStore()
    {
        test::TestHome home;
        data::session().SettingsAppName = shell::MakeSettingsAppName(home.path());
        // Starting from the earlier values proves that the defaults are really assigned: a step
        // that did nothing would leave 99, 7 or 0.5 behind.
        OptionGlobals o = earlier();
        shell::DoGetSet(o);
        QCOMPARE(o.DefaultStoreRoom, QString());
        QCOMPARE(o.PrintSetupAllowed, true);
        QCOMPARE(o.ExpiryFormat, QStringLiteral("yyyy-MM-dd"));
        QCOMPARE(o.StoreRoomLocked, false);
        // QCOMPARE needs both sides to have the same type, hence the qint16 around the literal.
        QCOMPARE(o.MinGridRows, qint16(11));
        QCOMPARE(o.DefaultMarkup, 0.0f);
        QCOMPARE(o.DefaultMarkup2, 0.0f);
        QCOMPARE(o.DefaultRetailMarkup, 0.0f);
        QCOMPARE(o.ShowDocumentStatus, true);
        QCOMPARE(o.AllowNonStockInPrices, false);
        QCOMPARE(o.ForbidBelowCost, true);

        // DoGetSet() fills the one shared set.
        shell::DoGetSet();
        QCOMPARE(shell::Options().MinGridRows, qint16(11));
    }

    // Each row stores one text under one section and key and names the single global it should
    // affect. Where a step is skipped, the expected value is the one from earlier(), not the
    // default of an empty store.
    void storedValue_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("global");
        QTest::addColumn<QVariant>("expected");

        // The stored text comes as a QString because some rows hold Chinese characters, which
        // fromLatin1 would garble; tags, sections, keys and global names are plain ASCII.
        const auto row = [](const char* tag, const char* section, const char* key, const QString& stored,
                            const char* global, const QVariant& expected) {
            QTest::newRow(tag) << QString::fromLatin1(section) << QString::fromLatin1(key) << stored
                               << QString::fromLatin1(global) << expected;
        };
        row("txtYF as stored", "Options", "txtYF", QStringLiteral("01"), "DefaultStoreRoom", QStringLiteral("01"));
        // Halves go to the even neighbour; no leading number is 0; too large skips the step.
        row("GridRows 12.5", "Options", "GridRows", QStringLiteral("12.5"), "MinGridRows", 12);
        // Together with 12.5 giving 12, this pins the rounding: halves rounded up would make that
        // 13, and cutting off the fraction would make this 13.
        row("GridRows 13.5", "Options", "GridRows", QStringLiteral("13.5"), "MinGridRows", 14);
        // The result is 0 and not 11, so the default applies to a missing entry and not to one
        // without a number.
        row("GridRows text", "Options", "GridRows", QStringLiteral("行数"), "MinGridRows", 0);
        row("GridRows leading", "Options", "GridRows", QStringLiteral("15行"), "MinGridRows", 15);
        // 40000 exceeds the 16-bit maximum of 32767, so the assignment is skipped and the 7 from
        // earlier() stays.
        row("GridRows overflow", "Options", "GridRows", QStringLiteral("40000"), "MinGridRows", 7);
        // Only 1 is on for cekHeJia, cekPrintXiaoQi and cekDiYuJinJia; an unreadable text is on.
        row("cekHeJia 2", "Options", "cekHeJia", QStringLiteral("2"), "AllowNonStockInPrices", false);
        row("cekHeJia 1", "Options", "cekHeJia", QStringLiteral("1"), "AllowNonStockInPrices", true);
        row("cekHeJia letter", "Options", "cekHeJia", QStringLiteral("a"), "AllowNonStockInPrices", true);
        row("cekPrintXiaoQi 0", "Options", "cekPrintXiaoQi", QStringLiteral("0"), "ExpiryFormat",
            QStringLiteral("yyyy-MM"));
        // 2 behaves like 0 here and drops the day from the format, unlike the Boolean reads
        // further down, where 2 counts as on.
        row("cekPrintXiaoQi 2", "Options", "cekPrintXiaoQi", QStringLiteral("2"), "ExpiryFormat",
            QStringLiteral("yyyy-MM"));
        row("cekPrintXiaoQi letter", "Options", "cekPrintXiaoQi", QStringLiteral("x"), "ExpiryFormat",
            QStringLiteral("yyyy-MM-dd"));
        // This key and the markup keys are stored under "System"; the other rows use "Options".
        row("cekDiYuJinJia 0", "System", "cekDiYuJinJia", QStringLiteral("0"), "ForbidBelowCost", false);
        row("cekDiYuJinJia letter", "System", "cekDiYuJinJia", QStringLiteral("x"), "ForbidBelowCost", true);
        // Any number but 0 is on for the Boolean reads; an unreadable text skips the step,
        // except for PrintSetup, whose skipped step chooses True.
        row("cekNoEditYF 2", "Options", "cekNoEditYF", QStringLiteral("2"), "StoreRoomLocked", true);
        row("cekNoEditYF 0", "Options", "cekNoEditYF", QStringLiteral("0"), "StoreRoomLocked", false);
        // True here is the value earlier() set, kept because the step was skipped; the letter
        // itself is not read as on.
        row("cekNoEditYF letter", "Options", "cekNoEditYF", QStringLiteral("a"), "StoreRoomLocked", true);
        row("cekStatus 0", "Options", "cekStatus", QStringLiteral("0"), "ShowDocumentStatus", false);
        row("cekStatus True", "Options", "cekStatus", QStringLiteral("True"), "ShowDocumentStatus", true);
        // False is likewise the kept earlier value, whereas an empty store would give true.
        row("cekStatus letter", "Options", "cekStatus", QStringLiteral("x"), "ShowDocumentStatus", false);
        row("PrintSetup 0", "Options", "PrintSetup", QStringLiteral("0"), "PrintSetupAllowed", false);
        row("PrintSetup letter", "Options", "PrintSetup", QStringLiteral("x"), "PrintSetupAllowed", true);
        // Markups: the leading number as a 32-bit float; one beyond its range skips the step.
        row("DefaulShuJia 0.1", "System", "DefaulShuJia", QStringLiteral("0.1"), "DefaultMarkup", double(0.1f));
        // Text without a number is read as 0 and assigned, so the earlier 0.5 is overwritten.
        row("DefaulShuJia text", "System", "DefaulShuJia", QStringLiteral("abc"), "DefaultMarkup", 0.0);
        // A 32-bit float ends near 3.4e38, so 1e300 cannot be assigned and 0.5 remains.
        row("DefaulShuJia huge", "System", "DefaulShuJia", QStringLiteral("1e300"), "DefaultMarkup", 0.5);
        // The expected value goes through float first: double(0.2f) differs slightly from 0.2, and
        // the global holds the float.
        row("DefaulShuJia2 0.2", "System", "DefaulShuJia2", QStringLiteral("0.2"), "DefaultMarkup2", double(0.2f));
        row("DefaulLingShuJia 0.3", "System", "DefaulLingShuJia", QStringLiteral("0.3"), "DefaultRetailMarkup",
            double(0.3f));
    }

    void storedValue()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, global);
        QFETCH(QVariant, expected);

        test::TestHome home;
        data::session().SettingsAppName = shell::MakeSettingsAppName(home.path());
        // The write itself is verified, so a store that cannot be written is not mistaken for a
        // wrongly read value.
        QVERIFY(settings::SaveSetting(data::session().SettingsAppName, section, key, stored));
        OptionGlobals o = earlier();
        shell::DoGetSet(o);
        QCOMPARE(globalValue(o, global), expected);
    }

    void settingsPerProgramFolder()
    {
        // The name is a fixed prefix followed directly by the folder path, which keeps the
        // settings of two program folders apart.
        QCOMPARE(shell::MakeSettingsAppName(QStringLiteral("/opt/qz")), QStringLiteral("瑞远医药进销存及GSP达标软件/opt/qz"));

        test::TestHome home;
        const QString first = shell::MakeSettingsAppName(QStringLiteral("/opt/qz"));
        // The second folder lies inside the first, so its name extends the first one. The test
        // thus also shows that a nested name does not pick up the outer folder's values.
        const QString second = shell::MakeSettingsAppName(QStringLiteral("/opt/qz/copy"));
        settings::SaveSetting(first, QStringLiteral("Options"), QStringLiteral("GridRows"), QStringLiteral("20"));

        data::session().SettingsAppName = second;
        OptionGlobals o;
        shell::DoGetSet(o);
        QCOMPARE(o.MinGridRows, qint16(11));
        // Changing the session's name is enough to redirect the next call. The same object goes
        // from 11 to 20, so a repeated DoGetSet replaces what an earlier one read.
        data::session().SettingsAppName = first;
        shell::DoGetSet(o);
        QCOMPARE(o.MinGridRows, qint16(20));
    }
};

// The guiless main creates a QCoreApplication, which is enough here because no test in this class
// builds a widget.
QTEST_GUILESS_MAIN(tst_OptionGlobals)
#include "tst_optionglobals.moc"
