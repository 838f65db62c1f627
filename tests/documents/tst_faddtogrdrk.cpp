// The stock-in picker against a stand-in stock-in window: a keyboard pick from search to the
// written line, where lines land, the default prices, the editing flag it holds and gives back,
// searches with quotes, and a second "+" while it is open.
#include "documents/fAddToGrdrk.h"
#include "documents/pickerfixture.h"
#include "platform/runtime/dates.h"
#include "shell/core/optionglobals.h"
#include "support/testhelpers.h"
#include "support/shots.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

using namespace qz;
using namespace qz::documents;

class tst_fAddToGrdrk : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::SharedDataFile> m_file;
    std::unique_ptr<test::PickerDocumentWindow> m_doc;
    QPointer<fAddToGrdrk> m_picker;

    void enter()
    {
        QWidget* w = m_picker->focusWidget();
        QTest::keyClick(w ? w : m_picker.data(), Qt::Key_Return);
    }
    void type(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        m_file = std::make_unique<test::SharedDataFile>();
        test::FillPickerCatalogue(m_file->db());
        test::AddBatch(m_file->db(), QStringLiteral("01"), QStringLiteral("10010502"), QStringLiteral("B1"), 25, QStringLiteral("粒"), 0.15, 0.2);
        rt::SetTodayForTesting(QDate(2024, 2, 10));
    }
    void init()
    {
        m_doc = std::make_unique<test::PickerDocumentWindow>(QStringLiteral("药品入库"));
        m_doc->show();
        m_picker = new fAddToGrdrk;
        m_picker->setDocument(m_doc.get());
        m_picker->show();
    }
    void cleanup()
    {
        delete m_picker.data();
        m_doc.reset();
        shell::Options() = shell::OptionGlobals();
    }
    void cleanupTestCase()
    {
        rt::ResetToday();
        m_file.reset();
    }

    // Search, the walk's stops (equal units: from 进价), the quantity it holds for, the expiry
    // proposal, packing and dosage form, and the line written into row 1.
    void keyboardPick()
    {
        QTest::keyClicks(m_picker->txtEnter, QStringLiteral("tbab"));
        QVERIFY(m_picker->bFound); // whole pinyin initials load before Enter
        enter();                   // searches, loads the first candidate, stops at 进价
        QCOMPARE(m_picker->lstBeiXuan->count(), 1);
        QCOMPARE(m_picker->lstBeiXuan->item(0)->text(), QStringLiteral("头孢氨苄 [哈药]"));
        QCOMPARE(m_picker->focusWidget(), m_picker->txtRuKuJia);
        enter();
        QCOMPARE(m_picker->focusWidget(), m_picker->txtChuKuJia);
        enter();
        QCOMPARE(m_picker->focusWidget(), m_picker->txtChuKuJia2);
        enter();
        QCOMPARE(m_picker->focusWidget(), m_picker->txtLingShu);
        enter();
        QCOMPARE(m_picker->focusWidget(), m_picker->txtNum);
        enter(); // no quantity: the walk holds
        QCOMPARE(m_picker->focusWidget(), m_picker->txtNum);
        QTest::keyClicks(m_picker->txtNum, QStringLiteral("3"));
        enter();
        QCOMPARE(m_picker->focusWidget(), m_picker->txtPiHao);
        QTest::keyClicks(m_picker->txtPiHao, QStringLiteral("B'9"));
        enter();
        QCOMPARE(m_picker->focusWidget(), m_picker->dtpXiaoQi);
        QCOMPARE(m_picker->dtpXiaoQi->date(), QDate(2026, 2, 28));
        enter(); // Enter in the expiry box leads to the packing box
        QCOMPARE(m_picker->focusWidget(), m_picker->txtBaoZhang);
        enter();
        QCOMPARE(m_picker->focusWidget(), m_picker->txtJiXing);
        QVERIFY(m_doc->rowCells(1).at(1).isEmpty());
        enter(); // writes the line

        const QStringList row = m_doc->rowCells(1);
        QCOMPARE(row.at(1), QStringLiteral("20010001"));
        QCOMPARE(row.at(5), QStringLiteral("瓶"));
        QCOMPARE(row.at(6), QStringLiteral("3"));
        QCOMPARE(row.at(7), QStringLiteral("8.000"));
        QCOMPARE(row.at(9), QStringLiteral("10.000"));
        QCOMPARE(row.at(10), QStringLiteral("0.000"));
        QCOMPARE(row.at(12), QStringLiteral("B'9"));
        QCOMPARE(row.at(13), QStringLiteral("2026-02-28"));
        QCOMPARE(row.at(16), QStringLiteral("片剂"));
        QCOMPARE(row.at(17), QStringLiteral("10粒/板"));
        QCOMPARE(m_doc->found, QStringList{QStringLiteral("编号:20010001")});
        QCOMPARE(m_doc->moneyCalls, 1);
        QVERIFY(m_picker->txtNum->text().isEmpty());
        QCOMPARE(m_picker->focusWidget(), m_picker->txtEnter);
        QVERIFY(m_picker->bSpaceBack);

        // The next Enter walks the same drug again and holds at the emptied quantity.
        for (int i = 0; i < 5; ++i)
            enter();
        QCOMPARE(m_picker->focusWidget(), m_picker->txtNum);
    }

    // An expiry typed before the walk reaches its box stays as typed, and a month-only expiry
    // is stored as the last day of that month, whatever day the box held before.
    void typedExpiryStays()
    {
        m_picker->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_picker.data()));
        QTest::keyClicks(m_picker->txtEnter, QStringLiteral("tbab"));
        for (int i = 0; i < 8 && m_picker->focusWidget() != m_picker->txtNum; ++i)
            enter();
        QTest::keyClicks(m_picker->txtNum, QStringLiteral("3"));
        enter();
        QCOMPARE(m_picker->focusWidget(), m_picker->txtPiHao);
        QTest::keyClicks(m_picker->txtPiHao, QStringLiteral("B7"));
        QTest::keyClick(m_picker->txtPiHao, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_picker->dtpXiaoQi);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2028")); // the box moves on to the month
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("06"));
        QCOMPARE(m_picker->dtpXiaoQi->date().month(), 6);
        for (int i = 0; i < 8 && m_doc->found.isEmpty(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(m_picker->dtpXiaoQi->date().year(), 2028);
            QCOMPARE(m_picker->dtpXiaoQi->date().month(), 6);
        }
        QCOMPARE(m_doc->rowCells(1).at(13), QStringLiteral("2028-06-30"));
    }

    // The expiry as the clerk types it over the walk's proposal (2026-02), from wherever the
    // caret stands: what is typed is the month stored; a text that is no month is named and
    // the proposal stays.
    void typedExpiry_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("over the proposal") << "" << "2027-09" << "2027-09-30";
        QTest::newRow("Home") << "home" << "2027-09" << "2027-09-30";
        QTest::newRow("Shift+Tab back in") << "backtab" << "2027-09" << "2027-09-30";
        QTest::newRow("select all") << "selectall" << "2027-09" << "2027-09-30";
        QTest::newRow("six digits after Home") << "home" << "202709" << "2027-09-30";
        QTest::newRow("one-digit month, Shift+Tab") << "backtab" << "2027-9" << "2027-09-30";
        QTest::newRow("no month") << "home" << "2027-13" << "2026-02-28";
    }
    void typedExpiry()
    {
        QFETCH(QString, how);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        test::clearAlerts();
        m_picker->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_picker.data()));
        // Offscreen the alert's window takes the activation with it when it goes; under a
        // window manager the keyboard stays with the picker.
        auto focused = [this] { return QApplication::focusWidget() ? QApplication::focusWidget() : m_picker->focusWidget(); };
        auto key = [&](int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(focused(), Qt::Key(k), m); };
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("tbab"));
        for (int i = 0; i < 8 && QApplication::focusWidget() != m_picker->txtNum; ++i)
            key(Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
        key(Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("B7"));
        key(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), m_picker->dtpXiaoQi);
        QCOMPARE(m_picker->dtpXiaoQi->date(), QDate(2026, 2, 28)); // the proposal, selected
        if (how == QLatin1String("backtab")) {
            key(Qt::Key_Return); // on to the packing box, then back
            QCOMPARE(QApplication::focusWidget(), m_picker->txtBaoZhang);
            key(Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), m_picker->dtpXiaoQi);
        } else if (how == QLatin1String("home")) {
            key(Qt::Key_Home);
        } else if (how == QLatin1String("selectall")) {
            QTest::keySequence(QApplication::focusWidget(), QKeySequence::SelectAll);
        }
        QTest::keyClicks(QApplication::focusWidget(), text);
        key(Qt::Key_Return);
        if (stored == QLatin1String("2026-02-28")) {
            QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("“2027-13”不是日期，请按2027-09的样式填写。")});
            QCOMPARE(focused(), m_picker->dtpXiaoQi);
            QCOMPARE(m_picker->dtpXiaoQi->text(), QStringLiteral("2026-02"));
            key(Qt::Key_Return);
            test::clearAlerts();
        }
        for (int i = 0; i < 4 && m_doc->found.isEmpty(); ++i)
            key(Qt::Key_Return);
        QCOMPARE(m_doc->rowCells(1).at(13), stored);
    }

    // Initials kept in full-width forms (a master-data import keeps a backup's as it holds them)
    // load their drug once they are typed whole, half-width, key by key.
    void fullWidthInitialsTypedHalfWidth()
    {
        m_file->db().execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"拼音码\", \"整量单位\", \"散量单位\", "
                                            "\"整散比\") VALUES ('90000011', '全角拼音药', 'ＱＪＰＹＹ', '盒', '盒', 1)"));
        m_picker->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_picker.data()));
        QCOMPARE(QApplication::focusWidget(), m_picker->txtEnter);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("qjpy"));
        QVERIFY(!m_picker->bFound);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("y"));
        QVERIFY(m_picker->bFound);
        QCOMPARE(m_picker->lblBianMa->text(), QStringLiteral("90000011"));
        m_file->db().execute(QStringLiteral("DELETE FROM \"药品名录\" WHERE \"编号\" = '90000011'"));
    }

    // Units that differ stop at the unit box first; a drug without expiry gets the batch " ",
    // an empty expiry cell and the packing stop.
    void unitsAndNoExpiry()
    {
        QTest::keyClicks(m_picker->txtEnter, QStringLiteral("amxljn"));
        enter();
        QCOMPARE(m_picker->focusWidget(), m_picker->cboDanWei);
        QCOMPARE(m_picker->txtRuKuJia->text(), QStringLiteral("15.000")); // 1.5 × 10 for the box
        QCOMPARE(m_picker->lblKc->text(), QStringLiteral("2.5盒(库房:01)"));
        m_picker->cboDanWei->setCurrentIndex(1);
        emit m_picker->cboDanWei->activated(1);
        QCOMPARE(m_picker->txtRuKuJia->text(), QStringLiteral("1.500"));
        QCOMPARE(m_picker->lblKc->text(), QStringLiteral("25粒(库房:01)"));

        m_picker->txtEnter->setFocus();
        m_picker->txtEnter->clear();
        QTest::keyClicks(m_picker->txtEnter, QStringLiteral("ptt50"));
        enter();
        QCOMPARE(m_picker->txtPiHao->text(), QStringLiteral(" "));
        QVERIFY(!m_picker->dtpXiaoQi->isEnabled());
        QVERIFY(m_picker->lblKc->styleSheet().contains(QStringLiteral("red")));
        m_picker->txtNum->setText(QStringLiteral("0.5"));
        QStringList stops;
        for (int i = 0; i < 10 && m_doc->found.isEmpty(); ++i) {
            stops << m_picker->focusWidget()->objectName();
            enter();
        }
        QCOMPARE(stops.join(' '), QStringLiteral("txtRuKuJia txtChuKuJia txtChuKuJia2 txtLingShu txtPiHao txtBaoZhang txtJiXing"));
        QCOMPARE(m_doc->rowCells(1).at(6), QStringLiteral("0.5"));
        QCOMPARE(m_doc->rowCells(1).at(12), QStringLiteral(" "));
        QCOMPARE(m_doc->rowCells(1).at(13), QString());
    }

    void landingRow_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("rows");
        QTest::newRow("empty grid") << QStringList{} << 1 << 5;
        QTest::newRow("gap above used rows") << QStringList{"A", "", "B"} << 2 << 5;
        QTest::newRow("ten full rows grow an eleventh")
            << QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"} << 11 << 12;
    }
    void landingRow()
    {
        QFETCH(QStringList, codes);
        QFETCH(int, row);
        QFETCH(int, rows);
        m_doc->setLines(codes);
        QTest::keyClicks(m_picker->txtEnter, QStringLiteral("tbab"));
        m_picker->txtNum->setText(QStringLiteral("1"));
        for (int i = 0; i < 12 && m_doc->found.isEmpty(); ++i)
            enter();
        QCOMPARE(m_doc->mfG()->row(), row);
        QCOMPARE(m_doc->rowCells(row).at(1), QStringLiteral("20010001"));
        QCOMPARE(m_doc->rowCells(row).at(0), QString::number(row));
        QCOMPARE(m_doc->mfG()->rows(), rows);
    }

    // With 15 % on 进价 and a drug without a catalogue 售价, typing 10 as 进价 proposes 11.50;
    // a drug with its own 售价 keeps it.
    void defaultPrices()
    {
        shell::Options().DefaultMarkup = 0.15f;
        shell::Options().DefaultMarkup2 = 0.1f;
        QTest::keyClicks(m_picker->txtEnter, QStringLiteral("amxlp"));
        type(m_picker->txtRuKuJia, QStringLiteral("10"));
        QCOMPARE(m_picker->txtChuKuJia->text(), QStringLiteral("11.50"));
        QCOMPARE(m_picker->txtChuKuJia2->text(), QStringLiteral("12.65"));

        m_picker->txtEnter->clear();
        QTest::keyClicks(m_picker->txtEnter, QStringLiteral("tbab"));
        type(m_picker->txtRuKuJia, QStringLiteral("10"));
        QCOMPARE(m_picker->txtChuKuJia->text(), QStringLiteral("10.000"));
    }

    // While active the picker holds the window's editing flag and hides its editors; clicking
    // into the window or Esc gives the flag back.
    void editingFlag()
    {
        m_doc->editing = true;
        m_picker->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_picker));
        QCOMPARE(m_doc->editing, false);
        QVERIFY(m_doc->hides > 0);
        QCOMPARE(m_picker->Frame1->title(), QStringLiteral("库房01药品详细资料"));
        m_doc->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_doc.get()));
        QCOMPARE(m_doc->editing, true);

        m_picker->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_picker));
        QCOMPARE(m_doc->editing, false);
        QTest::keyClick(m_picker->txtEnter, Qt::Key_Escape);
        QCOMPARE(m_doc->editing, true);
        QTRY_VERIFY(m_picker.isNull());
    }

    // Quotes and wildcards are matched as typed; the window comes back enabled.
    void quotesInSearch()
    {
        QTest::keyClicks(m_picker->txtEnter, QStringLiteral("'"));
        enter();
        QVERIFY(m_picker->isEnabled());
        QCOMPARE(m_picker->lstBeiXuan->count(), 1);
        QCOMPARE(m_picker->lstBeiXuan->item(0)->text(), QStringLiteral("O'Brien止咳糖浆 [外企]"));
        QVERIFY(test::alertTexts().isEmpty());
        m_picker->grab().save(qz::test::shotPath(QStringLiteral("pickers/fAddToGrdrk.png")));
    }

    // "+" in the name editor while the picker is open modeless only brings it forward.
    void openTwice()
    {
        fAddToGrdrk* shown = fAddToGrdrk::ShowFor(*m_doc, false);
        QVERIFY(shown->isVisible());
        QCOMPARE(fAddToGrdrk::ShowFor(*m_doc, true), shown); // returns at once, no second modal loop
        QVERIFY(!shown->isModal());
        QCOMPARE(shown->document(), m_doc.get());
        delete shown;
    }
};

QTEST_MAIN(tst_fAddToGrdrk)
#include "tst_faddtogrdrk.moc"
