// The export window and its field editor, driven as the operator drives them: pick a kind,
// choose a file in the (scripted) save dialog, press 输出; rename fields and set types and
// lengths. The written files are read back; failures must leave the folder as it was and let
// the next export through.

#include "alerts/AlertRecord.h"
#include "exchange/DataOut.h"
#include "exchange/DataToOut.h"
#include "exchange/FiledLst.h"
#include "platform/dao/database.h"
#include "platform/ui/commondialogscript.h"
#include "support/testhelpers.h"
#include "whenshown.h"
#include "support/shots.h"

#include <QCheckBox>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace qz;
using exchange::DataOut;
using exchange::ExportState;
using exchange::FiledLst;

namespace {

using Rows = QList<QStringList>;

// The rows of the one table of a plain SQLite file (the Access kind), names first.
Rows readBack(const QString& path, const QString& table)
{
    auto db = dao::Database::open(path, QString(), true);
    Rows out;
    QStringList names;
    for (const dao::FieldInfo& f : db->columns(table))
        names << f.name;
    out << names;
    db->forEachRow(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table), {}, [&](const QVariantList& row) {
        QStringList texts;
        for (const QVariant& v : row)
            texts << v.toString();
        out << texts;
        return true;
    });
    return out;
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Text as an input method commits it (QTest types ASCII only).
void typeText(QWidget* box, const QString& text)
{
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(box, &commit);
}

struct LastAlert {
    QString text;
    int sound = 0;
};
LastAlert lastAlert()
{
    const auto& e = alerts::AlertRecord::entries();
    return e.isEmpty() ? LastAlert{} : LastAlert{e.last().text, e.last().sound};
}

} // namespace

class TestDataOut : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestHome> m_home;
    QString m_out;

    std::shared_ptr<ExportState> state(const QStringList& names, const Rows& rows, const QString& name = QStringLiteral("库存"))
    {
        return exchange::MakeExportState(names, rows, m_home->path(), name, QStringLiteral("（请检查）"));
    }

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    void init()
    {
        m_home = std::make_unique<test::TestHome>();
        QDir(m_home->path()).mkdir(QStringLiteral("out"));
        m_out = m_home->filePath(QStringLiteral("out"));
        test::clearAlerts();
    }
    void cleanup() { m_home.reset(); }

    // Opens with the 19 kinds, "Access" selected and 输出 enabled; without a kind 输出 is off
    // and the filter is the common part alone.
    void opensOnAccess()
    {
        DataOut w(state({"编号"}, {}));
        QCOMPARE(w.windowTitle(), QStringLiteral("数据资料输出到文件"));
        QCOMPARE(w.Lst->count(), 19);
        QCOMPARE(w.Lst->item(0)->text(), QStringLiteral("Text;"));
        QCOMPARE(w.Lst->item(18)->text(), QStringLiteral("Paradox 5.x;"));
        QCOMPARE(w.Lst->currentItem()->text(), QStringLiteral("Access"));
        QVERIFY(w.CmdOut->isEnabled());
        QVERIFY(!w.Cek->isChecked());
        QCOMPARE(w.setDlgFilter(), QStringLiteral("数据库文件 *.db|*.db|所有文件 *.* |*.*"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.grab().save(qz::test::shotPath(QStringLiteral("qz-dataout.png"))));
        w.Lst->clearSelection();
        QVERIFY(!w.CmdOut->isEnabled());
        QCOMPARE(w.setDlgFilter(), QStringLiteral("|所有文件 *.* |*.*"));
    }

    // The dialog proposes the folder and a name a file can take; a cancel makes and says nothing.
    void proposalAndCancel_data()
    {
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("document number") << "RK240301001" << "RK240301001";
        QTest::newRow("empty") << "" << "未命名";
        QTest::newRow("slash") << "库存/效期" << "库存_效期";
    }
    void proposalAndCancel()
    {
        QFETCH(QString, proposed);
        QFETCH(QString, shown);
        auto s = state({"编号"}, {{"0101001"}}, proposed);
        DataOut w(s);
        ui::CommonDialogScript dialogs;
        dialogs.cancel();
        const QStringList before = filesIn(m_home->path());
        QTest::mouseClick(w.CmdOut, Qt::LeftButton);
        QCOMPARE(dialogs.shown().size(), 1);
        QCOMPARE(dialogs.shown()[0].kind, ui::ShownDialog::Save);
        QCOMPARE(dialogs.shown()[0].proposedName, m_home->path() + QLatin1Char('/') + shown);
        QCOMPARE(s->ExportFileName, shown);
        QVERIFY(test::alertTexts().isEmpty());
        QCOMPARE(filesIn(m_home->path()), before);
    }

    // Exactly the rows handed over, for one, two and three columns; none with Cek ticked.
    void writesWholeRows_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<bool>("cek");
        QTest::newRow("one column") << QStringList{"编号"} << Rows{{"0101001"}, {"0101002"}, {"0101003"}} << false;
        QTest::newRow("two columns") << QStringList{"编号", "名称"}
                                     << Rows{{"1", "阿莫西林"}, {"2", "板蓝根"}, {"3", "川贝"}, {"4", "丹参"}, {"5", "当归"}}
                                     << false;
        QTest::newRow("three columns") << QStringList{"编号", "名称", "数量"}
                                       << Rows{{"1", "阿莫西林", "10"}, {"2", "板蓝根", ""}, {"3", "川贝", "2.5"}} << false;
        QTest::newRow("Cek: fields only") << QStringList{"编号", "名称"} << Rows{{"1", "阿莫西林"}} << true;
    }
    void writesWholeRows()
    {
        QFETCH(QStringList, names);
        QFETCH(Rows, rows);
        QFETCH(bool, cek);
        DataOut w(state(names, rows));
        w.Cek->setChecked(cek);
        const QString path = m_out + QStringLiteral("/库存.db");
        ui::CommonDialogScript dialogs;
        dialogs.choose(path);
        QTest::mouseClick(w.CmdOut, Qt::LeftButton);
        QCOMPARE(lastAlert().text, QStringLiteral("输出数据到：") + path + QStringLiteral("成功!"));
        QCOMPARE(lastAlert().sound, 103);
        Rows expected{names};
        if (!cek)
            expected << rows;
        QCOMPARE(readBack(path, QStringLiteral("库存")), expected);
        QCOMPARE(w.state().ExportFolder, m_out + QLatin1Char('/'));
    }

    // A failed export says why, with the suffix (101); the folder is as it was and the next
    // export goes through: nothing stays open.
    void failureLeavesNothing_data()
    {
        QTest::addColumn<int>("type");   // of column 2
        QTest::addColumn<int>("length"); // of column 2
        QTest::addColumn<QString>("name2");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("message");
        QTest::newRow("existing file") << 10 << 100 << "名称" << true << "表已存在!";
        QTest::newRow("text too long") << 10 << 2 << "名称" << false
                                       << "字段太小而不能接受试图添加的数据量。请试着插入或粘贴较少的数据,或改变字段长度。";
        QTest::newRow("abc into 整数型") << 3 << 100 << "名称" << false << "数据类型转换错误,请设置正确的数据类型!";
        QTest::newRow("repeated name") << 10 << 100 << "编号" << false << "数据名称错误!";
        QTest::newRow("empty name") << 10 << 100 << "" << false << "数据名称错误!";
        QTest::newRow("length 0") << 10 << 0 << "名称" << false << "字段“名称”的长度必须在 1 至 255 之间!";
    }
    void failureLeavesNothing()
    {
        QFETCH(int, type);
        QFETCH(int, length);
        QFETCH(QString, name2);
        QFETCH(bool, existing);
        QFETCH(QString, message);
        auto s = state({"编号", name2}, {{"1", "阿莫西林"}, {"2", "abc"}});
        s->ExportTypes[1] = type;
        s->ExportSizes[1] = length;
        DataOut w(s);
        const QString path = m_out + QStringLiteral("/库存.db");
        if (existing) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep");
        }
        const QByteArray hash = test::fileHash(path);
        const QStringList before = filesIn(m_out);
        {
            ui::CommonDialogScript dialogs;
            dialogs.choose(path);
            QTest::mouseClick(w.CmdOut, Qt::LeftButton);
        }
        QCOMPARE(lastAlert().text, message + QStringLiteral("（请检查）"));
        QCOMPARE(lastAlert().sound, 101);
        QCOMPARE(filesIn(m_out), before);
        QCOMPARE(test::fileHash(path), hash);

        // The same window writes again once the cause is gone.
        s->ExportNames[1] = QStringLiteral("名称");
        s->ExportTypes[1] = 10;
        s->ExportSizes[1] = 100;
        const QString next = m_out + QStringLiteral("/第二次.db");
        ui::CommonDialogScript dialogs;
        dialogs.choose(next);
        w.DoBuildData(QStringLiteral("（另一后缀）"));
        QCOMPARE(lastAlert().text, QStringLiteral("输出数据到：") + next + QStringLiteral("成功!"));
        QCOMPARE(readBack(next, QStringLiteral("第二次")).size(), 3);
    }

    // A name typed without an extension gets the chosen kind's; one typed with an extension
    // keeps it, whatever it is.
    void typedNameGetsExtension_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("Excel, bare name") << "Excel 8.0;" << "库存" << "库存.xlsx";
        QTest::newRow("Text, bare name") << "Text;" << "库存" << "库存.txt";
        QTest::newRow("dBASE, bare name") << "dBASE IV;" << "库存" << "库存.dbf";
        QTest::newRow("Access, own extension") << "Access" << "库存.sqlite" << "库存.sqlite";
    }
    void typedNameGetsExtension()
    {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        DataOut w(state({"编号"}, {{"0101001"}}));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QList<QListWidgetItem*> items = w.Lst->findItems(kind, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        QTest::mouseClick(w.Lst->viewport(), Qt::LeftButton, {}, w.Lst->visualItemRect(items.first()).center());
        ui::CommonDialogScript dialogs;
        dialogs.choose(m_out + QLatin1Char('/') + typed);
        QTest::mouseClick(w.CmdOut, Qt::LeftButton);
        const QString path = m_out + QLatin1Char('/') + written;
        QCOMPARE(lastAlert().text, QStringLiteral("输出数据到：") + path + QStringLiteral("成功!"));
        QCOMPARE(filesIn(m_out), QStringList{written});
    }

    // The suffix given to DoBuildData replaces the state's.
    void ownSuffix()
    {
        auto s = state({"编号"}, {{"abc"}});
        s->ExportTypes[0] = 8; // 日期时间型
        DataOut w(s);
        ui::CommonDialogScript dialogs;
        dialogs.choose(m_out + QStringLiteral("/x.db"));
        w.DoBuildData(QStringLiteral("（另一后缀）"));
        QCOMPARE(lastAlert().text, QStringLiteral("数据类型转换错误,请设置正确的数据类型!（另一后缀）"));
    }

    // Types and lengths are stored as they are changed and stay after 取消; names only by 确定.
    void fieldEditorCancelKeepsTypesNotNames()
    {
        auto s = state({"编号", "数量"}, {{"1", "12"}});
        DataOut w(s);
        test::WhenShown<FiledLst> edit([](FiledLst* f) {
            QCOMPARE(f->windowTitle(), QStringLiteral("编辑字段名称"));
            QCOMPARE(f->Lst->count(), 2);
            f->Lst->setCurrentRow(1);
            QCOMPARE(f->txtField->text(), QStringLiteral("数量"));
            QCOMPARE(f->TxtLong->text(), QStringLiteral("100"));
            QTest::mouseClick(f->Opt[1], Qt::LeftButton); // 整数型
            QCOMPARE(f->LblTip->text(), FiledLst::TipOfOption(1));
            f->txtField->selectAll();
            typeText(f->txtField, QStringLiteral("件数"));
            QCOMPARE(f->Lst->item(1)->text(), QStringLiteral("件数"));
            QVERIFY(f->grab().save(qz::test::shotPath(QStringLiteral("qz-filedlst.png"))));
            QTest::mouseClick(f->CmdCanCel, Qt::LeftButton);
        });
        QTest::mouseClick(w.CmdFiled, Qt::LeftButton);
        QCOMPARE(edit.seen, 1);
        QCOMPARE(s->ExportNames, (QStringList{"编号", "数量"}));
        QCOMPARE(s->ExportTypes, (QList<int>{10, 3}));

        // A new opening starts from the state's names; 确定 stores the typed one.
        test::WhenShown<FiledLst> rename([](FiledLst* f) {
            QCOMPARE(f->Lst->item(1)->text(), QStringLiteral("数量"));
            f->Lst->setCurrentRow(1);
            QVERIFY(f->Opt[1]->isChecked());
            f->txtField->selectAll();
            typeText(f->txtField, QStringLiteral("件数"));
            QTest::mouseClick(f->CmdOK, Qt::LeftButton);
        });
        QTest::mouseClick(w.CmdFiled, Qt::LeftButton);
        QCOMPARE(s->ExportNames, (QStringList{"编号", "件数"}));

        // The next export writes column 2 as a whole number under its new name.
        const QString path = m_out + QStringLiteral("/件数.db");
        ui::CommonDialogScript dialogs;
        dialogs.choose(path);
        QTest::mouseClick(w.CmdOut, Qt::LeftButton);
        auto db = dao::Database::open(path, QString(), true);
        QCOMPARE(db->scalar(QStringLiteral("SELECT typeof(\"件数\") FROM \"件数\"")).toString(), QStringLiteral("integer"));
    }

    // 文本型 makes a length of 8 or less 50 and keeps 9; the option follows the column's type.
    void textOptionLength_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("after");
        QTest::newRow("4 becomes 50") << 4 << 50;
        QTest::newRow("8 becomes 50") << 8 << 50;
        QTest::newRow("9 stays") << 9 << 9;
    }
    void textOptionLength()
    {
        QFETCH(int, length);
        QFETCH(int, after);
        auto s = state({"编号", "数量"}, {});
        s->ExportTypes = {7, 10};
        s->ExportSizes = {length, length};
        FiledLst f(*s);
        f.Lst->setCurrentRow(0);
        QVERIFY(f.Opt[4]->isChecked()); // 双精度型
        QCOMPARE(f.TxtLong->text(), QString::number(length));
        QTest::mouseClick(f.Opt[0], Qt::LeftButton);
        QCOMPARE(s->ExportTypes[0], 10);
        QCOMPARE(s->ExportSizes[0], after);
        QCOMPARE(f.TxtLong->text(), QString::number(after));
    }

    // The length box takes digits only (the numeric key filter), changes nothing before a
    // column is selected, and rounds halves to even.
    void lengthBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("length");
        QTest::newRow("digits") << "30" << 30;
        QTest::newRow("letters dropped") << "2a0" << 20;
        QTest::newRow("2.5 to even") << "2.5" << 2;
        QTest::newRow("3.5 to even") << "3.5" << 4;
    }
    void lengthBox()
    {
        QFETCH(QString, typed);
        QFETCH(int, length);
        auto s = state({"编号", "数量"}, {});
        FiledLst f(*s); // not shown: a shown list takes the focus and with it a current column
        f.TxtLong->clear();
        QTest::keyClicks(f.TxtLong, QStringLiteral("77"));
        QCOMPARE(s->ExportSizes, (QList<int>{100, 100}));

        f.Lst->setCurrentRow(1);
        f.TxtLong->clear();
        QTest::keyClicks(f.TxtLong, typed);
        QCOMPARE(s->ExportSizes, (QList<int>{100, length}));
    }

    // An option chosen before any column is selected goes to the first column.
    void optionWithoutSelection()
    {
        auto s = state({"编号", "数量"}, {});
        FiledLst f(*s);
        QTest::mouseClick(f.Opt[7], Qt::LeftButton); // 日期时间型
        QCOMPARE(f.Lst->currentRow(), 0);
        QVERIFY(f.Opt[7]->isChecked());
        QCOMPARE(s->ExportTypes, (QList<int>{8, 10}));
        QCOMPARE(f.txtField->text(), QStringLiteral("编号"));
    }

    // 确定 is refused while the selected column has no name.
    void emptyNameRefused()
    {
        auto s = state({"编号", "数量"}, {});
        FiledLst f(*s);
        f.show();
        f.Lst->setCurrentRow(0);
        f.txtField->selectAll();
        QTest::keyClick(f.txtField, Qt::Key_Delete);
        QCOMPARE(f.Lst->item(0)->text(), QString());
        f.CmdOK_Click();
        QVERIFY(f.isVisible());
        QCOMPARE(s->ExportNames, (QStringList{"编号", "数量"}));
    }
};

QTEST_MAIN(TestDataOut)
#include "tst_dataout.moc"
