// The program's application object: an exception that escapes a slot run by the event loop is
// shown in the program's error box (number and text), its detail goes to standard error, and
// the event loop goes on with the next event.
#include "platform/dao/engineerror.h"
#include "shell/core/programapplication.h"
#include "support/testhelpers.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryFile>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <stdexcept>
#include <unistd.h>

using namespace qz;

Q_DECLARE_METATYPE(std::function<void()>)

namespace {

// Standard error into a file while it lives.
class StandardErrorToFile {
public:
    explicit StandardErrorToFile(const QString& path)
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        m_file.setFileName(path);
        if (m_file.open(QIODevice::WriteOnly))
            ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StandardErrorToFile()
    {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }

private:
    QFile m_file;
    int m_saved = -1;
};

} // namespace

class tst_ProgramApplication : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }

    void escapingExceptionIsShownAndTheLoopGoesOn_data()
    {
        QTest::addColumn<std::function<void()>>("handler");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("detail");
        QTest::newRow("engine error") << std::function<void()>([] {
            throw dao::EngineError(dao::ErrorNumber::NoCurrentRecord, QStringLiteral("没有当前记录。"));
        }) << QStringLiteral("错误号：3021\n没有当前记录!") << QStringLiteral("3021 没有当前记录。");
        QTest::newRow("standard exception") << std::function<void()>([] { throw std::runtime_error("页数不对"); })
                                            << QStringLiteral("错误号：5\n页数不对") << QStringLiteral("5 页数不对");
        QTest::newRow("anything else") << std::function<void()>([] { throw 7; }) << QStringLiteral("错误号：5\n未知错误")
                                       << QStringLiteral("5 未知错误");
    }
    void escapingExceptionIsShownAndTheLoopGoesOn()
    {
        QFETCH(std::function<void()>, handler);
        QFETCH(QString, shown);
        QFETCH(QString, detail);
        test::TestHome home;
        test::clearAlerts();
        const QString errors = home.filePath(QStringLiteral("stderr.txt"));
        int after = 0;
        {
            StandardErrorToFile redirect(errors);
            QEventLoop loop;
            QTimer::singleShot(0, &loop, handler);
            QTimer::singleShot(0, &loop, [&] {
                ++after;
                loop.quit();
            });
            QTimer::singleShot(30000, &loop, [&] { loop.exit(1); }); // a bound, never reached when it works
            QCOMPARE(loop.exec(), 0);
        }
        QCOMPARE(after, 1);
        QCOMPARE(test::alertTexts(), QStringList{shown});
        QFile f(errors);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(f.readAll());
        QVERIFY2(written.contains(QStringLiteral("qzgsp: an exception escaped the handler of a MetaCall event to a QEventLoop: ")
                                  + detail),
                 qPrintable(written));
    }

    // A window whose close handler throws has done nothing of what it does before it goes: it
    // stays open, with what it holds; the next close that goes through closes it.
    void windowWhoseCloseThrowsStaysOpen()
    {
        class Failing : public QWidget {
        public:
            bool fail = true;

        protected:
            void closeEvent(QCloseEvent* e) override
            {
                if (fail)
                    throw dao::EngineError(dao::ErrorNumber::NoCurrentRecord, QStringLiteral("没有当前记录。"));
                e->accept();
            }
        };
        test::TestHome home;
        test::clearAlerts();
        Failing w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        {
            StandardErrorToFile redirect(home.filePath(QStringLiteral("stderr.txt")));
            QVERIFY(!w.close());
        }
        QVERIFY(w.isVisible());
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("错误号：3021\n没有当前记录!")});
        w.fail = false;
        QVERIFY(w.close());
        QVERIFY(!w.isVisible());
    }
};

int main(int argc, char** argv)
{
    shell::ProgramApplication app(argc, argv);
    tst_ProgramApplication t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_programapplication.moc"
