/*
 * Checks the message and input boxes along each route an answer can take: from a script, from the
 * default when nothing was scripted or nobody answered, and from a real dialog driven inside its
 * own event loop. While a MessageBoxScript lives it takes the boxes in place of a person, hands
 * out its steps in order and records what each box would have shown. The non-blocking switch and
 * the unattended limit are static and outlast a test, so tests that change them set them back.
 * Tests of real dialogs make no script and arm their driver before the call that blocks.
 */
#include "platform/ui/messagebox.h"
#include "platform/ui/messageboxscript.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace qz::ui;

// Registered so that the data tables can carry these types through addColumn and QFETCH.
Q_DECLARE_METATYPE(qz::ui::Answer)
Q_DECLARE_METATYPE(qz::ui::MsgBoxStyle)

namespace {

// The texts keep their & mnemonic marks, so expected labels must be written with them, as in
// 是(&Y).
QStringList buttonTexts(const QList<QAbstractButton*>& buttons)
{
    QStringList texts;
    for (const QAbstractButton* b : buttons)
        texts << b->text();
    return texts;
}

// Runs `drive` on the box that the next modal call shows, from inside its event loop.
// If no box appears the modal widget (whatever it is) is closed, so nothing hangs.
template <typename Box, typename Drive>
void whenShown(Drive drive)
{
    // The zero timer can't fire until an event loop runs, and the next one is the box's own. That
    // is why this must be called before the modal call. `drive` is copied into the timer, but what
    // it captures by reference must live until the box closes.
    QTimer::singleShot(0, qApp, [drive] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<Box*>(modal)) {
            drive(box);
        } else {
            // No modal widget, or one of another type, ends here. Closing it lets the blocked call
            // return, and the test then fails on its comparisons.
            qWarning("expected box did not appear");
            if (modal)
                modal->close();
        }
    });
}

} // namespace

class tst_MessageBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Boxes without a title show this name, and several tests compare against it, so it is set
        // once before they run.
        QGuiApplication::setApplicationDisplayName(QStringLiteral("瑞远医药进销存及GSP达标软件"));
    }

    void scriptedAnswersInOrder()
    {
        MessageBoxScript script;
        // Each box takes one step in turn, so this chain must match the five calls below in order
        // and number.
        script.answer(Answer::No).answerInput(QStringLiteral("RK240101001")).answer(Answer::Yes)
              .answer(Answer::Cancel).acceptDefault();

        QCOMPARE(MsgBox(QStringLiteral("退出系统吗"), YesNo | Question | DefaultButton2), Answer::No);
        QCOMPARE(InputBox(QStringLiteral("输入要查找的单号:")), QStringLiteral("RK240101001"));
        // 52 is 48 for the exclamation icon plus 4 for Yes/No. It holds no default bit, so the
        // first button, Yes, is the default.
        QCOMPARE(MsgBox(QStringLiteral("覆盖吗？"), MsgBoxStyle(52), QStringLiteral("导出")), Answer::Yes);
        // Cancel gives an empty text, not the proposed 20.
        QCOMPARE(InputBox(QStringLiteral("请输入列表数目:"), QString(), QStringLiteral("20")), QString());
        // acceptDefault leaves the proposal as it stands and is recorded as Ok.
        QCOMPARE(InputBox(QStringLiteral("请输入标题:"), QStringLiteral("标题"), QStringLiteral("销售单")),
                 QStringLiteral("销售单"));

        // Both checks matter: one shows that no box lacked a fitting step, the other that no step
        // was left without a box.
        QCOMPARE(script.unexpected(), QStringList());
        QCOMPARE(script.pending(), 0);
        const QList<ShownBox>& shown = script.shown();
        QCOMPARE(shown.size(), 5);

        QCOMPARE(shown[0].kind, ShownBox::Message);
        QCOMPARE(shown[0].title, QStringLiteral("瑞远医药进销存及GSP达标软件")); // empty title: the application's
        QCOMPARE(shown[0].text, QStringLiteral("退出系统吗"));
        // The record splits the style: buttons, icon and default answer are kept apart, so the
        // buttons compare equal to plain YesNo.
        QCOMPARE(shown[0].buttons, YesNo);
        QCOMPARE(shown[0].icon, Question);
        QCOMPARE(shown[0].defaultAnswer, Answer::No);
        QCOMPARE(shown[0].answer, Answer::No);
        QVERIFY(shown[0].scripted);

        QCOMPARE(shown[1].kind, ShownBox::Input);
        QCOMPARE(shown[1].text, QStringLiteral("输入要查找的单号:"));
        QCOMPARE(shown[1].answerText, QStringLiteral("RK240101001"));

        QCOMPARE(shown[2].title, QStringLiteral("导出"));
        QCOMPARE(shown[2].buttons, YesNo);
        QCOMPARE(shown[2].icon, Exclamation);
        QCOMPARE(shown[2].defaultAnswer, Answer::Yes);

        QCOMPARE(shown[3].defaultText, QStringLiteral("20"));
        QCOMPARE(shown[3].answer, Answer::Cancel);
        QCOMPARE(shown[4].answer, Answer::Ok);
    }

    // An unscripted box answers its default button at once; the style decides which that is.
    void unscriptedAnswersDefault_data()
    {
        QTest::addColumn<MsgBoxStyle>("style");
        QTest::addColumn<MsgBoxStyle>("buttons");
        QTest::addColumn<MsgBoxStyle>("icon");
        QTest::addColumn<Answer>("defaultAnswer");

        QTest::newRow("OK") << OkOnly << OkOnly << NoIcon << Answer::Ok;
        QTest::newRow("36: question, Yes") << MsgBoxStyle(36) << YesNo << Question << Answer::Yes;
        QTest::newRow("52 + second: No") << (MsgBoxStyle(52) | DefaultButton2) << YesNo << Exclamation << Answer::No;
        // The default bits count positions, not answers: the second button is Cancel here but No
        // in a Yes/No box.
        QTest::newRow("OK/Cancel, second") << (OkCancel | Critical | DefaultButton2) << OkCancel << Critical << Answer::Cancel;
        QTest::newRow("Yes/No/Cancel, third") << (YesNoCancel | DefaultButton3) << YesNoCancel << NoIcon << Answer::Cancel;
        QTest::newRow("Retry/Cancel") << (RetryCancel | Critical) << RetryCancel << Critical << Answer::Retry;
        QTest::newRow("information") << (OkOnly | Information) << OkOnly << Information << Answer::Ok;
        // A third button doesn't exist on Yes/No, so the default falls back to the first.
        QTest::newRow("default beyond the buttons") << (YesNo | DefaultButton3) << YesNo << NoIcon << Answer::Yes;
        // 2 isn't a button set the box knows, so it shows OK alone; the 48 still gives its icon.
        QTest::newRow("unknown buttons show OK") << MsgBoxStyle(2 | 48) << OkOnly << Exclamation << Answer::Ok;
    }

    void unscriptedAnswersDefault()
    {
        QFETCH(MsgBoxStyle, style);
        QFETCH(MsgBoxStyle, buttons);
        QFETCH(MsgBoxStyle, icon);
        QFETCH(Answer, defaultAnswer);

        // The script is left empty on purpose: the box must not block, yet it has to be reported.
        MessageBoxScript script;
        QCOMPARE(MsgBox(QStringLiteral("文本"), style, QStringLiteral("标题")), defaultAnswer);
        QCOMPARE(script.shown().size(), 1);
        const ShownBox& box = script.shown().first();
        QCOMPARE(box.buttons, buttons);
        QCOMPARE(box.icon, icon);
        QCOMPARE(box.defaultAnswer, defaultAnswer);
        QVERIFY(!box.scripted);
        // The entry reads title, bar, text, reason. A test that expects its script to cover each
        // box compares this list with an empty one.
        QCOMPARE(script.unexpected(), QStringList{QStringLiteral("标题 | 文本: no scripted answer")});
    }

    // A scripted answer that does not fit the box is not forced on it: the box takes its
    // default and the test learns of it.
    void misfitAnswers_data()
    {
        QTest::addColumn<bool>("input");
        QTest::addColumn<int>("step"); // 0 answer(button), 1 answerInput
        QTest::addColumn<Answer>("button");
        QTest::addColumn<Answer>("expectedAnswer");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<bool>("fits");

        // Yes isn't on an OK/Cancel box. The box is opened with its second button as default, so
        // Cancel comes back.
        QTest::newRow("Yes to OK/Cancel") << false << 0 << Answer::Yes << Answer::Cancel << QString() << false;
        QTest::newRow("text to a message box") << false << 1 << Answer::Ok << Answer::Cancel << QString() << false;
        // Retry means nothing to an input box, so it acts as if accepted untouched and returns the
        // proposal.
        QTest::newRow("Retry to an input box") << true << 0 << Answer::Retry << Answer::Ok << QStringLiteral("默认") << false;
        QTest::newRow("Ok to an input box keeps the proposal") << true << 0 << Answer::Ok << Answer::Ok << QStringLiteral("默认") << true;
        QTest::newRow("Cancel to an input box") << true << 0 << Answer::Cancel << Answer::Cancel << QString() << true;
        // Typing nothing replaces the proposal with an empty text, yet counts as Ok. Cancel
        // returns an empty text too, so only the recorded answer tells the two apart.
        QTest::newRow("empty text typed") << true << 1 << Answer::Ok << Answer::Ok << QString() << true;
    }

    void misfitAnswers()
    {
        QFETCH(bool, input);
        QFETCH(int, step);
        QFETCH(Answer, button);
        QFETCH(Answer, expectedAnswer);
        QFETCH(QString, expectedText);
        QFETCH(bool, fits);

        MessageBoxScript script;
        // Step 1 always types an empty text; the button column is used by step 0 alone.
        if (step == 0)
            script.answer(button);
        else
            script.answerInput(QString());
        if (input)
            QCOMPARE(InputBox(QStringLiteral("提示"), QString(), QStringLiteral("默认")), expectedText);
        else
            QCOMPARE(MsgBox(QStringLiteral("提示"), OkCancel | DefaultButton2), expectedAnswer);
        QCOMPARE(script.shown().first().answer, expectedAnswer);
        // `scripted` is true only if the step was really used, so a misfit is recorded like a box
        // without a step.
        QCOMPARE(script.shown().first().scripted, fits);
        QCOMPARE(script.unexpected().isEmpty(), fits);
        QCOMPARE(script.pending(), 0); // a misfit still uses up its step, so later steps stay in line
    }

    void nestedScripts()
    {
        MessageBoxScript outer;
        outer.answer(Answer::No);
        {
            // The newest living script answers. The outer one neither sees this box nor spends its
            // No, and takes over again when the inner scope ends.
            MessageBoxScript inner;
            inner.answer(Answer::Yes);
            QCOMPARE(MsgBox(QStringLiteral("内"), YesNo), Answer::Yes);
            QCOMPARE(outer.shown().size(), 0);
        }
        QCOMPARE(MsgBox(QStringLiteral("外"), YesNo), Answer::No);
        QCOMPARE(outer.shown().size(), 1);
        QCOMPARE(outer.unexpected(), QStringList());
    }

    void nonBlockingWithoutScript()
    {
        // Without this an unscripted box would open for real and wait. With it the box warns and
        // returns its default at once.
        MessageBoxScript::setNonBlocking(true);
        // The expected warning must be announced before the call. The test fails if it doesn't
        // come, which proves the box took this route.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unscripted box.*删除吗")));
        QCOMPARE(MsgBox(QStringLiteral("删除吗"), YesNo | DefaultButton2), Answer::No);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unscripted box.*行数")));
        QCOMPARE(InputBox(QStringLiteral("行数"), QString(), QStringLiteral("11")), QStringLiteral("11"));
        // Left on, this would answer the real boxes of the later tests before their drivers could
        // see them.
        MessageBoxScript::setNonBlocking(false);
    }

    // A script that goes before one made after it leaves the newer one answering, and
    // neither is reached once both are gone.
    void scriptsGoingOutOfTurn()
    {
        // Made on the heap so that the older script can be deleted first, which scoped objects
        // can't do.
        auto* first = new MessageBoxScript;
        auto* second = new MessageBoxScript;
        second->answer(Answer::Yes);
        delete first;
        // The default is No, so Yes can only come from the second script.
        QCOMPARE(MsgBox(QStringLiteral("删除吗"), YesNo | DefaultButton2), Answer::Yes);
        QCOMPARE(second->shown().size(), 1);
        delete second;
        // With both scripts gone a box would open for real, so it is made non-blocking; the
        // warning and the default No show that neither script was asked.
        MessageBoxScript::setNonBlocking(true);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unscripted box")));
        QCOMPARE(MsgBox(QStringLiteral("删除吗"), YesNo | DefaultButton2), Answer::No);
        MessageBoxScript::setNonBlocking(false);
    }

    // Where nobody can see a box, one that no test drives does not hold the run: it closes
    // with its default after the limit.
    void unattendedBoxesClose()
    {
        // The limit is kept so it can be put back at the end; the short one only spares this test
        // a long wait.
        const int limit = MessageBoxScript::unattendedLimit();
        MessageBoxScript::setUnattendedLimit(20);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("nobody answered.*删除吗")));
        // Here a real box does open and closes itself, so the warning differs from the
        // non-blocking one though the answer is the same default.
        QCOMPARE(MsgBox(QStringLiteral("删除吗"), YesNo | DefaultButton2), Answer::No);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("nobody answered.*行数")));
        QCOMPARE(InputBox(QStringLiteral("行数"), QString(), QStringLiteral("11")), QStringLiteral("11"));
        MessageBoxScript::setUnattendedLimit(limit);
    }

    // Without a script a real box is shown and waits for a person: labels, default button,
    // icon and plain text are what the person sees, and the pressed button comes back.
    void personAnswersMessageBox_data()
    {
        QTest::addColumn<MsgBoxStyle>("style");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("defaultLabel");
        QTest::addColumn<QString>("press"); // a label, or "Esc"
        QTest::addColumn<Answer>("expected");

        QTest::newRow("Yes/No, press No")
            << (YesNo | Exclamation | DefaultButton2) << QStringList{"是(&Y)", "否(&N)"} << "否(&N)" << "否(&N)" << Answer::No;
        QTest::newRow("Yes/No/Cancel, press Yes")
            << (YesNoCancel | Question) << QStringList{"是(&Y)", "否(&N)", "取消"} << "是(&Y)" << "是(&Y)" << Answer::Yes;
        // Esc means Cancel even though OK is the default button.
        QTest::newRow("OK/Cancel, Esc cancels")
            << OkCancel << QStringList{"确定", "取消"} << "确定" << "Esc" << Answer::Cancel;
        QTest::newRow("Retry/Cancel, press Retry")
            << (RetryCancel | Critical) << QStringList{"重试(&R)", "取消"} << "重试(&R)" << "重试(&R)" << Answer::Retry;
        // With no Cancel to fall to, Esc answers with the only button, OK.
        QTest::newRow("OK, Esc")
            << (OkOnly | Information) << QStringList{"确定"} << "确定" << "Esc" << Answer::Ok;
    }

    void personAnswersMessageBox()
    {
        QFETCH(MsgBoxStyle, style);
        QFETCH(QStringList, labels);
        QFETCH(QString, defaultLabel);
        QFETCH(QString, press);
        QFETCH(Answer, expected);

        // The driver fills these while the box is open and they are compared after it has closed,
        // so a failed check can't leave the dialog hanging.
        QStringList seenLabels;
        QString seenDefault, seenTitle, seenText;
        Qt::TextFormat seenFormat = Qt::AutoText;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        whenShown<QMessageBox>([&](QMessageBox* box) {
            auto* buttonBox = box->findChild<QDialogButtonBox*>();
            seenLabels = buttonTexts(buttonBox->buttons());
            seenDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
            seenTitle = box->windowTitle();
            seenText = box->text();
            seenFormat = box->textFormat();
            seenIcon = box->icon();
            if (press == QLatin1String("Esc")) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                for (QAbstractButton* b : buttonBox->buttons())
                    if (b->text() == press)
                        b->click();
            }
        });
        // Windows and lone carriage-return breaks must both arrive as a single newline, and the
        // tags must show as typed, not as bold text.
        const Answer answer = MsgBox(QStringLiteral("第一行\r\n第二行\r<b>第三行</b>"), style);

        QCOMPARE(answer, expected);
        // Button order follows the platform's layout; the set and the default are ours.
        seenLabels.sort();
        labels.sort();
        QCOMPARE(seenLabels, labels);
        QCOMPARE(seenDefault, defaultLabel);
        QCOMPARE(seenTitle, QStringLiteral("瑞远医药进销存及GSP达标软件"));
        QCOMPARE(seenText, QStringLiteral("第一行\n第二行\n<b>第三行</b>"));
        QCOMPARE(seenFormat, Qt::PlainText);
        // Ordered by the icon part of the style shifted down by 4: Exclamation is 48, and 48 >> 4
        // = 3 picks Warning. The order of this array must follow those values.
        const QMessageBox::Icon icons[] = {QMessageBox::NoIcon, QMessageBox::Critical, QMessageBox::Question,
                                           QMessageBox::Warning, QMessageBox::Information};
        QCOMPARE(seenIcon, icons[(style & IconMask) >> 4]);
    }

    void personAnswersInputBox_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("OK with text") << true << QStringLiteral("001") << QStringLiteral("001");
        // An accepted empty box returns empty text, not the proposed 01.
        QTest::newRow("OK with nothing") << true << QString() << QString();
        QTest::newRow("Cancel after typing") << false << QStringLiteral("001") << QString();
    }

    void personAnswersInputBox()
    {
        QFETCH(bool, accept);
        QFETCH(QString, typed);
        QFETCH(QString, expected);

        QString proposed, prompt, title;
        QStringList labels;
        whenShown<QInputDialog>([&](QInputDialog* dialog) {
            // The proposal has to be read before the driver puts its own text over it.
            proposed = dialog->textValue();
            prompt = dialog->labelText();
            title = dialog->windowTitle();
            labels = buttonTexts(dialog->findChild<QDialogButtonBox*>()->buttons());
            dialog->setTextValue(typed);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        QCOMPARE(InputBox(QStringLiteral("请输入要检索的库房编号："), QStringLiteral("检索"), QStringLiteral("01")),
                 expected);
        QCOMPARE(proposed, QStringLiteral("01"));
        QCOMPARE(prompt, QStringLiteral("请输入要检索的库房编号："));
        QCOMPARE(title, QStringLiteral("检索"));
        labels.sort();
        // Sorted because the platform decides the button order; 取消 comes before 确定 by character
        // code.
        QCOMPARE(labels, (QStringList{QStringLiteral("取消"), QStringLiteral("确定")}));
    }

    // A box with a length (更换口令's password): typing past it keeps the first characters and
    // the prompt says the box cut, so the person knows what was taken.
    void personTypesPastLength()
    {
        QString told;
        whenShown<QInputDialog>([&](QInputDialog* dialog) {
            // The keys go to the line edit itself, so the limit acts on each one as it would for a
            // person.
            QLineEdit* edit = dialog->findChild<QLineEdit*>();
            QTest::keyClicks(edit, QStringLiteral("abcdefg"));
            // Read before accepting, since the notice is added to the prompt while the dialog is
            // still open.
            told = dialog->labelText();
            dialog->accept();
        });
        // The last argument is the length: of seven typed characters the first five remain.
        QCOMPARE(InputBox(QStringLiteral("请输入新口令:"), QString(), QString(), nullptr, 5), QStringLiteral("abcde"));
        QCOMPARE(told, QStringLiteral("请输入新口令:\n（最多5个字符，多出的字符没有输入）"));
    }
};

QTEST_MAIN(tst_MessageBox)
#include "tst_messagebox.moc"
