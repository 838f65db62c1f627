/*
 * Drives the program's own global state for the tests: the message box script, the alert records,
 * data::Shared() and data::session(). A test opens a data file into Shared(), may log in once
 * UsersRs is open, and releases it again at the end. The replacement helpers instead take the
 * file's path from the session, so DataFilePath must be set before them. KeyForRealBox polls from
 * a timer, because the code that asks is blocked inside the box's own event loop.
 */
#include "support/testhelpers.h"

#include "alerts/AlertRecord.h"
#include "alerts/AlertState.h"
#include "alerts/fPopTip.h"
#include "data/documentkinds.h"
#include "data/filemaintenance.h"
#include "data/passwords.h"
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/workspace.h"
#include "platform/runtime/dates.h"
#include "platform/ui/looptop.h"
#include "platform/ui/messageboxscript.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QtTest>

#include <memory>

namespace qz::test {

void useScriptedBoxes()
{
    ui::MessageBoxScript::setNonBlocking(true);
    alerts::fPopTip::setInstantSlides(true);
    ui::SetOutermostLoopLevel(0);
}

QStringList alertTexts()
{
    QStringList out;
    for (const alerts::AlertRecord& r : alerts::AlertRecord::entries())
        out << r.text;
    return out;
}

void clearAlerts()
{
    alerts::AlertRecord::clear();
    alerts::AlertState::reset();
}

KeyForRealBox::KeyForRealBox(const QString& text, int key, Qt::KeyboardModifiers mods)
    : KeyForRealBox([text](const QString& shown) { return shown == text; }, key, mods)
{
}

KeyForRealBox::KeyForRealBox(std::function<bool(const QString& text)> fits, int key, Qt::KeyboardModifiers mods)
    : m_poll(new QTimer)
    , m_wasNonBlocking(ui::MessageBoxScript::isNonBlocking())
{
    // The member initialisers have already saved the earlier mode, which the destructor puts back;
    // a box has to block here to become the active modal widget.
    ui::MessageBoxScript::setNonBlocking(false);
    m_poll->setInterval(10);
    QObject::connect(m_poll, &QTimer::timeout, [this, fits, key, mods] {
        QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A tick that finds no fitting box, or one not yet active, does nothing, and the next
        // looks again 10 ms later.
        if (!box || !fits(box->text()) || !box->isActiveWindow())
            return;
        // Stopped before the key, since the wait below runs the event loop and another tick would
        // send a second key.
        m_poll->stop();
        m_shown = true;
        m_text = box->text();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : box.data(), Qt::Key(key), mods);
        // A button's access key clicks it a moment after the key.
        m_closed = QTest::qWaitFor([&box] { return !box || !box->isVisible(); }, 10000);
        // m_closed is already false here, so rejecting the box frees the caller without counting
        // as closed by the key.
        if (box && box->isVisible())
            box->reject();
    });
    m_poll->start();
}

KeyForRealBox::~KeyForRealBox()
{
    delete m_poll;
    ui::MessageBoxScript::setNonBlocking(m_wasNonBlocking);
}

QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // An empty but readable file still gives 32 bytes, so an empty result means only that opening
    // failed.
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

void AddSaleBeyondTheMoneyRange(const QString& path)
{
    // Kept outside the block so that the database handle is gone before the file is written to
    // directly.
    qint64 page = 0;
    {
        auto db = dao::Database::open(path, data::MainPassword());
        db->beginTrans();
        db->execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES ('1010001', '阿莫西林胶囊')"));
        db->execute(QStringLiteral("INSERT INTO \"药品销售\" (\"单号\", \"日期\") VALUES ('XS2603010', '2026-03-01 00:00:00')"));
        db->execute(QStringLiteral("INSERT INTO \"销售药品\" (\"单号\", \"Dindex\", \"编号\", \"批号\", \"数量\", \"进价合计\", "
                                   "\"售价合计\") VALUES ('XS2603010', 1, '1010001', 'B1', 5, 1e300, 1e300)"));
        db->commitTrans();
        // SQLite counts pages from 1: for root page 5 the write below starts at 4 * DataPageSize
        // plus half a page, and replaces eight bytes.
        page = db->scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '药品销售'")).toLongLong();
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek((page - 1) * dao::Database::DataPageSize + dao::Database::DataPageSize / 2));
    QCOMPARE(f.write(QByteArray(8, '\x5a')), 8);
}

void resetSession()
{
    data::Shared().release();
    data::session() = {};
}

void openSharedDatabase(const QString& path)
{
    auto& s = data::Shared();
    s.release();
    s.MainWorkspace = std::make_unique<dao::Workspace>();
    // MainDatabase is a pointer to what the workspace returns by reference, so the workspace is
    // stored first and must stay alive with it.
    s.MainDatabase = &s.MainWorkspace->openDatabase(path, data::MainPassword());
}

void logIn(const QString& name)
{
    // Needs UsersRs open, which openSharedDatabase() does not do; with no such name the check
    // returns before the operator is changed.
    QVERIFY(data::Shared().UsersRs->findFirst({{QStringLiteral("姓名"), dao::CompareOp::Equal, name}}));
    data::session().CurrentOperator = name;
}

SharedDataFile::SharedDataFile()
    : m_path(home.makeDataFile(QString(), QStringLiteral("qzData.dat"), QString(), rt::Today())) // the test's day
{
    openSharedDatabase(m_path);
}

SharedDataFile::~SharedDataFile()
{
    // Runs before home is destroyed, so the database is let go before its folder is removed.
    data::Shared().release();
}

dao::Database& SharedDataFile::db()
{
    return *data::Shared().MainDatabase;
}

data::Document oneLineDocument(data::DocumentKind kind, QVariantMap cells, double quantity)
{
    const data::DocumentKindInfo& info = data::KindInfo(kind);
    data::Document d;
    d.kind = kind;
    d.header = {{QStringLiteral("日期"), rt::Today()}, {QStringLiteral("行数"), 1}, {QStringLiteral("备注"), QString()}};
    if (!info.roomColumn.isEmpty())
        d.header.insert(info.roomColumn, QStringLiteral("01"));
    if (!info.targetRoomColumn.isEmpty())
        d.header.insert(info.targetRoomColumn, QStringLiteral("02"));
    if (kind == data::DocumentKind::Return)
        d.header.insert(QStringLiteral("单据类型"), data::ReturnToSupplier);
    if (!info.partnerColumn.isEmpty())
        d.header.insert(info.partnerColumn, kind == data::DocumentKind::Sale ? QStringLiteral("客户甲") : QStringLiteral("供货甲"));
    data::DocumentLine l;
    l.dindex = 1;
    l.cells = std::move(cells);
    // Replaces a value the caller's cells may already hold under the quantity column.
    l.cells.insert(info.quantityColumn, quantity);
    d.lines = {l};
    return d;
}

bool writeReplacement(const QString& copy, const QStringList& changes)
{
    if (!data::BackupDataFile(data::session().DataFilePath, copy).ok)
        return false;
    auto db = dao::Database::open(copy, data::MainPassword());
    // Comes before the changes, so a statement among them can add a seat that stays.
    db->execute(QStringLiteral("DELETE FROM \"NetUser\""));
    for (const QString& sql : changes)
        db->execute(sql);
    return true;
}

bool replaceDataFileWith(const QString& replacement)
{
    const QString file = data::session().DataFilePath;
    // The second "sh" is $0, so the replacement is $1 and the data file $2. The copy is made
    // beside the target as "$2.new", so the rename swaps in a complete file, and a failed cp
    // leaves the old one in place.
    return QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cp \"$1\" \"$2.new\" && mv \"$2.new\" \"$2\""),
                                                    QStringLiteral("sh"), replacement, file})
        == 0;
}

} // namespace qz::test
