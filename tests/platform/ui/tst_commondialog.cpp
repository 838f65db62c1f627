// The shared file dialog: classic filters as Qt name filters, answers from a script (recorded
// with title and filter), and the real dialog driven the way a person would.
#include "platform/ui/commondialog.h"
#include "platform/ui/commondialogscript.h"
#include "platform/ui/messageboxscript.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace qz::ui;

namespace {

// Runs `act` on the file dialog once it is the modal window.
void whenDialogShows(std::function<void(QFileDialog*)> act)
{
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            // not up yet: try again on the next turn of the loop
            whenDialogShows(act);
            return;
        }
        act(dialog);
    });
}

void touch(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

} // namespace

class tst_CommonDialog : public QObject {
    Q_OBJECT

private slots:
    void nameFilters_data()
    {
        QTest::addColumn<QString>("classic");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("login") << QStringLiteral("医药系统数据文件|qzData.dat;*.dat|系统数据备份文件|qzBackUp.dat|所有文件|*.*")
                               << QStringList{QStringLiteral("医药系统数据文件 (qzData.dat *.dat)"),
                                              QStringLiteral("系统数据备份文件 (qzBackUp.dat)"),
                                              QStringLiteral("所有文件 (*)")};
        QTest::newRow("blanks around patterns") << QStringLiteral("文本| *.txt ; *.csv ")
                                                << QStringList{QStringLiteral("文本 (*.txt *.csv)")};
        QTest::newRow("description without pattern dropped")
            << QStringLiteral("数据文件|*.dat|孤立") << QStringList{QStringLiteral("数据文件 (*.dat)")};
        QTest::newRow("empty") << QString() << QStringList{};
    }

    void nameFilters()
    {
        QFETCH(QString, classic);
        QFETCH(QStringList, expected);
        QCOMPARE(NameFiltersFromClassic(classic), expected);
    }

    // The script answers in order, records what was shown, and cancels when it runs dry.
    void scriptAnswersAndRecords()
    {
        CommonDialogScript script;
        script.choose(QStringLiteral("/srv/qz/a.dat")).cancel();

        CommonDialog dlg;
        dlg.DialogTitle = QStringLiteral("打开数据库文件");
        dlg.Filter = QStringLiteral("数据文件|qzData.dat;*.dat|所有文件|*.*");
        dlg.Flags = 260;
        dlg.ShowOpen();
        QCOMPARE(dlg.FileName, QStringLiteral("/srv/qz/a.dat"));
        dlg.ShowOpen();
        QCOMPARE(dlg.FileName, QString());
        dlg.FileName = QStringLiteral("x.dat");
        dlg.ShowSave();
        QCOMPARE(dlg.FileName, QString());
        QCOMPARE(CommonDialog::BrowseForFolder(QStringLiteral("选择文件夹"), QStringLiteral("/tmp")), QString());

        QCOMPARE(script.shown().size(), 4);
        const ShownDialog& first = script.shown().at(0);
        QCOMPARE(first.kind, ShownDialog::Open);
        QCOMPARE(first.title, QStringLiteral("打开数据库文件"));
        QCOMPARE(first.filter, QStringLiteral("数据文件|qzData.dat;*.dat|所有文件|*.*"));
        QCOMPARE(first.flags, 260);
        QVERIFY(first.scripted);
        QVERIFY(script.shown().at(1).scripted);
        QCOMPARE(script.shown().at(2).kind, ShownDialog::Save);
        QCOMPARE(script.shown().at(2).proposedName, QStringLiteral("x.dat"));
        QVERIFY(!script.shown().at(2).scripted);
        QCOMPARE(script.shown().at(3).kind, ShownDialog::Folder);
        QCOMPARE(script.unexpected().size(), 2);
    }

    // The innermost script answers; the outer one takes over again when it goes.
    void nestedScripts()
    {
        CommonDialogScript outer;
        outer.choose(QStringLiteral("/outer"));
        {
            CommonDialogScript inner;
            inner.choose(QStringLiteral("/inner"));
            CommonDialog dlg;
            dlg.ShowOpen();
            QCOMPARE(dlg.FileName, QStringLiteral("/inner"));
        }
        CommonDialog dlg;
        dlg.ShowOpen();
        QCOMPARE(dlg.FileName, QStringLiteral("/outer"));
    }

    void nonBlockingCancels()
    {
        CommonDialogScript::setNonBlocking(true);
        CommonDialog dlg;
        dlg.FileName = QStringLiteral("old");
        dlg.ShowOpen();
        CommonDialogScript::setNonBlocking(false);
        QCOMPARE(dlg.FileName, QString());
    }

    // Where nobody can see them, a file or folder dialog that no test drives is cancelled.
    void unattendedDialogsCancel()
    {
        const int limit = MessageBoxScript::unattendedLimit();
        MessageBoxScript::setUnattendedLimit(20);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("nobody answered.*打开数据文件")));
        CommonDialog dlg;
        dlg.DialogTitle = QStringLiteral("打开数据文件");
        dlg.FileName = QStringLiteral("qzData.dat");
        dlg.ShowOpen();
        QCOMPARE(dlg.FileName, QString());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("nobody answered.*备份到")));
        QCOMPARE(CommonDialog::BrowseForFolder(QStringLiteral("备份到"), QDir::tempPath()), QString());
        MessageBoxScript::setUnattendedLimit(limit);
    }

    // The real dialog: the title and name filters reach it, the chosen file comes back as a
    // full path, the chosen filter as FilterIndex, and Cancel leaves FileName empty.
    void realDialog()
    {
        QTemporaryDir dir;
        touch(dir.filePath(QStringLiteral("qzData.dat")));

        CommonDialog dlg;
        dlg.DialogTitle = QStringLiteral("打开数据库文件");
        dlg.Filter = QStringLiteral("数据文件|qzData.dat;*.dat|所有文件|*.*");
        dlg.FilterIndex = 2;
        dlg.Flags = 260;
        dlg.InitDir = dir.path();

        QString title;
        QStringList filters;
        QString selectedFilter;
        whenDialogShows([&](QFileDialog* d) {
            title = d->windowTitle();
            filters = d->nameFilters();
            selectedFilter = d->selectedNameFilter();
            d->selectNameFilter(filters.value(0));
            d->selectFile(dir.filePath(QStringLiteral("qzData.dat")));
            static_cast<QDialog*>(d)->accept(); // the OK button, as a person would press it
        });
        dlg.ShowOpen();
        QCOMPARE(title, QStringLiteral("打开数据库文件"));
        QCOMPARE(filters, NameFiltersFromClassic(dlg.Filter));
        QCOMPARE(selectedFilter, QStringLiteral("所有文件 (*)"));
        QCOMPARE(QFileInfo(dlg.FileName).canonicalFilePath(),
                 QFileInfo(dir.filePath(QStringLiteral("qzData.dat"))).canonicalFilePath());
        QCOMPARE(dlg.FilterIndex, 1);

        whenDialogShows([](QFileDialog* d) { d->reject(); });
        dlg.ShowOpen();
        QCOMPARE(dlg.FileName, QString());
    }

    // Without OFNFileMustExist a typed name that does not exist is taken (the login's flags
    // 260); with it the dialog only accepts existing files.
    void fileMustExist_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("expectedMode");
        QTest::newRow("260") << 260 << int(QFileDialog::AnyFile);
        QTest::newRow("must exist") << int(OFNFileMustExist | OFNHideReadOnly) << int(QFileDialog::ExistingFile);
    }

    void fileMustExist()
    {
        QFETCH(int, flags);
        QFETCH(int, expectedMode);
        QTemporaryDir dir;
        CommonDialog dlg;
        dlg.Flags = flags;
        dlg.InitDir = dir.path();
        int mode = -1;
        whenDialogShows([&](QFileDialog* d) {
            mode = int(d->fileMode());
            d->reject();
        });
        dlg.ShowOpen();
        QCOMPARE(mode, expectedMode);
    }
};

QTEST_MAIN(tst_CommonDialog)
#include "tst_commondialog.moc"
