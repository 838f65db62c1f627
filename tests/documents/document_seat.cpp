// A document window of its own on a shared data file, as another seat runs the program, for the
// tests of what one seat's window meets after another seat's. A plain QApplication, without the
// program's last-resort guard: an exception a click handler lets out ends this seat, and the test
// sees it. Each command from stdin is a real press of the window's button, made from the event
// loop as the clerk's would be delivered.
// Usage: document_seat <data file> <stockin|sale>. Prints "ready <number shown>", then one line
// per command "<button> [<how>]":
//   button  edit: 修改 (cmdEdit); void: 冲销 (cmdChongXiao), answering Yes to its question
//   how     click (the default); key: its access key (Alt+E, Alt+I) to the focus; enter: the
//           button takes the focus and Enter goes to it
//   quit    ends the program (exit code 0)
// After each press: "<mode>|<number shown>|<questions asked>|<alerts of the press, joined by '|'>",
// line breaks inside an alert written as "\n".
#include "alerts/AlertRecord.h"
#include "data/shareddata.h"
#include "documents/fCHSalePX.h"
#include "documents/fCHyprk.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/dates.h"
#include "platform/ui/messageboxscript.h"
#include "shell/core/optionglobals.h"
#include "support/testhelpers.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>
#include <QTextStream>

#include <iostream>
#include <memory>
#include <string>

using namespace qz;

namespace {

void report(documents::DocumentWindowBase& w, int asked)
{
    QStringList alerts = test::alertTexts();
    for (QString& a : alerts)
        a.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    QTextStream(stdout) << w.mode() << '|' << w.txtDanHao()->text() << '|' << asked << '|'
                        << alerts.join(QLatin1Char('|')) << Qt::endl;
}

void press(documents::DocumentWindowBase& w, QPushButton* button, bool answerYes, const QString& how, Qt::Key accessKey)
{
    test::clearAlerts();
    ui::MessageBoxScript script;
    if (answerYes)
        script.answer(ui::Answer::Yes);
    if (how == QLatin1String("key")) {
        QTest::keyClick(QApplication::focusWidget(), accessKey, Qt::AltModifier);
    } else if (how == QLatin1String("enter")) {
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    } else {
        QTest::mouseClick(button, Qt::LeftButton);
    }
    report(w, int(script.shown().size()));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (app.arguments().size() != 3)
        return 2;
    test::TestHome home; // the seat's own settings; alerts recorded
    test::useScriptedBoxes();
    test::openSharedDatabase(app.arguments().at(1));
    dao::Database& db = data::SharedDatabase();
    auto& s = data::Shared();
    s.openLookupRecordsets(db);
    data::session().CurrentOperator = QStringLiteral("操作员");
    data::session().LoginDay = rt::Today();
    shell::Options().ShowDocumentStatus = true;
    shell::Options().MinGridRows = 11;

    std::unique_ptr<documents::DocumentWindowBase> window;
    if (app.arguments().at(2) == QLatin1String("sale"))
        window = std::make_unique<documents::fCHSalePX>(db);
    else
        window = std::make_unique<documents::fCHyprk>(db);
    documents::DocumentWindowBase& w = *window;
    w.show();
    w.activateWindow();
    if (!QTest::qWaitForWindowExposed(&w))
        return 3;
    QTextStream(stdout) << "ready " << w.txtDanHao()->text() << Qt::endl;

    QSocketNotifier commands(0, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, &app, [&] {
        std::string read;
        const bool more = bool(std::getline(std::cin, read));
        const QStringList command = QString::fromStdString(read).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString how = command.value(1);
        if (!more || command.value(0) == QLatin1String("quit")) {
            commands.setEnabled(false);
            QCoreApplication::exit(0); // at once: a window mid-edit would refuse quit()'s close
        } else if (command.value(0) == QLatin1String("edit")) {
            press(w, w.cmdEdit(), false, how, Qt::Key_E);
        } else if (command.value(0) == QLatin1String("void")) {
            press(w, w.cmdChongXiao(), true, how, Qt::Key_I);
        } else {
            QTextStream(stdout) << "unknown command" << Qt::endl;
        }
    });
    const int code = app.exec();
    window.reset();
    data::Shared().release();
    return code;
}
