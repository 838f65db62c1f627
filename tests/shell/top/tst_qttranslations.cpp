// Qt's own texts once the start-up has loaded their translation: a text box's context menu, the
// standard buttons and the printer dialog speak Chinese.
#include "shell/top/qttranslations.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace qz;

class tst_QtTranslations : public QObject {
    Q_OBJECT

    static QStringList actionTexts(const QMenu& menu)
    {
        QStringList texts;
        for (const QAction* a : menu.actions()) {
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
};

QTEST_MAIN(tst_QtTranslations)
#include "tst_qttranslations.moc"
