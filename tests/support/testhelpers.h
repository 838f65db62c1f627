// What the tests that drive windows and data files all set up the same way: boxes that never
// wait for a person, the recorded alerts, a data file opened into the shared objects, and a
// logged-in operator.
#pragma once

#include "data/document.h"
#include "support/testhome.h"

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <QStringList>

#include <functional>

namespace qz::dao {
class Database;
}

namespace qz::test {

// For initTestCase: message boxes answer from their scripts (or close) instead of blocking, and
// toasts slide in and out in one step, so that no test waits on a person or the clock. A test
// function runs outside any event loop and turns it by hand: those turns are the top of the loop
// (ui::RunAtTopOfEventLoop), a dialog's loop is one level above them.
void useScriptedBoxes();

// The texts of the recorded alerts, oldest first.
QStringList alertTexts();

// Forgets the recorded alerts and the state that drops a repeated alert text.
void clearAlerts();

// SHA-256 of a file's bytes; empty when it cannot be read.
QByteArray fileHash(const QString& path);

// Drops the shared data objects and starts the session from its defaults.
void resetSession();

// Opens the data file at path as the main workspace and database of Shared() (after releasing
// whatever was open), without the checks and recordsets of the full opening.
void openSharedDatabase(const QString& path);

// Writes into the data file at path a sale (XS2603010, drug 1010001) whose one line another tool
// wrote with amounts beyond the money range (1e300), then overwrites the one page of the sales
// headers: what a repair, compaction or restore stands in for from lines it cannot add up.
void AddSaleBeyondTheMoneyRange(const QString& path);

// Puts the shared UsersRs on the operator's row and makes them the current operator.
void logIn(const QString& name);

// A document of the kind with one line, as a window hands it to the store: room 01 (a transfer
// on to 02), a stock-in or a return from the supplier 供货甲, a sale to 客户甲, dated today; the
// line's cells, and its quantity under the kind's quantity column.
data::Document oneLineDocument(data::DocumentKind kind, QVariantMap cells, double quantity);

// What another program puts in place of the data file: a copy of the open data file as it is
// now, changed by the statements, its seats cleared.
bool writeReplacement(const QString& copy, const QStringList& changes);

// Another program (a separate process) copies the replacement over the data file, by a rename.
bool replaceDataFileWith(const QString& replacement);

// A real question box (no script answers it) met by one key as a person presses it: once a
// message box whose text is `text` is up with the keyboard, key (with mods) goes to its focus.
// Arm it before the code that asks; read it after that code has gone on.
class KeyForRealBox {
public:
    KeyForRealBox(const QString& text, int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
    // The same for the first box whose text fits (a text that names a file made meanwhile).
    KeyForRealBox(std::function<bool(const QString& text)> fits, int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
    ~KeyForRealBox();
    KeyForRealBox(const KeyForRealBox&) = delete;
    KeyForRealBox& operator=(const KeyForRealBox&) = delete;

    bool shown() const { return m_shown; }
    QString text() const { return m_text; } // the text of the box met

    // The one key closed the box. A box the key left open is closed (as Esc would) after a
    // generous wait, so that the test reports rather than hangs.
    bool closedByTheKey() const { return m_closed; }

private:
    QTimer* m_poll;
    bool m_shown = false;
    QString m_text;
    bool m_closed = false;
    bool m_wasNonBlocking = false;
};

// A private program folder with a fresh data file held open as the shared main database, as
// the login leaves it; the shared objects are released when it dies.
class SharedDataFile {
public:
    SharedDataFile();
    ~SharedDataFile();
    SharedDataFile(const SharedDataFile&) = delete;
    SharedDataFile& operator=(const SharedDataFile&) = delete;

    dao::Database& db();
    QString path() const { return m_path; }

    TestHome home;

private:
    QString m_path;
};

} // namespace qz::test
