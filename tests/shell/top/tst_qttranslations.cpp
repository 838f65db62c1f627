// Qt's own texts once the start-up has loaded their translation: a text box's context menu, the
// standard buttons and the printer dialog speak Chinese.
#include "platform/ui/commondialog.h"
#include "shell/top/qttranslations.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace qz;

// The slots share no widgets, only the application-wide translation that initTestCase installs, so
// it must stay the slot Qt Test runs first.
class tst_QtTranslations : public QObject {
    Q_OBJECT

    static QStringList actionTexts(const QMenu& menu)
    {
        QStringList texts;
        for (const QAction* a : menu.actions()) {
            // A separator has an empty text, which would add blank entries and break the exact
            // comparison of the list.
            if (!a->isSeparator())
                texts << a->text();
        }
        return texts;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(shell::LoadQtTranslations());
    }

    void textBoxMenu()
    {
        QLineEdit edit(QStringLiteral("甲"));
        // The caller owns the returned menu. Declared after edit, it is destroyed before it, so
        // the line edit never deletes it a second time.
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts = actionTexts(*menu);
        for (QString& t : texts)
            t = t.section(u'\t', 0, 0); // without the shortcut
        QCOMPARE(texts, QStringList({"撤消(&U)", "重做(&R)", "剪切(&T)", "复制(&C)", "粘贴(&P)", "删除", "全选"}));
    }

    void printerDialog()
    {
        QPrinter printer;
        QPrintDialog dialog(&printer);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        QStringList titles;
        for (const QGroupBox* box : dialog.findChildren<QGroupBox*>())
            titles << box->title();
        QVERIFY2(titles.contains(QStringLiteral("打印机")), qPrintable(titles.join('|')));
        QVERIFY(!titles.contains(QStringLiteral("Printer")));
    }

    // The file dialog's list in the program's language and forms, whatever the machine's
    // locale: a Chinese type, a size in KB, the date as the program writes dates.
    void fileDialogList()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("库存.txt"));
        {
            // The inner block closes the file, so all 5000 bytes are written before its
            // modification time is read below.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(5000, 'a'));
        }
        const QString modified = QFileInfo(path).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        QStringList row;
        // Polls from inside the modal loop of ShowOpen. It is a named std::function so that it can
        // capture itself by reference and rearm its own timer.
        std::function<void()> look = [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* files = dialog ? dialog->findChild<QFileSystemModel*>() : nullptr;
            const QModelIndex source = files ? files->index(path) : QModelIndex();
            // The type and size texts are read through the dialog's proxy model, so the file
            // system model's index is mapped first.
            const QModelIndex shown = source.isValid() ? dialog->proxyModel()->mapFromSource(source) : QModelIndex();
            // A row can exist before its details are loaded, so an empty size column also means
            // try again.
            if (!shown.isValid() || shown.siblingAtColumn(1).data().toString().isEmpty()) {
                QTimer::singleShot(5, look); // the list is read in the background
                return;
            }
            for (int c = 0; c < 4; ++c)
                row << shown.siblingAtColumn(c).data().toString();
            // Closing the dialog lets ShowOpen return, and only then is row compared.
            dialog->reject();
        };
        // Armed before ShowOpen, which blocks until the dialog closes.
        QTimer::singleShot(0, look);
        ui::CommonDialog dlg;
        dlg.InitDir = dir.path();
        dlg.Filter = QStringLiteral("所有文件|*.*");
        dlg.ShowOpen();
        // 5000 / 1024 is 4.88, shown as 4.9 kB.
        QCOMPARE(row, QStringList({QStringLiteral("库存.txt"), QStringLiteral("4.9 kB"), QStringLiteral("纯文本文档"), modified}));
    }
};

QTEST_MAIN(tst_QtTranslations)
#include "tst_qttranslations.moc"
