#include "platform/dao/engineerror.h"
#include "platform/print/jobwatch.h"
#include "platform/print/printjob.h"
#include "platform/print/printpreview.h"
#include "platform/print/printscript.h"
#include "platform/print/rawprint.h"
#include "platform/print/sharedprinter.h"
#include "platform/print/spooler.h"
#include "platform/ui/commondialogscript.h"
#include "platform/ui/messageboxscript.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QTemporaryDir>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qz::print;

namespace {

// Three lines of text a page; remembers which pages were drawn.
class Pages : public PagedDocument
{
public:
    explicit Pages(int count)
        : m_count(count)
        , m_layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15))
    {
    }
    QString title() const override { return QStringLiteral("库存列表"); }
    QPageLayout pageLayout() const override { return m_layout; }
    void setPageLayout(const QPageLayout& layout) override { m_layout = layout; }
    int pageCount() override { return m_count; }
    void paintPage(QPainter& p, int index, double dpi) override
    {
        drawn << index;
        QFont f = p.font();
        f.setPixelSize(int(dpi / 6));
        p.setFont(f);
        p.drawText(QPointF(dpi / 2, dpi / 2), QStringLiteral("预览第%1页").arg(index + 1));
    }
    QList<int> drawn;

private:
    int m_count;
    QPageLayout m_layout;
};

} // namespace

namespace qz::print::test {

// Answers the print dialog that is open now (or opens next) with "print to a PDF file": the
// dialog's last printer entry is the file one.
void answerPrintDialogWithPdf(const QString& path, bool* offered)
{
    QTimer::singleShot(0, qApp, [path, offered] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        if (!printers || !file) {
            dialog->reject();
            return;
        }
        printers->setCurrentIndex(printers->count() - 1);
        *offered = file->isEnabled();
        file->setText(path);
        dialog->accept();
    });
}

} // namespace qz::print::test

namespace {

// The job watch on a test's clock with its notices heard (lost ones only, or each with its
// printer and kind), put back as it was when the test ends.
struct WatchOnTestClock {
    WatchOnTestClock(qint64& now, QStringList& heard, bool lostOnly = false, bool withPrinter = false)
    {
        JobWatch::instance().clear();
        JobWatch::instance().setClock([&now] { return now; });
        SetPrinterNotice([&heard, lostOnly, withPrinter](const QString& printer, const QString& text, NoticeKind kind) {
            if (lostOnly && kind != NoticeKind::Lost)
                return;
            heard << (withPrinter ? printer + (kind == NoticeKind::Lost ? QStringLiteral("!") : QStringLiteral("|")) + text
                                  : text);
        });
    }
    ~WatchOnTestClock()
    {
        SetPrinterNotice(nullptr);
        JobWatch::instance().clear();
        JobWatch::instance().setClock(nullptr);
    }
};

// A run of `pages` pages, a job each, of the document (by default "单据"), its first page
// numbered firstPage.
void printRun(int pages, int firstPage = 1, const QString& document = QStringLiteral("单据"))
{
    auto job = PrintJob::beginFormPages(QStringLiteral("单据打印"), QSizeF(100, 55));
    job->setDocument(document);
    job->setFirstPageNumber(firstPage);
    for (int p = 1; p <= pages; ++p) {
        if (p > 1)
            job->nextPage();
        job->painter().drawText(QPointF(500, 500), QStringLiteral("零售单"));
    }
    job->end();
}

} // namespace


class tst_PrintLayer : public QObject
{
    Q_OBJECT

private slots:
    void choiceStartsOnA4()
    {
        QCOMPARE(ChosenLayout().pageSize().id(), QPageSize::A4);
        QVERIFY(!UsePrinter(QStringLiteral("no such printer here")));
        QCOMPARE(ChosenLayout().pageSize().id(), QPageSize::A4);
        QVERIFY(!CurrentChoice().toFile());
    }

    // Each job under a script is its own PDF, all of its pages in it, and its Chinese reads back.
    void jobsBecomeNumberedPdfs()
    {
        QTemporaryDir dir;
        PrintScript script(dir.path());
        QCOMPARE(PrintScript::active(), &script);
        for (int run = 1; run <= 2; ++run) {
            auto job = PrintJob::begin(QStringLiteral("进货单"));
            const QRectF area = job->pageRect();
            QVERIFY2(area.width() > 150 && area.width() < 210, qPrintable(QString::number(area.width())));
            QVERIFY(area.height() > 240 && area.height() < 297);
            job->painter().drawText(QPointF(200, 400), QStringLiteral("第一页 药品名称 %1").arg(run));
            QVERIFY(job->newPage());
            job->painter().drawText(QPointF(200, 400), QStringLiteral("第二页"));
            job->end();
            job->end(); // a second end changes nothing
        }
        QCOMPARE(script.files(), QStringList({dir.filePath("job1.pdf"), dir.filePath("job2.pdf")}));
        QCOMPARE(script.jobTitles(), QStringList({"进货单", "进货单"}));
        const QString text = PrintScript::pdfText(dir.filePath("job2.pdf"));
        QVERIFY2(text.contains(QStringLiteral("第一页 药品名称 2")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("第二页")));
        QCOMPARE(text.count(QChar('\f')), 2); // two pages
    }

    void destructorFinishesAnUnendedJob()
    {
        QTemporaryDir dir;
        PrintScript script(dir.path());
        {
            auto job = PrintJob::begin(QStringLiteral("t"));
            job->painter().drawText(QPointF(100, 100), QStringLiteral("未结束"));
        }
        QVERIFY(PrintScript::pdfText(script.files().value(0)).contains(QStringLiteral("未结束")));
    }

    void pdfRunGoesToTheGivenFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("sub.pdf");
        {
            auto job = PrintJob::beginPdf(QStringLiteral("记录集"), path);
            QCOMPARE(job->pdfPath(), path);
            for (int p = 1; p <= 3; ++p) {
                if (p > 1)
                    QVERIFY(job->newPage());
                job->painter().drawText(QPointF(100, 100), QStringLiteral("第%1页").arg(p));
            }
        }
        const QString text = PrintScript::pdfText(path);
        QVERIFY(text.contains(QStringLiteral("第1页")) && text.contains(QStringLiteral("第3页")));
        QCOMPARE(text.count(QChar('\f')), 3);
    }

    // A print to the set-up's file takes its name only with the finished file: while the run is
    // written, and after a run killed half-way, no file of that name is there (an empty one
    // would stay for good); an earlier print keeps its name and the run takes the next.
    void setUpFileNamedOnlyWhenWhole_data()
    {
        QTest::addColumn<bool>("earlier");
        QTest::newRow("free name") << false;
        QTest::newRow("earlier print there") << true;
    }

    void setUpFileNamedOnlyWhenWhole()
    {
        QFETCH(bool, earlier);
        QTemporaryDir dir;
        const QString chosen = dir.filePath(QStringLiteral("单据.pdf"));
        const QString expected = earlier ? dir.filePath(QStringLiteral("单据-2.pdf")) : chosen;
        if (earlier) {
            QFile file(chosen);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("%PDF-1.4 earlier\n");
        }
        const PrintChoice kept = CurrentChoice();
        PrintChoice choice = kept;
        choice.file = chosen;
        SetChoice(choice);
        const QStringList before = QDir(dir.path()).entryList(QDir::Files);

        // Killed half-way through a run: nothing is left under a name the clerk sees.
        int channel[2];
        QVERIFY(::pipe(channel) == 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::close(channel[0]);
            auto job = PrintJob::begin(QStringLiteral("单据"));
            job->painter().drawText(QPointF(100, 100), QStringLiteral("写到一半"));
            (void)!::write(channel[1], "drawn", 5);
            ::pause(); // killed here
            ::_exit(0);
        }
        ::close(channel[1]);
        char buffer[8];
        QCOMPARE(::read(channel[0], buffer, sizeof(buffer)), ssize_t(5));
        ::close(channel[0]);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);

        auto job = PrintJob::begin(QStringLiteral("单据"));
        job->painter().drawText(QPointF(100, 100), QStringLiteral("整张单据"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before); // not yet
        job->end();
        QVERIFY(PrintScript::pdfText(expected).contains(QStringLiteral("整张单据")));
        if (earlier) {
            QFile file(chosen);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("%PDF-1.4 earlier\n"));
        }
        SetChoice(kept);
    }

    // Names up to the file system's limit print: the file written beside it first keeps within
    // that limit too. A name that is a symbolic link writes the file the link names (there or
    // still to be made); the link stays.
    void fileNamesThatPrint_data()
    {
        QTest::addColumn<int>("bytes");   // the name's length in bytes
        QTest::addColumn<QString>("link"); // the name is a link to this file, under the folder
        QTest::newRow("242 bytes") << 242 << QString();
        QTest::newRow("250 bytes, Chinese") << 250 << QString();
        QTest::newRow("255 bytes") << 255 << QString();
        QTest::newRow("a link to a file") << 0 << QStringLiteral("存档/入库单.pdf");
        QTest::newRow("a link to a file to be made") << 0 << QStringLiteral("存档/新单.pdf");
    }

    void fileNamesThatPrint()
    {
        QFETCH(int, bytes);
        QFETCH(QString, link);
        QTemporaryDir dir;
        QString name = QStringLiteral("单据.pdf");
        if (bytes > 0) {
            const bool chinese = QString::fromLatin1(QTest::currentDataTag()).contains(QStringLiteral("Chinese"));
            name.clear();
            while (QFile::encodeName(name).size() + 3 <= bytes - 4)
                name += chinese ? QStringLiteral("药") : QStringLiteral("a");
            while (QFile::encodeName(name).size() < bytes - 4)
                name += QLatin1Char('b');
            name += QStringLiteral(".pdf");
            QCOMPARE(QFile::encodeName(name).size(), bytes);
        }
        const QString path = dir.filePath(name);
        const QString target = link.isEmpty() ? QString() : dir.filePath(link);
        if (!link.isEmpty()) {
            QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
            if (link.contains(QStringLiteral("入库单"))) {
                QFile earlier(target);
                QVERIFY(earlier.open(QIODevice::WriteOnly));
                earlier.write("earlier");
            }
            QVERIFY(QFile::link(target, path));
        }
        QString said;
        try {
            auto job = PrintJob::beginPdf(QStringLiteral("单据"), path);
            job->painter().drawText(QPointF(100, 100), QStringLiteral("长名字"));
            job->end();
        } catch (const qz::dao::EngineError& e) {
            said = e.text();
        }
        QCOMPARE(said, QString());
        QVERIFY(PrintScript::pdfText(path).contains(QStringLiteral("长名字")));
        if (!link.isEmpty()) {
            QVERIFY(QFileInfo(path).isSymLink());
            QCOMPARE(QFileInfo(path).symLinkTarget(), QFileInfo(target).absoluteFilePath());
            QVERIFY(PrintScript::pdfText(target).contains(QStringLiteral("长名字")));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1);
    }

    // The list preview's 打印 with a chosen printer that cannot print (gone, the service not
    // running, a raw queue): refused with what the other prints say, and no print dialog opens
    // (it would start on another printer, where Enter prints).
    void previewRefusesAPrinterThatCannotPrint_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("said");
        QTest::newRow("gone") << "GONE" << true << PrinterGoneText(QStringLiteral("GONE"));
        QTest::newRow("service not running") << "HCPDF" << false << "打印机错误：打印服务没有运行";
        QTest::newRow("raw queue") << "RAWQ" << true << RawQueueText(QStringLiteral("RAWQ"));
    }

    void previewRefusesAPrinterThatCannotPrint()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, running);
        QFETCH(QString, said);
        const PrintChoice kept = CurrentChoice();
        PrintChoice choice = kept;
        choice.file.clear();
        choice.printer = chosen;
        SetChoice(choice);
        SpoolerScript spooler({QStringLiteral("HCPDF"), QStringLiteral("RAWQ")});
        spooler.setFormats(QStringLiteral("RAWQ"), {QByteArrayLiteral("application/vnd.cups-raw")});
        spooler.setRunning(running);
        Pages doc(2);
        QStringList failed;
        PreviewTools tools;
        tools.failed = [&failed](const QString& text) { failed << text; };
        bool dialog = false;
        QTimer::singleShot(0, qApp, [&] {
            QDialog* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!window)
                return;
            // A print dialog that opens is noted and closed, so the test goes on to fail.
            QTimer::singleShot(0, qApp, [&dialog] {
                if (auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
                    dialog = true;
                    d->reject();
                }
            });
            for (QPushButton* b : window->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("打印 &P"))
                    b->click();
            window->reject();
        });
        ShowPreview(doc, nullptr, tools);
        SetChoice(kept);
        QVERIFY(!dialog);
        QCOMPARE(failed, QStringList{said});
        QVERIFY(spooler.jobs().isEmpty());
    }

    // A file that cannot be written is named with the reason, whether the caller named it or
    // the set-up's choice did (where a run looks for a free name beside it).
    void fileThatCannotBeWrittenIsNamed_data()
    {
        QTest::addColumn<bool>("setUpChoice");
        QTest::addColumn<QString>("name"); // under the test's folder
        QTest::addColumn<QString>("error"); // %1: the test's folder
        for (bool choice : {false, true}) {
            const char* via = choice ? "set-up file: " : "own file: ";
            QTest::newRow(QByteArray(via).append("folder missing").constData())
                << choice << "没有/x.pdf" << "无法写入文件“%1/没有/x.pdf”：文件夹“%1/没有”不存在";
            QTest::newRow(QByteArray(via).append("folder is a file").constData())
                << choice << "文件/x.pdf" << "无法写入文件“%1/文件/x.pdf”：“%1/文件”不是文件夹";
        }
        QTest::newRow("own file: a folder of that name") << false << "文件夹.pdf" << "无法写入文件“%1/文件夹.pdf”：已有同名的文件夹";
    }

    void fileThatCannotBeWrittenIsNamed()
    {
        QFETCH(bool, setUpChoice);
        QFETCH(QString, name);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QFile plain(dir.filePath(QStringLiteral("文件")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("文件夹.pdf")));
        const QString path = dir.filePath(name);
        const PrintChoice kept = CurrentChoice();
        PrintChoice toFile = kept;
        toFile.file = path;
        if (setUpChoice)
            SetChoice(toFile);
        QString got;
        int number = 0;
        try {
            auto job = setUpChoice ? PrintJob::begin(QStringLiteral("单据")) : PrintJob::beginPdf(QStringLiteral("单据"), path);
            job->end();
        } catch (const qz::dao::EngineError& e) {
            number = e.number();
            got = e.text();
        }
        SetChoice(kept);
        QCOMPARE(number, 482);
        QCOMPARE(got, error.arg(dir.path()));
    }

    // The folder proposed for a print to a file is one that is there, however the last one
    // used and the documents folder have gone; the no-printer dialog opens in it.
    void proposedFolderExists()
    {
        QTemporaryDir home;
        const QByteArray keptHome = qgetenv("HOME");
        const QByteArray keptXdg = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toUtf8()); // no Documents in it
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
        {
            QTemporaryDir gone;
            RememberPrintFolder(gone.filePath(QStringLiteral("上次.pdf")));
        }
        const QString proposed = ProposedPrintFolder();
        SpoolerScript none({});
        qz::ui::CommonDialogScript dialogs;
        dialogs.cancel();
        QVERIFY_THROWS_EXCEPTION(qz::dao::EngineError, PrintJob::begin(QStringLiteral("入库单")));
        qputenv("HOME", keptHome);
        if (keptXdg.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", keptXdg);
        QCOMPARE(proposed, QFileInfo(home.path()).absoluteFilePath());
        QCOMPARE(dialogs.shown().size(), 1);
        QCOMPARE(dialogs.shown().first().initDir, proposed);
        QCOMPARE(QFileInfo(dialogs.shown().first().proposedName).absolutePath(), proposed);
    }

    // What the spooler says of the chosen printer is told: paused takes the job and says it
    // comes out on resuming; a service that is not running is said so, with no file dialog
    // (as if no printer were installed) and nothing sent.
    void printerStates_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("jobs");
        QTest::newRow("ready") << int(PrinterState::Ready) << true << QString() << QString() << 1;
        QTest::newRow("paused") << int(PrinterState::Paused) << true << QString()
                                << "打印机“SLIPS”已暂停，这次打印将在打印机恢复后打出，请不要重复打印。" << 1;
        QTest::newRow("refusing") << int(PrinterState::Refusing) << true << "打印机错误：打印机暂不接受打印作业"
                                  << QString() << 0;
        QTest::newRow("service not running") << int(PrinterState::Ready) << false << "打印机错误：打印服务没有运行"
                                             << QString() << 0;
    }

    void printerStates()
    {
        QFETCH(int, state);
        QFETCH(bool, running);
        QFETCH(QString, error);
        QFETCH(QString, notice);
        QFETCH(int, jobs);
        SpoolerScript spooler({QStringLiteral("SLIPS")});
        QVERIFY(UsePrinter(QStringLiteral("SLIPS")));
        spooler.setState(QStringLiteral("SLIPS"), PrinterState(state));
        spooler.setRunning(running);
        QStringList told;
        SetPrinterNotice([&told](const QString&, const QString& text, NoticeKind) { told << text; });
        qz::ui::CommonDialogScript dialogs;
        QString got;
        try {
            auto job = PrintJob::begin(QStringLiteral("入库单"));
            job->painter().drawText(QPointF(100, 100), QStringLiteral("入库单"));
            job->end();
        } catch (const qz::dao::EngineError& e) {
            got = e.text();
        }
        SetPrinterNotice(nullptr);
        QCOMPARE(got, error);
        QCOMPARE(told, notice.isEmpty() ? QStringList() : QStringList{notice});
        QCOMPARE(int(spooler.jobs().size()), jobs);
        QVERIFY(dialogs.shown().isEmpty());
    }

    // A file that cannot be written whole is not printed: the run says why, naming the file; no
    // half file is left, nor the file it was written beside, and a file of that name is kept
    // as it was. A printer's job is drawn in memory and handed over whole. The disk fills up
    // in a child process whose files may not grow past 8 KiB (the system's limit on a file's
    // size: no root needed), far less than a page with its Chinese font.
    void fileCutShortIsNotPrinted_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("earlier"); // a file of that name is there before
        QTest::addColumn<QString>("result"); // %1: the test's folder
        QTest::newRow("set-up file") << "set-up" << false << "无法写入文件“%1/零售单.pdf”：文件超过了允许的大小";
        // The run went to the next free name beside the earlier print.
        QTest::newRow("set-up file, earlier print kept") << "set-up" << true
                                                         << "无法写入文件“%1/零售单-2.pdf”：文件超过了允许的大小";
        QTest::newRow("the caller's file replaced") << "own" << true << "无法写入文件“%1/零售单.pdf”：文件超过了允许的大小";
        QTest::newRow("a printer") << "printer" << false << "handed over whole";
    }

    void fileCutShortIsNotPrinted()
    {
        QFETCH(QString, how);
        QFETCH(bool, earlier);
        QFETCH(QString, result);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("零售单.pdf"));
        const QByteArray before("%PDF-1.4 an earlier print\n");
        if (earlier) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before);
        }
        const PrintChoice kept = CurrentChoice();
        PrintChoice choice = kept;
        choice.printer = QStringLiteral("SLIPS");
        choice.file = how == QLatin1String("set-up") ? path : QString();
        SetChoice(choice);
        SpoolerScript spooler({QStringLiteral("SLIPS")});

        int channel[2];
        QVERIFY(::pipe(channel) == 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::close(channel[0]);
            ::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails (EFBIG) instead of killing
            const rlimit limit{8 * 1024, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            QString said;
            try {
                auto job = how == QLatin1String("own") ? PrintJob::beginPdf(QStringLiteral("零售单"), path)
                                                       : PrintJob::beginForm(QStringLiteral("零售单"), QSizeF(100, 55));
                QFont font(QStringLiteral("WenQuanYi Micro Hei"));
                font.setPixelSize(120);
                job->painter().setFont(font);
                job->painter().drawText(QRectF(0, 0, 5000, 3000), Qt::TextWordWrap,
                                        QStringLiteral("瑞禾远达医药零售单 阿莫西林胶囊 头孢克肟分散片 布洛芬缓释胶囊 复方甘草片 板蓝根颗粒 "
                                                       "维生素C咀嚼片 感冒灵颗粒 藿香正气水 六味地黄丸 金银花露 合计金额 收款员"));
                job->end();
                const QByteArray handed = spooler.jobs().isEmpty() ? QByteArray() : spooler.jobs().last().data;
                said = handed.size() > 8 * 1024 && handed.trimmed().endsWith("%%EOF") ? QStringLiteral("handed over whole")
                                                                                       : QStringLiteral("printed");
            } catch (const qz::dao::EngineError& e) {
                said = e.text();
            }
            const QByteArray bytes = said.toUtf8();
            (void)!::write(channel[1], bytes.constData(), size_t(bytes.size()));
            ::_exit(0);
        }
        ::close(channel[1]);
        QByteArray heard;
        char buffer[512];
        for (ssize_t n; (n = ::read(channel[0], buffer, sizeof(buffer))) != 0;)
            if (n > 0)
                heard.append(buffer, n);
            else if (errno != EINTR)
                break;
        ::close(channel[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        SetChoice(kept);
        QCOMPARE(QString::fromUtf8(heard), result.arg(dir.path()));
        // Nothing is left beside it; an earlier file is as it was.
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, earlier ? QStringList{QStringLiteral("零售单.pdf")} : QStringList());
        if (earlier) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before);
        }
    }

    // A job goes to the printer in force or nowhere: the chosen one, or, where none was ever
    // chosen, the system's default. A chosen printer that is gone (or a name the print system
    // never knew) gets a message and nothing, never another printer: a slip or page run is told
    // where to choose another, F4 "打印机无效". A raw queue prints no page: a slip is refused
    // with why, while the drawer pulse still goes.
    void jobGoesToThePrinterInForceOrNowhere_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("slipError");
        QTest::addColumn<QString>("drawer");
        QTest::addColumn<QStringList>("jobs"); // printer and format of each job, in order
        const QStringList both{QStringLiteral("HCPDF"), QStringLiteral("RAWQ")};
        QTest::newRow("never chosen: the default") << both << QString() << QString() << QString()
                                                   << QStringList{"HCPDF application/pdf", "HCPDF application/vnd.cups-raw"};
        QTest::newRow("chosen raw queue deleted") << QStringList{"HCPDF"} << "RAWQ" << PrinterGoneText("RAWQ")
                                                  << "打印机无效" << QStringList();
        QTest::newRow("chosen PDF queue deleted, raw left") << QStringList{"RAWQ"} << "HCPDF" << PrinterGoneText("HCPDF")
                                                            << "打印机无效" << QStringList();
        QTest::newRow("a name never known") << both << "NOSUCH" << PrinterGoneText("NOSUCH") << "打印机无效" << QStringList();
        QTest::newRow("raw queue chosen") << both << "RAWQ" << RawQueueText("RAWQ") << QString()
                                          << QStringList{"RAWQ application/vnd.cups-raw"};
    }

    void jobGoesToThePrinterInForceOrNowhere()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, chosen);
        QFETCH(QString, slipError);
        QFETCH(QString, drawer);
        QFETCH(QStringList, jobs);
        const PrintChoice kept = CurrentChoice();
        PrintChoice choice = kept;
        choice.file.clear();
        choice.printer = chosen; // chosen in 打印设置 while it was there
        SetChoice(choice);
        SpoolerScript spooler(installed);
        spooler.setFormats(QStringLiteral("RAWQ"), {QByteArrayLiteral("application/vnd.cups-raw")});
        JobWatch::instance().clear();
        QString got;
        try {
            auto job = PrintJob::beginFormPages(QStringLiteral("单据打印"), QSizeF(100, 55));
            job->painter().drawText(QPointF(500, 500), QStringLiteral("零售单"));
            job->end();
        } catch (const qz::dao::EngineError& e) {
            QCOMPARE(e.number(), 482);
            got = e.text();
        }
        QCOMPARE(got, slipError);
        QCOMPARE(OpenCashDrawer(), drawer);
        QStringList sent;
        for (const SpoolerScript::Job& job : spooler.jobs())
            sent << job.printer + QLatin1Char(' ') + QString::fromLatin1(job.format);
        QCOMPARE(sent, jobs);
        SetChoice(kept);
    }

    void previewUnderScriptIsRecordedAsPdf()
    {
        QTemporaryDir dir;
        PrintScript outer(dir.filePath("outer"));
        PrintScript script(dir.path());
        Pages doc(3);
        ShowPreview(doc, nullptr);
        QCOMPARE(doc.drawn, QList<int>({0, 1, 2}));
        QCOMPARE(script.previewTitles(), QStringList({"库存列表"}));
        QCOMPARE(script.files(), QStringList({dir.filePath("preview1.pdf")}));
        QVERIFY(outer.files().isEmpty()); // the innermost script answers
        const QString text = PrintScript::pdfText(script.files().first());
        QVERIFY(text.contains(QStringLiteral("预览第1页")) && text.contains(QStringLiteral("预览第3页")));
    }

    // The program's preview draws the page it shows, not the thousand after it; its print goes
    // where its own dialog said and leaves the printer set-up's choice as it was.
    void previewDrawsOnlyWhatItShows()
    {
        const PrintChoice kept = CurrentChoice();
        PrintChoice never = kept;
        never.printer.clear(); // the set-up never used: the dialog starts on the system's default
        never.file.clear();
        SetChoice(never);
        Pages doc(300);
        QTemporaryDir dir;
        const QString chosen = dir.filePath(QStringLiteral("本次.pdf"));
        {
            // Named in the print's own dialog, which asks before it lets a file be replaced.
            QFile earlier(chosen);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        int pagesShown = 0;
        QString label;
        bool offered = false;
        QTimer::singleShot(0, qApp, [&] {
            QDialog* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!window)
                return;
            if (QWidget* page = window->findChild<QWidget*>(QStringLiteral("previewPage")))
                page->grab();
            pagesShown = int(doc.drawn.size());
            for (QLabel* l : window->findChildren<QLabel*>())
                label += l->text();
            // The next page is drawn when it is asked for.
            for (QPushButton* b : window->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("下页"))
                    b->click();
            window->findChild<QWidget*>(QStringLiteral("previewPage"))->grab();
            qz::print::test::answerPrintDialogWithPdf(chosen, &offered);
            for (QPushButton* b : window->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("打印 &P"))
                    b->click();
            window->reject();
        });
        ShowPreview(doc, nullptr);
        QCOMPARE(pagesShown, 1);
        QCOMPARE(label, QStringLiteral("第1页/共300页"));
        QCOMPARE(doc.drawn.mid(0, 2), QList<int>({0, 1}));
        QVERIFY(offered);
        QCOMPARE(PrintScript::pdfText(chosen).count(QChar('\f')), 300);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("本次-2.pdf"))));
        QVERIFY(!ChosenDestination().toFile()); // the preview's choice was its print's only
        SetChoice(kept);
    }

    // After a start that failed (no printer and no file named, a folder not there), the next
    // print to a file works: a failure leaves nothing set.
    void failedStartLeavesNothingBehind()
    {
        PrintChoice never = CurrentChoice();
        never.printer.clear(); // a desk whose set-up was never used
        SetChoice(never);
        SpoolerScript none({});
        qz::ui::CommonDialogScript dialogs;
        dialogs.cancel(); // no printer: the clerk is asked for a file and names none
        try {
            PrintJob::begin(QStringLiteral("单据"));
            QFAIL("a job without any printer started");
        } catch (const qz::dao::EngineError& e) {
            QCOMPARE(e.number(), 482);
            QCOMPARE(e.text(), QStringLiteral("打印机错误：没有安装打印机"));
        }
        QCOMPARE(dialogs.shown().size(), 1);
        QVERIFY_THROWS_EXCEPTION(qz::dao::EngineError,
                                 PrintJob::beginPdf(QStringLiteral("x"), QStringLiteral("/nonexistent-folder/qz/x.pdf")));
        QTemporaryDir dir;
        Destination file;
        file.file = dir.filePath(QStringLiteral("出.pdf"));
        file.layout = ChosenLayout();
        auto job = PrintJob::begin(QStringLiteral("单据"), file);
        job->painter().drawText(QPointF(100, 100), QStringLiteral("写入了"));
        job->end();
        QVERIFY(PrintScript::pdfText(file.file).contains(QStringLiteral("写入了")));
    }

    // What the spooler does with a page: taken (one PDF job with its paper), refused (with
    // the reason in Chinese or none at all, never the spooler's English), or thrown out after.
    void spoolerFate_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("english");
        QTest::addColumn<int>("fate");
        QTest::addColumn<QString>("error");
        QTest::newRow("taken") << 0 << QString() << int(JobFate::Queued) << QString();
        QTest::newRow("queue not accepting") << 0x0506 << "Destination \"SLIPS\" is not accepting jobs." << int(JobFate::Queued)
                                             << "打印机错误：打印机暂不接受打印作业";
        QTest::newRow("spooler stopped") << 0x0502 << "Connection refused" << int(JobFate::Queued)
                                         << "打印机错误：打印服务没有运行";
        QTest::newRow("reason without words") << 0x0500 << "Internal server error" << int(JobFate::Queued)
                                              << "打印机错误";
        QTest::newRow("aborted once taken") << 0 << QString() << int(JobFate::Aborted) << "打印机错误：打印作业已中止";
    }

    void spoolerFate()
    {
        QFETCH(int, status);
        QFETCH(QString, english);
        QFETCH(int, fate);
        QFETCH(QString, error);
        SpoolerScript spooler({QStringLiteral("SLIPS")});
        spooler.refuse(status, english);
        spooler.setFate(JobFate(fate));
        QVERIFY(UsePrinter(QStringLiteral("SLIPS")));
        QString got;
        try {
            auto job = PrintJob::beginForm(QStringLiteral("单据打印"), QSizeF(240, 140));
            QCOMPARE(job->toPrinterFile(), false);
            job->painter().drawText(QPointF(500, 500), QStringLiteral("入库单"));
            job->end();
        } catch (const qz::dao::EngineError& e) {
            QCOMPARE(e.number(), 482);
            got = e.text();
        }
        QCOMPARE(got, error);
        if (status == 0) {
            QCOMPARE(spooler.jobs().size(), 1);
            const SpoolerScript::Job& job = spooler.jobs().first();
            QCOMPARE(job.printer, QStringLiteral("SLIPS"));
            QCOMPARE(job.format, QByteArray("application/pdf"));
            QVERIFY(job.data.startsWith("%PDF"));
            QVERIFY(job.options.contains(qMakePair(QByteArray("media"), QByteArray("Custom.240x140mm"))));
        } else {
            QVERIFY(spooler.jobs().isEmpty());
        }
    }

    // A printer still working through jobs handed to it before a run is not called switched
    // off: once one of them has come out within the run's time, the clerk hears how many are
    // still ahead, or, where the queue does not show other users' jobs, that some are; once a
    // page of the run itself has, nothing. With none of them out, the run is told as not come
    // out.
    void busyPrinterIsNotCalledOff_data()
    {
        QTest::addColumn<int>("ahead");    // jobs handed to the printer before the run
        QTest::addColumn<int>("pages");    // the run's
        QTest::addColumn<int>("out");      // the job that came out (from 1), 0 none
        QTest::addColumn<bool>("showsOthers");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("one of three ahead out")
            << 3 << 1 << 1 << true
            << QStringList{"打印机“SLIPS”前面还有2个打印任务，这次打印将在它们之后打出，请不要重复打印。"};
        QTest::newRow("others' jobs not shown")
            << 3 << 1 << 1 << false << QStringList{"打印机“SLIPS”前面还有打印任务，这次打印将在它们之后打出，请不要重复打印。"};
        QTest::newRow("none out") << 3 << 1 << 0 << true
                                  << QStringList{"打印机“SLIPS”还没有打出这次打印（可能没有开机或没有连接），打印机恢复后将打出，"
                                                 "请不要重复打印。打印机报告：Printer not responding"};
        QTest::newRow("a page of the run out") << 0 << 3 << 1 << true << QStringList();
    }

    void busyPrinterIsNotCalledOff()
    {
        QFETCH(int, ahead);
        QFETCH(int, pages);
        QFETCH(int, out);
        QFETCH(bool, showsOthers);
        QFETCH(QStringList, told);
        qint64 now = 0;
        QStringList heard;
        struct Restore {
            ~Restore()
            {
                SetPrinterNotice(nullptr);
                JobWatch::instance().clear();
                JobWatch::instance().setClock(nullptr);
            }
        } restore;
        JobWatch::instance().clear();
        JobWatch::instance().setClock([&] { return now; });
        SetPrinterNotice([&](const QString&, const QString& text, NoticeKind) { heard << text; });
        SpoolerScript spooler({QStringLiteral("SLIPS")});
        QVERIFY(UsePrinter(QStringLiteral("SLIPS")));
        spooler.setAnswering(QStringLiteral("SLIPS"), false, QStringLiteral("Printer not responding"));
        spooler.setShowsOthers(QStringLiteral("SLIPS"), showsOthers);
        for (int k = 0; k < ahead; ++k)
            QVERIFY(spooler.submit(QStringLiteral("SLIPS"), QStringLiteral("别处的打印"), "application/pdf", "%PDF-", {}).accepted());
        auto job = PrintJob::beginFormPages(QStringLiteral("单据打印"), QSizeF(100, 55));
        for (int p = 1; p <= pages; ++p) {
            if (p > 1)
                job->nextPage();
            job->painter().drawText(QPointF(500, 500), QStringLiteral("零售单"));
        }
        job->end();
        if (out > 0)
            spooler.setJobFate(out, JobFate::Printed);
        now += JobWatch::RunBoundMs(pages);
        QVERIFY(JobWatch::instance().lookNow());
        QCOMPARE(heard, told);
    }

    // A run of five pages whose first page comes out and no other (the printer stops): told once
    // the four pages left have had their time from the look that saw the first out, neither
    // sooner nor later; a run stopped at once is told within its own bound. The looks come
    // every second, oftener than the watch would take them.
    void runStoppedAfterItsFirstPage_data()
    {
        QTest::addColumn<int>("firstOut"); // ms after the hand-over
        QTest::newRow("first page out at once") << 0;
        QTest::newRow("first page out after 12 s") << 12000;
    }

    void runStoppedAfterItsFirstPage()
    {
        QFETCH(int, firstOut);
        qint64 now = 0;
        QStringList heard;
        WatchOnTestClock watch(now, heard);
        SpoolerScript spooler({QStringLiteral("SLIPS")});
        QVERIFY(UsePrinter(QStringLiteral("SLIPS")));
        spooler.setAnswering(QStringLiteral("SLIPS"), false, QStringLiteral("Printer not responding"));
        printRun(5);
        QCOMPARE(spooler.jobs().size(), 5);
        qint64 told = -1;
        for (; now <= 120000 && told < 0; now += 1000) {
            if (now == firstOut)
                spooler.setJobFate(1, JobFate::Printed);
            QVERIFY(JobWatch::instance().lookNow());
            if (!heard.isEmpty())
                told = now;
        }
        QCOMPARE(heard, QStringList{JobWatch::LateText(QStringLiteral("SLIPS"), QStringLiteral("Printer not responding"))});
        QCOMPARE(told, firstOut + JobWatch::RunBoundMs(4));
        if (firstOut == 0)
            QVERIFY(told <= JobWatch::RunBoundMs(5));
    }

    // Pages of a run the print system cancels or aborts are named, with why, where other pages
    // of the run are still to come (printing the run again would give those twice), came out,
    // or were named before (the last page of a run lost page by page is no whole print); a run
    // lost whole is told as a whole. Only a cancelled page promises the others: a queue that
    // aborted one on an error may abort the rest as well. A run printed from its page 4 names
    // its pages as printed.
    void lostPagesAreNamed_data()
    {
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<QList<int>>("printed"); // jobs of the run, from 1
        QTest::addColumn<QList<int>>("cancelled");
        QTest::addColumn<QList<int>>("aborted");
        QTest::addColumn<QList<int>>("later"); // aborted after the first look
        QTest::addColumn<QStringList>("told");
        QTest::newRow("page 2 of 3 cancelled, the others waiting")
            << 1 << QList<int>{} << QList<int>{2} << QList<int>{} << QList<int>{}
            << QStringList{"打印机“SLIPS”上这次打印的第2页已被取消（由用户取消），没有打印，其余各页仍会打出。"};
        QTest::newRow("pages 1 and 2 aborted, page 3 waiting")
            << 1 << QList<int>{} << QList<int>{} << QList<int>{1, 2} << QList<int>{}
            << QStringList{"打印机“SLIPS”上这次打印的第1–2页出错中止（Printer not responding），没有打印。"};
        QTest::newRow("pages 1 and 2 aborted, then page 3")
            << 1 << QList<int>{} << QList<int>{} << QList<int>{1, 2} << QList<int>{3}
            << QStringList{"打印机“SLIPS”上这次打印的第1–2页出错中止（Printer not responding），没有打印。",
                           "打印机“SLIPS”上这次打印的第3页出错中止（Printer not responding），没有打印。"};
        QTest::newRow("page 1 cancelled, then pages 2 and 3 aborted")
            << 1 << QList<int>{} << QList<int>{1} << QList<int>{} << QList<int>{2, 3}
            << QStringList{"打印机“SLIPS”上这次打印的第1页已被取消（由用户取消），没有打印，其余各页仍会打出。",
                           "打印机“SLIPS”上这次打印的第2–3页出错中止（Printer not responding），没有打印。"};
        QTest::newRow("the last page cancelled, the others printed")
            << 1 << QList<int>{1, 2} << QList<int>{3} << QList<int>{} << QList<int>{}
            << QStringList{"打印机“SLIPS”上这次打印的第3页已被取消（由用户取消），没有打印。"};
        QTest::newRow("printed from page 4: its second page cancelled")
            << 4 << QList<int>{} << QList<int>{2} << QList<int>{} << QList<int>{}
            << QStringList{"打印机“SLIPS”上这次打印的第5页已被取消（由用户取消），没有打印，其余各页仍会打出。"};
        QTest::newRow("every page cancelled")
            << 1 << QList<int>{} << QList<int>{1, 2, 3} << QList<int>{} << QList<int>{}
            << QStringList{"打印机“SLIPS”上的这次打印已被取消（由用户取消），没有打印。"};
        QTest::newRow("every page aborted")
            << 1 << QList<int>{} << QList<int>{} << QList<int>{1, 2, 3} << QList<int>{}
            << QStringList{"打印机“SLIPS”上的这次打印出错中止（Printer not responding），没有打印。"};
    }

    void lostPagesAreNamed()
    {
        QFETCH(int, firstPage);
        QFETCH(QList<int>, printed);
        QFETCH(QList<int>, cancelled);
        QFETCH(QList<int>, aborted);
        QFETCH(QList<int>, later);
        QFETCH(QStringList, told);
        qint64 now = 0;
        QStringList heard;
        WatchOnTestClock watch(now, heard, true);
        SpoolerScript spooler({QStringLiteral("SLIPS")});
        QVERIFY(UsePrinter(QStringLiteral("SLIPS")));
        spooler.setAnswering(QStringLiteral("SLIPS"), false);
        printRun(3, firstPage);
        for (int job : printed)
            spooler.setJobFate(job, JobFate::Printed);
        for (int job : cancelled)
            spooler.setJobFate(job, JobFate::Cancelled, QStringLiteral("由用户取消"));
        for (int job : aborted)
            spooler.setJobFate(job, JobFate::Aborted, QStringLiteral("Printer not responding"));
        now += JobWatch::MomentMs;
        QVERIFY(JobWatch::instance().lookNow());
        for (int job : later)
            spooler.setJobFate(job, JobFate::Aborted, QStringLiteral("Printer not responding"));
        now += JobWatch::AgainMs;
        JobWatch::instance().lookNow();
        QCOMPARE(heard, told);
        const bool waits = printed.size() + cancelled.size() + aborted.size() + later.size() < 3;
        QCOMPARE(JobWatch::instance().documentWaiting(QStringLiteral("单据")), waits);
    }

    // A job never seen printed that the print system then no longer knows: where it keeps its
    // finished jobs on record (a finished job of any printer is listed, or the watch saw one of
    // its own finish), it let go of this one unfinished (a print service that ended before it
    // wrote the job down): told, whether the clerk heard of it before or not, a run of five
    // pages once. Where it keeps no record, a job forgets itself as it prints: only one the
    // clerk was told of as not out is told, and in words that hold whether it came out or not.
    // Where other pages of the run came out or are still to come, the pages lost are named by
    // number, as printing the run again would give the others twice.
    void jobNoLongerQueuedIsTold_data()
    {
        QTest::addColumn<QString>("recordAt"); // the printer of a job finished earlier; empty: none
        QTest::addColumn<bool>("toldBefore");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QList<int>>("seenOut"); // pages seen printed first, then forgotten too
        QTest::addColumn<QList<int>>("gone");    // pages no longer known; empty: every page
        QTest::addColumn<QStringList>("told");
        const QString gone = QStringLiteral("SLIPS!打印机“SLIPS”上的这次打印已不在打印队列中，不能确定是否已打出。"
                                            "请先查看打印机，确实没有打出再重新打印。");
        const auto pagesGone = [](const QString& pages) {
            return QStringLiteral("SLIPS!打印机“SLIPS”上这次打印的第%1页已不在打印队列中，不能确定是否已打出。"
                                  "请先查看打印机上有没有打出第%1页。")
                .arg(pages);
        };
        const QList<int> none;
        QTest::newRow("no record kept, told as not out") << "" << true << 1 << none << none << QStringList{"SLIPS|", gone};
        QTest::newRow("no record kept, never told of") << "" << false << 1 << none << none << QStringList();
        QTest::newRow("record kept, told as not out") << "SLIPS" << true << 1 << none << none << QStringList{"SLIPS|", gone};
        QTest::newRow("record kept, never told of") << "SLIPS" << false << 1 << none << none << QStringList{gone};
        QTest::newRow("record kept, a run of 5 never told of") << "SLIPS" << false << 5 << none << none << QStringList{gone};
        QTest::newRow("record kept of another printer only, never told of")
            << "OTHER" << false << 1 << none << none << QStringList{gone};
        QTest::newRow("page 1 seen printed, then it and pages 2-5 lost")
            << "" << false << 5 << QList<int>{1} << none << QStringList{pagesGone(QStringLiteral("2–5"))};
        QTest::newRow("no record kept, told as not out, page 2 of 3 lost")
            << "" << true << 3 << none << QList<int>{2} << QStringList{pagesGone(QStringLiteral("2"))};
    }

    void jobNoLongerQueuedIsTold()
    {
        QFETCH(QString, recordAt);
        QFETCH(bool, toldBefore);
        QFETCH(int, pages);
        QFETCH(QList<int>, seenOut);
        QFETCH(QList<int>, gone);
        QFETCH(QStringList, told);
        qint64 now = 0;
        QStringList heard;
        WatchOnTestClock watch(now, heard, false, true);
        SpoolerScript spooler({QStringLiteral("SLIPS"), QStringLiteral("OTHER")});
        QVERIFY(UsePrinter(QStringLiteral("SLIPS")));
        int first = 1;
        if (!recordAt.isEmpty()) {
            // A job printed earlier, still on record.
            QVERIFY(spooler.submit(recordAt, QStringLiteral("单据打印"), "application/pdf", "%PDF-", {}).accepted());
            first = 2;
        }
        spooler.setAnswering(QStringLiteral("SLIPS"), false);
        printRun(pages);
        if (!seenOut.isEmpty()) {
            for (int page : seenOut)
                spooler.setJobFate(first + page - 1, JobFate::Printed);
            now += JobWatch::MomentMs;
            QVERIFY(JobWatch::instance().lookNow());
            QVERIFY(heard.isEmpty());
        }
        if (toldBefore) {
            now += JobWatch::RunBoundMs(pages);
            QVERIFY(JobWatch::instance().lookNow());
            QCOMPARE(heard.size(), 1);
            heard.clear();
        }
        // The service loses them, and forgets what it printed of the run too.
        QList<int> lost = gone;
        for (int page = 1; gone.isEmpty() && page <= pages; ++page)
            lost << page;
        for (int page : lost + seenOut)
            spooler.setJobFate(first + page - 1, JobFate::Gone);
        now += JobWatch::AgainMs;
        QVERIFY(JobWatch::instance().lookNow());
        QCOMPARE(heard, told);
        const bool waits = pages > int((lost + seenOut).size());
        QCOMPARE(JobWatch::instance().documentWaiting(QStringLiteral("单据")), waits);
        QCOMPARE(JobWatch::instance().lookNow(), waits);
    }

    // A print service that takes requests and answers none (a stopped scheduler). Where it does
    // not answer before the hand-over, a slip and the drawer are refused in its words and
    // nothing is handed over. Where it stops answering once it created the job, the job is
    // never told as not printed: it is followed as a print whose fate is not known (a pulse as
    // on its way, in the drawer's words), the clerk is told once, and printing it again is asked
    // about first; F4 again says the pulse is on its way and sends nothing, at the default
    // printer too (no printer named: the service that does not answer names none). Pressed
    // again while it does not answer, nothing is handed over; answering again, the notice goes,
    // what it took comes out once, and the next press prints.
    void silentServiceHandsOverNothingTwice_data()
    {
        QTest::addColumn<bool>("drawer");
        QTest::addColumn<bool>("atHandOver"); // it stops answering once the job is created
        QTest::addColumn<bool>("named");      // a printer chosen (else the default one)
        QTest::addColumn<QString>("said");    // what the first press says
        const QString onItsWay = QStringLiteral("打印服务没有响应，打印机“SLIPS”的钱箱将在打印服务恢复后打开，请不要重复开钱箱。");
        QTest::newRow("slip, not answering") << false << false << true
                                             << QStringLiteral("打印机错误：打印服务没有响应，没有打印，请稍后再打印。");
        QTest::newRow("slip, stops answering once its job is created") << false << true << true << QString();
        QTest::newRow("drawer, not answering") << true << false << true << QStringLiteral("打印机错误：打印服务没有响应，钱箱没有打开。");
        QTest::newRow("drawer, stops answering once its pulse is taken") << true << true << true << onItsWay;
        QTest::newRow("drawer on the default printer, stops answering once its pulse is taken")
            << true << true << false << onItsWay;
    }

    void silentServiceHandsOverNothingTwice()
    {
        QFETCH(bool, drawer);
        QFETCH(bool, atHandOver);
        QFETCH(bool, named);
        QFETCH(QString, said);
        const QString refused = drawer ? (atHandOver ? said : QStringLiteral("打印机错误：打印服务没有响应，钱箱没有打开。"))
                                       : QStringLiteral("打印机错误：打印服务没有响应，没有打印，请稍后再打印。");
        qint64 now = 0;
        QStringList heard;
        WatchOnTestClock watch(now, heard, false, true);
        SpoolerScript spooler({QStringLiteral("SLIPS")});
        const PrintChoice kept = CurrentChoice();
        const auto restore = qScopeGuard([&] { SetChoice(kept); });
        QVERIFY(UsePrinter(QStringLiteral("SLIPS")));
        if (!named) {
            PrintChoice none = CurrentChoice();
            none.printer.clear();
            SetChoice(none);
        }
        const auto press = [&]() -> QString {
            if (drawer)
                return OpenCashDrawer();
            try {
                printRun(1);
            } catch (const qz::dao::EngineError& e) {
                return e.text();
            }
            return {};
        };
        if (atHandOver)
            spooler.silenceAtNextHandOver();
        else
            spooler.setSilent(true);
        QCOMPARE(press(), said);
        const QString unknown = drawer ? said : QStringLiteral("打印服务没有响应，暂时不能得知打印机“SLIPS”上的这次打印是否已打出，请不要重复打印。");
        const QStringList toldOnce = atHandOver ? QStringList{QStringLiteral("SLIPS|") + unknown} : QStringList();
        QCOMPARE(heard, toldOnce);
        QCOMPARE(spooler.jobs().size(), atHandOver ? 1 : 0);
        {
            qz::ui::MessageBoxScript boxes;
            boxes.answer(qz::ui::Answer::Yes); // the clerk prints it again all the same
            if (!drawer)
                QVERIFY(MayPrintAgain(QStringLiteral("单据"), QStringLiteral("零售单"), nullptr));
            QCOMPARE(boxes.shown().size(), !drawer && atHandOver ? 1 : 0);
            QCOMPARE(press(), refused);
        }
        now += JobWatch::MomentMs;
        JobWatch::instance().lookNow(); // not answered: nothing more is known, nor told
        QCOMPARE(heard, toldOnce);
        QCOMPARE(spooler.jobs().size(), atHandOver ? 1 : 0);

        spooler.setSilent(false);
        now += JobWatch::AgainMs;
        JobWatch::instance().lookNow();
        QCOMPARE(heard, atHandOver ? toldOnce + QStringList{QStringLiteral("SLIPS|")} : QStringList());
        QVERIFY(!JobWatch::instance().documentWaiting(QStringLiteral("单据")));
        QCOMPARE(press(), QString());
        QCOMPARE(spooler.jobs().size(), atHandOver ? 2 : 1);
    }

    // A notice that turns the event loop (as one that slides may) lets a look be applied and a
    // job be followed inside the telling of a look's findings: here the notice itself looks and
    // follows a slip, at one of the look's tells. Two slips held at printers that do not
    // answer, a service that answers again after it did not (its notice at a third printer
    // goes), and a job lost: each is told once, the service's words do not stay, and the watch
    // answers afterwards as it would have without the notice's doing.
    void watchReenteredFromItsTells_data()
    {
        QTest::addColumn<int>("at"); // the tell of the look inside which the notice acts
        QTest::newRow("inside the first printer's words") << 0;
        QTest::newRow("inside the service's notice going") << 2;
        QTest::newRow("inside the lost job's words") << 3;
    }

    void watchReenteredFromItsTells()
    {
        QFETCH(int, at);
        qint64 now = 0;
        QStringList heard;
        WatchOnTestClock watch(now, heard, false, true);
        SpoolerScript spooler({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        const PrintChoice kept = CurrentChoice();
        const auto restore = qScopeGuard([&] { SetChoice(kept); });
        spooler.setState(QStringLiteral("A"), PrinterState::Unreachable);
        spooler.setState(QStringLiteral("B"), PrinterState::Unreachable);
        const auto printAt = [](const QString& printer, const QString& document) {
            QVERIFY(UsePrinter(printer));
            printRun(1, 1, document);
        };
        printAt(QStringLiteral("A"), QStringLiteral("单据A"));
        printAt(QStringLiteral("B"), QStringLiteral("单据B"));
        printAt(QStringLiteral("B"), QStringLiteral("单据L"));
        spooler.setJobFate(3, JobFate::Cancelled, QStringLiteral("由用户取消"));
        spooler.silenceAtNextHandOver();
        printAt(QStringLiteral("C"), QStringLiteral("单据C"));
        const QString silent = QStringLiteral("C|") + JobWatch::SilentText(QStringLiteral("C"));
        QCOMPARE(heard, QStringList{silent});
        spooler.setSilent(false);
        QVERIFY(UsePrinter(QStringLiteral("A")));

        // The notice acts inside the at-th tell of the next look.
        int tells = 0;
        bool acted = false;
        SetPrinterNotice([&](const QString& printer, const QString& text, NoticeKind kind) {
            heard << printer + (kind == NoticeKind::Lost ? QStringLiteral("!") : QStringLiteral("|")) + text;
            if (acted || tells++ != at)
                return;
            acted = true;
            JobWatch::instance().lookNow();
            printRun(1); // 单据, at A
        });
        now += JobWatch::MomentMs;
        QVERIFY(JobWatch::instance().lookNow());
        QVERIFY(acted);
        const QString heldA = QStringLiteral("A|") + JobWatch::HeldText(QStringLiteral("A"), JobWatch::Kind::Pages, false);
        const QString heldB = QStringLiteral("B|") + JobWatch::HeldText(QStringLiteral("B"), JobWatch::Kind::Pages, false);
        const QString lost = QStringLiteral("B!") + JobWatch::LostText(QStringLiteral("B"), JobWatch::Kind::Pages, true,
                                                                        QStringLiteral("由用户取消"));
        QCOMPARE(heard, (QStringList{silent, heldA, heldB, QStringLiteral("C|"), lost}));
        for (const char* document : {"单据A", "单据B", "单据"})
            QVERIFY2(JobWatch::instance().documentWaiting(QString::fromUtf8(document)), document);
        QVERIFY(!JobWatch::instance().documentWaiting(QStringLiteral("单据C")));
        QVERIFY(!JobWatch::instance().documentWaiting(QStringLiteral("单据L")));

        // A prints what it held: its notice goes, once; B's stays.
        heard.clear();
        spooler.setState(QStringLiteral("A"), PrinterState::Ready);
        now += JobWatch::AgainMs;
        QVERIFY(JobWatch::instance().lookNow());
        QCOMPARE(heard, QStringList{QStringLiteral("A|")});
        QVERIFY(!JobWatch::instance().documentWaiting(QStringLiteral("单据")));
        QVERIFY(JobWatch::instance().documentWaiting(QStringLiteral("单据B")));
    }

    void pdfTextOfMissingFileIsEmpty()
    {
        QVERIFY(PrintScript::pdfText(QStringLiteral("/nonexistent/x.pdf")).isEmpty());
    }
};

QTEST_MAIN(tst_PrintLayer)
#include "tst_printlayer.moc"
