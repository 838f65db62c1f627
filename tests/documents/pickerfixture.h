// What the picker tests share: a small catalogue whose names hold quotes and wildcards, batch
// rows in two store rooms, and a stand-in document window of the active-document contract with
// a grid as wide as the stock-in grid that records what a picker asks of it.
#pragma once

#include "platform/dao/database.h"
#include "shell/core/testdocumentwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QtTest>

#include <memory>

namespace qz::test {

// A key pressed where a person's key lands: on whatever has the focus.
inline void PressFocused(Qt::Key key)
{
    QWidget* f = QApplication::focusWidget();
    QVERIFY(f);
    QTest::keyClick(f, key);
}

// Presses the Enter that opens the batch chooser and, once the chooser has the keyboard,
// takes quantity q of its first batch from the keyboard (Enter on the batch, the quantity,
// Enter). True when the chooser had the keyboard.
inline bool EnterAndTakeBatchFromKeyboard(const QString& q)
{
    bool hadKeyboard = false;
    QTimer::singleShot(0, [&hadKeyboard, q] {
        hadKeyboard = QTest::qWaitFor([] {
            QWidget* w = QApplication::activeWindow();
            return w && QString::fromLatin1(w->metaObject()->className()).endsWith(QLatin1String("fAddToGrdSel"));
        });
        if (!hadKeyboard) {
            // Nothing reaches the chooser: close it so the test reports instead of hanging.
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            return;
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), q);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    PressFocused(Qt::Key_Return);
    return hadKeyboard;
}

// Keys typed on the X server's keyboard, one right after the other with no pause, as a quick
// clerk types them: they go to whichever window has the keyboard at that moment, as the window
// manager decides. False when there is no X server with xdotool to type them.
inline bool TypeAtOnce(const QStringList& keys)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty())
        return false;
    return QProcess::execute(xdotool, QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0")} + keys) == 0;
}

// The same keys at a clerk's rhythm: milliseconds apart, typed while the program runs on (the
// typing goes on in a process of its own; the test waits for what the keys lead to, not for the
// typing). The process is returned started; null when there is no X server with xdotool.
inline std::unique_ptr<QProcess> TypeInRhythm(const QStringList& keys, int milliseconds)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty())
        return nullptr;
    auto typing = std::make_unique<QProcess>();
    typing->start(xdotool, QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QString::number(milliseconds)} + keys);
    if (!typing->waitForStarted())
        return nullptr;
    return typing;
}

// A batch chooser still open when keys meant for it went elsewhere would wait for good: while
// one lives, a chooser (any modal window) still open after a few seconds is closed, and the test
// reports instead of hanging.
class CloseStuckChooser {
public:
    explicit CloseStuckChooser(int milliseconds = 5000)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        m_timer.start(milliseconds);
    }

private:
    QTimer m_timer;
};

// The keys of one pick from the Enter that leads to the batch chooser on, as a clerk types
// them on the X server's keyboard: for a drug that stops at its unit, Enter there and Down to the
// loose unit (already shown at the till); Enter, which opens the chooser on its list; the
// quantity 1 typed at once; Enter to the quantity box; 1 taken back and an Enter on the empty
// box; 2 and Enter. What the chooser hands back is 2.
inline QStringList ChooserKeys(bool unitStop)
{
    QStringList keys;
    if (unitStop)
        keys << QStringLiteral("Return") << QStringLiteral("Down");
    keys << QStringLiteral("Return") << QStringLiteral("1") << QStringLiteral("Return") << QStringLiteral("BackSpace")
         << QStringLiteral("Return") << QStringLiteral("2") << QStringLiteral("Return");
    return keys;
}

// The rhythms a clerk types in, milliseconds between two keys: a burst, quick, steady, slow.
inline const QList<int>& Rhythms()
{
    static const QList<int> rhythms{0, 30, 100, 300};
    return rhythms;
}

// The columns unitStop and ms, a row for each with and without a stop at the unit.
inline void AddChooserRhythmRows()
{
    QTest::addColumn<bool>("unitStop");
    QTest::addColumn<int>("ms");
    for (bool unitStop : {true, false})
        for (int ms : Rhythms())
            QTest::addRow("%s, %d ms", unitStop ? "unit stop" : "no unit stop", ms) << unitStop << ms;
}

inline const QString NoKeyboardToType = QStringLiteral("keys through a window manager: run under tests/support/underwm.sh");

// Types ChooserKeys(unitStop) on the X server's keyboard in the rhythm ms and waits, a generous
// while, until the typing has ended and the focus has reached next, where the walk goes on after
// the chooser. Empty when it did; NoKeyboardToType when there is no X server with xdotool;
// otherwise where the focus was instead.
inline QString PickFromChooserInRhythm(bool unitStop, int ms, QWidget* next)
{
    CloseStuckChooser guard(30000);
    const std::unique_ptr<QProcess> typing = TypeInRhythm(ChooserKeys(unitStop), ms);
    if (!typing)
        return NoKeyboardToType;
    if (!QTest::qWaitFor([&] { return typing->state() == QProcess::NotRunning; }, 30000))
        return QStringLiteral("the keys were still being typed after 30 s");
    if (QTest::qWaitFor([next] { return QApplication::focusWidget() == next; }, 30000))
        return QString();
    const QWidget* focus = QApplication::focusWidget();
    return QStringLiteral("the focus is at %1, not at %2")
        .arg(focus ? focus->objectName() : QStringLiteral("nothing"), next->objectName());
}

struct PickerDrug {
    const char* code;
    const char* name;
    const char* pinyin;
    const char* origin;
    const char* whole;
    const char* loose;
    double ratio;
    double cost, sale;
    bool noBatch;
};

// 10 … amx … 阿莫 … 西林 …, and names that hold ' % _ \ * ? # [ literally.
inline const QList<PickerDrug>& PickerDrugs()
{
    static const QList<PickerDrug> drugs = {
        {"10010502", "阿莫西林胶囊", "amxljn", "华北制药", "盒", "粒", 10, 1.5, 2, false},
        {"10010503", "阿莫西林片", "amxlp", "石药集团", "盒", "片", 20, 0.5, 0, false},
        {"20010001", "头孢氨苄", "tbab", "哈药", "瓶", "瓶", 1, 8, 10, false},
        {"30000001", "葡萄糖50%_注射液", "ptt50", "双鹤", "支", "支", 1, 1, 1.2, true},
        {"30000002", "维生素B50片", "wssb50p", "双鹤", "瓶", "瓶", 1, 3, 4, false},
        {"40000001", "O'Brien止咳糖浆", "obzktj", "外企", "瓶", "瓶", 1, 6, 8, false},
        {"40000002", "复方*片?#", "ffp", "外企", "盒", "片", 12, 0.1, 0.2, false},
        {"40000003", "维C[泡腾]片", "wcptp", "外企", "盒", "片", 10, 0.3, 0.5, false},
        {"40000004", "碘酊\\外用", "dd", "外企", "瓶", "瓶", 1, 2, 3, false},
    };
    return drugs;
}

inline void FillPickerCatalogue(dao::Database& db)
{
    for (const PickerDrug& d : PickerDrugs())
        db.execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\",\"名称\",\"拼音码\",\"产地\",\"生产企业\",\"规格\","
                                  "\"整量单位\",\"散量单位\",\"整散比\",\"进价\",\"售价\",\"售价2\",\"零售价\",\"无批号\",\"剂型\",\"包装规格\") "
                                  "VALUES (?,?,?,?,?,?,?,?,?,?,?,0,0,?,?,?)"),
                   {QString::fromUtf8(d.code), QString::fromUtf8(d.name), QString::fromUtf8(d.pinyin),
                    QString::fromUtf8(d.origin), QString::fromUtf8(d.origin) + QStringLiteral("股份"), QStringLiteral("0.25g"),
                    QString::fromUtf8(d.whole), QString::fromUtf8(d.loose), d.ratio, d.cost, d.sale, d.noBatch ? 1 : 0,
                    QStringLiteral("片剂"), QStringLiteral("10粒/板")});
}

// One batch row: quantity in the loose unit.
inline void AddBatch(dao::Database& db, const QString& room, const QString& code, const QString& batch, double qty,
                     const QString& unit, double cost, double sale, const QDate& expiry = QDate(2027, 6, 30))
{
    db.execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\",\"库房\",\"编号\",\"批号\",\"数量\",\"单位\",\"进价\",\"售价\",\"售价2\",\"零售价\","
                              "\"效期\",\"进货日期\") VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
               {room + code + batch + QString::number(cost), room, code, batch, qty, unit, cost, sale, sale * 1.1, sale * 1.2,
                expiry, QDate(2025, 1, 2)});
}

// A document window of any caption with the stock-in grid's 18 columns and a room box.
class PickerDocumentWindow : public TestDocumentWindow {
public:
    explicit PickerDocumentWindow(const QString& caption, int cols = 18, const QString& room = QStringLiteral("01"))
        : TestDocumentWindow(caption)
    {
        mfG()->setCols(cols);
        m_kf = new QComboBox(this);
        m_kf->setEditable(true);
        m_kf->setEditText(room);
        m_gys = new QComboBox(this);
        m_gys->setEditable(true);
        m_gys->hide();
        m_type = new QComboBox(this);
        m_type->setEditable(true);
        m_type->hide();
        layout()->addWidget(m_kf);
    }

    QStringList found;
    int moneyCalls = 0;
    int hides = 0;

    bool noRoom = false; // the purchase plan has no room box
    QComboBox* cboKF() override { return noRoom ? nullptr : m_kf; }
    QComboBox* cboGYS() override { return m_gys; }
    QComboBox* cboLeiXing() override { return m_type; }
    void CltVisible(bool) override { ++hides; }
    bool FindYaoPingZiLiao(const QString& field, const QString& text) override
    {
        found << field + QLatin1Char(':') + text;
        mfG()->setTextMatrix(mfG()->row(), 1, text);
        return true;
    }
    bool CeckMoney() override
    {
        ++moneyCalls;
        return true;
    }
    QComboBox* room() const { return m_kf; }
    QStringList rowCells(int row) const
    {
        QStringList cells;
        for (int c = 0; c < mfG_const()->cols(); ++c)
            cells << mfG_const()->textMatrix(row, c);
        return cells;
    }

private:
    const ui::FlexGrid* mfG_const() const { return const_cast<PickerDocumentWindow*>(this)->mfG(); }
    QComboBox* m_kf;
    QComboBox* m_gys;
    QComboBox* m_type;
};

} // namespace qz::test
