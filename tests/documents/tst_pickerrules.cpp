// The pickers' rules without a window: the search cascade with literal matching, the look-up
// while typing, the zero-stock filter, the units a drug offers and takes typed, both Enter
// walks, the line texts and the chooser's same-batch sum and confirm decision.
#include "documents/pickerrules.h"
#include "documents/pickerfixture.h"
#include "support/testhelpers.h"

#include <QtTest>

using namespace qz;
using namespace qz::documents;

// Checks the pickers' decision functions by calling them directly, mostly with tables: a slot
// ending in _data supplies rows, and the slot of the same name runs once per row and fetches the
// columns by name. The searches, the look-up while typing and the return hint read one database,
// which is filled before the first test and shared through m_file, so a row added there can change
// what another test finds. The two walk tests play the clerk: they ask for the next stop, change
// the walk's state as an Enter or a typed value would, and compare the stops passed. The remaining
// tests need no data beyond their own arguments.
Q_DECLARE_METATYPE(SearchRule)

class tst_PickerRules : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this once before the other slots, so the rows written here are present for each
    // test that reads m_file.
    void initTestCase()
    {
        test::useScriptedBoxes();
        m_file = std::make_unique<test::SharedDataFile>();
        test::FillPickerCatalogue(m_file->db());
        // Both drugs answer to "amx", but in room 01 one has 25 in stock and the other 0.
        // zeroStockFilter rests on that difference: with the room given, 10010502 stays and
        // 10010503 drops out. searchCascade names no room and expects both.
        test::AddBatch(m_file->db(), QStringLiteral("01"), QStringLiteral("10010502"), QStringLiteral("B1"), 25, QStringLiteral("粒"), 0.15, 0.2);
        test::AddBatch(m_file->db(), QStringLiteral("01"), QStringLiteral("10010503"), QStringLiteral("B2"), 0, QStringLiteral("片"), 0.5, 0.6);
        // A code stored in full-width forms before codes were written half-width, beside the
        // half-width code it looks like.
        m_file->db().execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"拼音码\") "
                                            "VALUES ('ＡＢ１', '全角编号药', 'QJBHY'), ('AB1', '半角编号药', 'BJBHY')"));
        // Codes and initials kept in full-width forms, wholly or in part, as a master-data import
        // keeps them, with no half-width twin; and a code that is another drug's initials but
        // for their forms.
        m_file->db().execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"拼音码\") "
                                            "VALUES ('ＣＤ２', '全角二药', 'ＱＪＥＹ'), ('Ｅf3', '半全三药', 'bqＳＹ'), "
                                            "('9000001', '全角拼音药', 'ＸＹ７'), ('XY7', '编号药', 'BHY')"));
    }
    // QtTest calls this after the last test. It destroys the data file, so no reference taken from
    // m_file->db() may be used beyond this point.
    void cleanupTestCase() { m_file.reset(); }

    // The codes of a row must be listed in ascending order, because the test sorts what it found
    // before comparing. The rule is the one that the search reports at its end, which need not be
    // the one it began with.
    void searchCascade_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<SearchRule>("rule");
        QTest::addColumn<QStringList>("codes");
        const QStringList amx = {QStringLiteral("10010502"), QStringLiteral("10010503")};
        QTest::newRow("code prefix") << "10" << SearchRule::CodePrefix << amx;
        QTest::newRow("full-width code") << "１０" << SearchRule::CodePrefix << amx;
        QTest::newRow("pinyin") << "amx" << SearchRule::PinyinPrefix << amx;
        QTest::newRow("pinyin upper case") << "AMX" << SearchRule::PinyinPrefix << amx;
        QTest::newRow("name prefix") << "阿莫+" << SearchRule::NamePrefix << amx;
        QTest::newRow("name contains") << "西林" << SearchRule::NameContains << amx;
        // The text is looked for in names first, as firstRule shows for a text with neither digit,
        // letter nor plus. No name holds it, so the search goes on to the origins, and one of the
        // two amoxicillin drugs comes from there.
        QTest::newRow("origin fall-back") << "华北" << SearchRule::OriginContains << QStringList{"10010502"};
        // A leading letter outweighs the closing plus, so the plus stays part of the text and no
        // initials begin with "a+". After a digit it is the other way round: firstRule expects
        // "10+" to be a name prefix.
        QTest::newRow("letter first keeps pinyin, + literal") << "a+" << SearchRule::PinyinPrefix << QStringList{};
        QTest::newRow("unknown") << "zzz" << SearchRule::PinyinPrefix << QStringList{};
        QTest::newRow("apostrophe") << "'" << SearchRule::NameContains << QStringList{"40000001"};
        QTest::newRow("percent literal") << "50%" << SearchRule::NameContains << QStringList{"30000001"};
        // Taken as a wildcard, a lone percent sign would match every name. One single hit shows
        // that it is compared as an ordinary character; the underscore below, which stands for any
        // one character in SQL's LIKE, is checked the same way.
        QTest::newRow("percent alone") << "%" << SearchRule::NameContains << QStringList{"30000001"};
        QTest::newRow("underscore literal") << "_" << SearchRule::NameContains << QStringList{"30000001"};
        // The C++ literal is one backslash. If it were not escaped itself, it would change the
        // meaning of the character after it in the pattern instead of being searched for.
        QTest::newRow("escape character literal") << "\\" << SearchRule::NameContains << QStringList{"40000004"};
        QTest::newRow("star") << "*" << SearchRule::NameContains << QStringList{"40000002"};
        QTest::newRow("question and hash") << "?#" << SearchRule::NameContains << QStringList{"40000002"};
        QTest::newRow("bracket") << "[泡" << SearchRule::NameContains << QStringList{"40000003"};
        QTest::newRow("bracket prefix +") << "维C[+" << SearchRule::NamePrefix << QStringList{"40000003"};
        // No name begins with a percent sign, so nothing is expected. With an empty list and a
        // rule other than PinyinPrefix, the test skips the comparison of the rule, so NamePrefix
        // is not checked by this row.
        QTest::newRow("percent prefix +") << "%+" << SearchRule::NamePrefix << QStringList{};
        // The text does not start with a letter, yet PinyinPrefix is expected: this is the rule
        // reported once the earlier ones have found nothing. The quotes must stay part of the
        // searched text, or the condition would hold for all drugs.
        QTest::newRow("injection attempt") << "' OR '1'='1" << SearchRule::PinyinPrefix << QStringList{};
    }
    void searchCascade()
    {
        QFETCH(QString, text);
        QFETCH(SearchRule, rule);
        QFETCH(QStringList, codes);
        const SearchResult result = SearchCatalogue(m_file->db(), text);
        QStringList got;
        for (const Candidate& c : result.rows)
            got << c.code;
        // Sorting keeps the order in which the search returns its rows out of this check.
        got.sort();
        QCOMPARE(got, codes);
        // For an empty result the rule is compared just where the row expects PinyinPrefix; a row
        // with expected codes has its rule compared whatever it is.
        if (!codes.isEmpty() || rule == SearchRule::PinyinPrefix)
            QCOMPARE(result.rule, rule);
    }

    // FirstSearchRule needs no database: it picks the starting rule from the text alone. The rows
    // fix which sign wins: a closing plus beats digits, the first letter decides even with digits
    // behind it ("b50"), and a decimal point still leaves a number.
    void firstRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<SearchRule>("rule");
        QTest::newRow("number") << "1001" << SearchRule::CodePrefix;
        QTest::newRow("decimal") << "1.5" << SearchRule::CodePrefix;
        QTest::newRow("letter") << "b50" << SearchRule::PinyinPrefix;
        QTest::newRow("full-width letter") << "ａｍｘ" << SearchRule::PinyinPrefix;
        QTest::newRow("plus name") << "维生素+" << SearchRule::NamePrefix;
        QTest::newRow("digit then plus") << "10+" << SearchRule::NamePrefix;
        QTest::newRow("name") << "维生素" << SearchRule::NameContains;
    }
    void firstRule()
    {
        QFETCH(QString, text);
        QFETCH(SearchRule, rule);
        QCOMPARE(FirstSearchRule(text), rule);
    }

    // Unlike the search, this look-up takes a drug only on a whole match of code, initials or
    // name, so "amxl" finds nothing although "amxljn" exists.
    void typingLookUp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::newRow("pinyin") << "amxljn" << "10010502";
        QTest::newRow("pinyin any case") << "AMXLJN" << "10010502";
        QTest::newRow("code") << "10010503" << "10010503";
        QTest::newRow("full-width code") << "１００１０５０３" << "10010503";
        // Two stored codes differ only in the width of their characters. The text as typed must be
        // tried before any folding of widths, otherwise this row and the next could not each get
        // their own drug.
        QTest::newRow("code stored in full-width forms") << "ＡＢ１" << "ＡＢ１";
        QTest::newRow("its half-width twin") << "AB1" << "AB1";
        // The stored initials are full-width capitals and the typed ones half-width small letters,
        // so both width and case have to be evened out on the way to a match.
        QTest::newRow("initials stored in full-width forms") << "qjey" << "ＣＤ２";
        QTest::newRow("code stored in full-width forms, no twin") << "cd2" << "ＣＤ２";
        QTest::newRow("code stored partly so") << "EF3" << "Ｅf3";
        QTest::newRow("initials stored partly so") << "bqsy" << "Ｅf3";
        // Two drugs fit once width and case are ignored: one by its code XY7, the other, 9000001,
        // by its full-width initials. The code must win.
        QTest::newRow("an exact code before look-alike initials") << "xy7" << "XY7";
        // Three of the four stored initials are not enough; evening out the widths must not turn
        // the whole match into a prefix match.
        QTest::newRow("a look-alike's beginning") << "qje" << "";
        QTest::newRow("name") << "头孢氨苄" << "20010001";
        QTest::newRow("name with quote") << "O'Brien止咳糖浆" << "40000001";
        QTest::newRow("partial") << "amxl" << "";
        QTest::newRow("wildcard is no match") << "amx%" << "";
        QTest::newRow("empty") << "" << "";
    }
    void typingLookUp()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        const std::optional<CatalogDrug> drug = TypingLookUp(m_file->db(), text);
        // No drug is turned into an empty code, so a row that expects an empty code expects the
        // look-up to find nothing.
        QCOMPARE(drug ? drug->code : QString(), code);
    }

    // The third argument of SearchCatalogue is the room; giving it limits the result to drugs in
    // stock there.
    void zeroStockFilter()
    {
        // Only the drug with a batch of non-zero quantity in the room is listed.
        SearchResult r = SearchCatalogue(m_file->db(), QStringLiteral("amx"), QStringLiteral("01"));
        QCOMPARE(r.rows.size(), 1);
        QCOMPARE(r.rows.at(0).code, QStringLiteral("10010502"));
        // All filtered out is not "nothing found": no fall-back to origins or pinyin.
        r = SearchCatalogue(m_file->db(), QStringLiteral("10"), QStringLiteral("02"));
        // The prefix "10" does match two drugs, but neither has stock in room 02. The rule
        // reported must therefore still be CodePrefix, which tells the caller that the filter, not
        // the search, emptied the list.
        QVERIFY(r.rows.isEmpty());
        QCOMPARE(r.rule, SearchRule::CodePrefix);
        // The room is a bound value.
        r = SearchCatalogue(m_file->db(), QStringLiteral("amx"), QStringLiteral("01' OR '1'='1"));
        QVERIFY(r.rows.isEmpty());
    }

    void candidateAndStockTexts()
    {
        // The origin is cut to its first six characters. With the flag true a blank stands before
        // the bracket, with false none does, and a missing origin leaves the brackets empty.
        QCOMPARE(CandidateText({"1", "阿莫西林", "华北制药厂股份有限公司"}, true), QStringLiteral("阿莫西林 [华北制药厂股]"));
        QCOMPARE(CandidateText({"1", "阿莫西林", ""}, false), QStringLiteral("阿莫西林[]"));
        // The quantity is written without padding zeros, and a negative stock keeps its sign.
        QCOMPARE(StockText(2.5, QStringLiteral("盒"), QStringLiteral("01")), QStringLiteral("2.5盒(库房:01)"));
        QCOMPARE(StockText(-3, QStringLiteral("粒"), QStringLiteral("01")), QStringLiteral("-3粒(库房:01)"));
    }

    // The units offered, and the unit a typed text names: exactly one of them, or one of them
    // exactly once the blanks at its ends are gone; units that differ by a blank stay apart.
    void typedUnit_data()
    {
        QTest::addColumn<QString>("whole");
        QTest::addColumn<QString>("loose");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("offered");
        // The dash marks a refusal because an empty text can be a valid answer, as the row with no
        // unit at all shows.
        QTest::addColumn<QString>("unit"); // "-": refused
        const QString he = QStringLiteral("盒"), li = QStringLiteral("粒"), heBlank = QStringLiteral("盒 ");
        const QStringList two{he, li};
        QTest::newRow("whole") << he << li << he << two << he;
        QTest::newRow("loose") << he << li << li << two << li;
        QTest::newRow("a blank after") << he << li << heBlank << two << he;
        QTest::newRow("blanks and an ideographic one") << he << li << QStringLiteral(" 粒　") << two << li;
        QTest::newRow("a unit it lacks") << he << li << QStringLiteral("箱") << two << QStringLiteral("-");
        // The typed text contains a unit but is not one, so a match on part of the text would
        // wrongly take it.
        QTest::newRow("a unit inside a word") << he << li << QStringLiteral("盒装") << two << QStringLiteral("-");
        QTest::newRow("nothing") << he << li << QString() << two << QStringLiteral("-");
        QTest::newRow("blanks only") << he << li << QStringLiteral("  ") << two << QStringLiteral("-");
        // The exact comparison has to come before the trimming. Trimmed first, the typed text
        // would name the unit without the blank, and the second unit could never be chosen.
        QTest::newRow("盒 and 盒 , the second") << he << heBlank << heBlank << QStringList{he, heBlank} << heBlank;
        QTest::newRow("盒 and 盒 , the first") << he << heBlank << he << QStringList{he, heBlank} << he;
        // This text equals neither unit as typed. Without its leading blank it equals the first
        // exactly, so the first is taken, although the second would also fit if its own blank were
        // ignored.
        QTest::newRow("盒 and 盒 , a blank before") << he << heBlank << QStringLiteral(" 盒") << QStringList{he, heBlank} << he;
        // A unit stored with a blank takes the text without it, and stays as stored.
        QTest::newRow("stored 盒 , typed 盒") << heBlank << li << he << QStringList{heBlank, li} << heBlank;
        QTest::newRow("stored 盒 , typed  盒") << heBlank << li << QStringLiteral(" 盒") << QStringList{heBlank, li} << heBlank;
        QTest::newRow("stored 粒 and an ideographic blank, typed 粒") << he << QStringLiteral("粒　") << li
                                                                   << QStringList{he, QStringLiteral("粒　")} << QStringLiteral("粒　");
        // Equal whole and loose units are offered once, not twice.
        QTest::newRow("one unit twice") << he << he << heBlank << QStringList{he} << he;
        QTest::newRow("loose unit empty") << he << QString() << he << QStringList{he} << he;
        // An empty loose unit is not offered beside a real one, so typing nothing cannot select
        // it.
        QTest::newRow("loose unit empty, nothing typed") << he << QString() << QString() << QStringList{he} << QStringLiteral("-");
        QTest::newRow("whole unit empty") << QString() << li << li << QStringList{li} << li;
        // With both units empty the list still holds one entry, the empty text. Typing nothing
        // then names that entry and is accepted, whereas it is refused for a drug that has a unit.
        QTest::newRow("no unit at all") << QString() << QString() << QString() << QStringList{QString()} << QString();
    }
    void typedUnit()
    {
        QFETCH(QString, whole);
        QFETCH(QString, loose);
        QFETCH(QString, typed);
        QFETCH(QStringList, offered);
        QFETCH(QString, unit);
        CatalogDrug d;
        d.name = QStringLiteral("维生素片");
        d.wholeUnit = whole;
        d.looseUnit = loose;
        QCOMPARE(d.units(), offered);
        const std::optional<QString> taken = TypedUnit(d, typed);
        // value_or keeps the two cases apart: no unit taken becomes the dash, while a taken empty
        // unit stays empty.
        QCOMPARE(taken.value_or(QStringLiteral("-")), unit);
    }

    // The message has three variable parts: what was typed, with its own wording when nothing was;
    // the drug, named by its code when it has no name; and the choices, where the word for "or"
    // disappears if just one unit remains.
    void unitRefusalText()
    {
        CatalogDrug d;
        d.code = QStringLiteral("5000010");
        d.name = QStringLiteral("维生素片");
        d.wholeUnit = QStringLiteral("盒");
        d.looseUnit = QStringLiteral("粒");
        QCOMPARE(UnitRefusalText(d, QStringLiteral("箱")), QStringLiteral("药品'维生素片'没有'箱'这个单位，请选择'盒'或'粒'"));
        QCOMPARE(UnitRefusalText(d, QString()), QStringLiteral("药品'维生素片'的单位不能为空，请选择'盒'或'粒'"));
        d.name.clear();
        d.looseUnit.clear();
        QCOMPARE(UnitRefusalText(d, QStringLiteral("片")), QStringLiteral("药品'5000010'没有'片'这个单位，请选择'盒'"));
    }

    // At most four decimals are kept, and trailing zeros go together with a bare decimal point:
    // 12.0 gives "12", and 0.33333 gives "0.3333".
    void quantityText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 12.0 << "12";
        QTest::newRow("one") << 1.0 << "1";
        QTest::newRow("fraction above 1") << 2.5 << "2.5";
        QTest::newRow("half") << 0.5 << "0.5";
        QTest::newRow("four places") << 0.33333 << "0.3333";
        QTest::newRow("negative whole, no point") << -2.0 << "-2";
        QTest::newRow("zero") << 0.0 << "0";
    }
    void quantityText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(StockInQuantityText(value), text);
    }

    // The proposal is the last day of the same month two years on. From 10 February 2024 that is
    // 28 February 2026; from 1 February 2026 it is the 29th, since 2028 is a leap year.
    void expiryProposal_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("proposal");
        QTest::newRow("February") << QDate(2024, 2, 10) << QDate(2026, 2, 28);
        QTest::newRow("December") << QDate(2024, 12, 10) << QDate(2026, 12, 31);
        QTest::newRow("leap February") << QDate(2026, 2, 1) << QDate(2028, 2, 29);
    }
    void expiryProposal()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, proposal);
        QCOMPARE(ExpiryProposal(today), proposal);
    }

    // The stock-in walk, Enter after Enter, with a clerk who types a quantity (2) or a price (5)
    // where the walk holds; the stops are listed until the line is written.
    void stockInWalk_data()
    {
        QTest::addColumn<bool>("unitsEqual");
        QTest::addColumn<double>("cost");
        QTest::addColumn<double>("sale");
        QTest::addColumn<bool>("noExpiry");
        QTest::addColumn<QString>("stops");
        QTest::newRow("units differ")
            << false << 1.5 << 2.0 << false << "Unit CostVisit SaleVisit Sale2Visit RetailVisit Quantity BatchVisit ExpiryVisit FormVisit Write";
        QTest::newRow("equal units start at 进价")
            << true << 1.5 << 2.0 << false << "CostVisit SaleVisit Sale2Visit RetailVisit Quantity BatchVisit ExpiryVisit FormVisit Write";
        // A zero price adds a second stop after the visit: the walk reaches the cost, holds there
        // while it is 0, and moves on to the sale price once the clerk has typed 5.
        QTest::newRow("zero prices hold")
            << true << 0.0 << 0.0 << false << "CostVisit CostZero SaleVisit SaleZero Sale2Visit RetailVisit Quantity BatchVisit ExpiryVisit FormVisit Write";
        // With the expiry field disabled, PackingVisit takes the place of ExpiryVisit between
        // batch and form.
        QTest::newRow("no expiry stops at packing")
            << true << 1.0 << 1.0 << true << "CostVisit SaleVisit Sale2Visit RetailVisit Quantity BatchVisit PackingVisit FormVisit Write";
    }
    void stockInWalk()
    {
        QFETCH(bool, unitsEqual);
        QFETCH(double, cost);
        QFETCH(double, sale);
        QFETCH(bool, noExpiry);
        QFETCH(QString, stops);
        StockInWalk w;
        w.unitsEqual = unitsEqual;
        w.unitText = QStringLiteral("盒");
        w.cost = cost;
        w.sale = sale;
        w.expiryEnabled = !noExpiry;
        w.expiry = noExpiry ? NoExpiryDate() : QDate(2025, 1, 1);
        QStringList seen;
        // The longest expected walk has 11 stops, so 20 rounds are ample. A walk that never
        // reaches the writing of the line ends here and fails in the comparison instead of running
        // forever.
        for (int guard = 0; guard < 20; ++guard) {
            const StockInStop stop = NextStockInStop(w);
            switch (stop) {
            // Nothing in the walk is changed here, yet the rows list Unit once. The test relies on
            // NextStockInStop itself to get past this stop; the visit stops below are marked by
            // the test.
            case StockInStop::Unit: seen << "Unit"; break;
            case StockInStop::CostVisit: seen << "CostVisit"; w.visitedCost = true; break;
            case StockInStop::CostZero: seen << "CostZero"; w.cost = 5; break;
            case StockInStop::SaleVisit: seen << "SaleVisit"; w.visitedSale = true; break;
            case StockInStop::SaleZero: seen << "SaleZero"; w.sale = 5; break;
            case StockInStop::Sale2Visit: seen << "Sale2Visit"; w.visitedSale2 = true; break;
            case StockInStop::RetailVisit: seen << "RetailVisit"; w.visitedRetail = true; break;
            case StockInStop::Quantity: seen << "Quantity"; w.quantity = 2; break;
            case StockInStop::BatchVisit: seen << "BatchVisit"; w.visitedBatch = true; break;
            case StockInStop::ExpiryVisit: seen << "ExpiryVisit"; w.visitedExpiry = true; break;
            case StockInStop::PackingVisit: seen << "PackingVisit"; w.visitedPacking = true; break;
            case StockInStop::FormVisit: seen << "FormVisit"; w.visitedForm = true; break;
            case StockInStop::WriteLine: seen << "Write"; break;
            }
            // The break inside the switch leaves just the switch, so the end of the walk has to be
            // tested again here.
            if (stop == StockInStop::WriteLine)
                break;
        }
        QCOMPARE(seen.join(' '), stops);
    }

    // The shared walk per mode; the batch chooser (simulated) returns 2 and the walk goes on
    // past the stock checks in the same Enter, as the picker does.
    void sharedWalk_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("stock");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("stops");
        QTest::newRow("plan") << int(PickerMode::Plan) << 0.0 << 0.0 << "Unit Quantity CostVisit SaleVisit Write";
        // The walk stops for the batch and then goes straight to the cost without a Quantity stop,
        // because the chooser has already supplied a quantity.
        QTest::newRow("stock-out") << int(PickerMode::StockOut) << 2.5 << 0.0 << "Unit Batch CostVisit SaleVisit Write";
        // An empty stock ends the walk before the unit is asked for, while too large a quantity (3
        // against 2.5 in the next row) is noticed only after the unit. Plan and Return go on with
        // a stock of 0.
        QTest::newRow("stock-out, no stock") << int(PickerMode::StockOut) << 0.0 << 0.0 << "NoStock";
        QTest::newRow("stock-out, too much") << int(PickerMode::StockOut) << 2.5 << 3.0 << "Unit TooMuch";
        QTest::newRow("return without stock") << int(PickerMode::Return) << 0.0 << 0.0 << "Unit Batch CostVisit SaleVisit Write";
        QTest::newRow("drug search") << int(PickerMode::ShowOnly) << 9.0 << 0.0 << "ShowOnly";
    }
    void sharedWalk()
    {
        QFETCH(int, mode);
        QFETCH(double, stock);
        QFETCH(double, quantity);
        QFETCH(QString, stops);
        SharedWalk w;
        w.mode = PickerMode(mode);
        w.unitText = QStringLiteral("盒");
        w.stock = stock;
        w.quantity = quantity;
        // Both prices are non-zero, so none of the rows expects a CostZero or SaleZero stop.
        w.cost = 1;
        w.sale = 2;
        QStringList seen;
        for (int guard = 0; guard < 20; ++guard) {
            const SharedStop stop = NextSharedStop(w);
            bool end = false;
            switch (stop) {
            case SharedStop::ShowOnly: seen << "ShowOnly"; end = true; break;
            case SharedStop::NoStock: seen << "NoStock"; end = true; break;
            case SharedStop::TooMuch: seen << "TooMuch"; end = true; break;
            case SharedStop::Unit: seen << "Unit"; break;
            // This stands in for the chooser's return. The quantity of 2 makes the Quantity stop
            // unnecessary, and the switch to Plan, the mode that passes with no stock in the first
            // row, lets the walk run on to the prices.
            case SharedStop::BatchStep: seen << "Batch"; w.batchDone = true; w.quantity = 2; w.mode = PickerMode::Plan; break;
            case SharedStop::Quantity: seen << "Quantity"; w.quantity = 1; break;
            case SharedStop::CostVisit: seen << "CostVisit"; w.visitedCost = true; break;
            case SharedStop::CostZero: seen << "CostZero"; w.cost = 1; break;
            case SharedStop::SaleVisit: seen << "SaleVisit"; w.visitedSale = true; break;
            case SharedStop::SaleZero: seen << "SaleZero"; w.sale = 1; break;
            case SharedStop::WriteLine: seen << "Write"; end = true; break;
            }
            if (end)
                break;
        }
        QCOMPARE(seen.join(' '), stops);
    }

    // The mode is read from the caption text, so rewording a caption can change how the picker
    // behaves. A caption equal to the picker's own default means ShowOnly, and the flag as last
    // argument forces ShowOnly whatever the caption says.
    void modeOfCaption()
    {
        const QString own = QStringLiteral("回车确定,按ESC键退出本窗口,空格键返回输入框");
        QCOMPARE(ModeOfCaption(QStringLiteral("采购计划"), own, false), PickerMode::Plan);
        QCOMPARE(ModeOfCaption(QStringLiteral("库存退货"), own, false), PickerMode::Return);
        QCOMPARE(ModeOfCaption(QStringLiteral("药品请领"), own, false), PickerMode::StockOut);
        QCOMPARE(ModeOfCaption(own, own, false), PickerMode::ShowOnly);
        QCOMPARE(ModeOfCaption(QStringLiteral("采购计划"), own, true), PickerMode::ShowOnly);
    }

    // The same batch row in loose units: a line in boxes of 10 and one in loose units add up
    // (keys without regard to ASCII case); another row of the same batch number, whose price
    // shows alike, does not count, nor does a line that takes no known row.
    void checkSameValue()
    {
        // The keys differ only in the later decimals of the price, so they must be compared as
        // whole texts; rounding to eight places would merge two batch rows.
        const QString a = QStringLiteral("01AW0.513333333333333"), b = QStringLiteral("01AW0.51333333");
        const QList<GridLine> lines = {{"A", "W", "盒", 2, a}, {"A", "W", "粒", 5, a.toLower()}, {"A", "W", "盒", 1, b},
                                       {"A", "W", "盒", 7, QString()}};
        const LooseConverter toLoose = [](const QString&, const QString& unit, double q) { return unit == "盒" ? q * 10 : q; };
        // 2 boxes of 10 and 5 loose make 25; the second line counts although its key is in small
        // letters. For b it is the one box, 10.
        QCOMPARE(CheckSameValue(lines, a, toLoose), 25.0);
        QCOMPARE(CheckSameValue(lines, b, toLoose), 10.0);
        QCOMPARE(CheckSameValue(lines, QStringLiteral("01AW0.5125"), toLoose), 0.0);
        // An empty key matches nothing, not even the line of 7 boxes whose own key is empty.
        QCOMPARE(CheckSameValue(lines, QString(), toLoose), 0.0);
    }

    // The rows also fix the order of the decisions: a refusal or a shortage question comes before
    // arming, and writing back needs an armed box that is not empty.
    void chooserConfirm_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<float>("same");
        QTest::addColumn<float>("left");
        QTest::addColumn<float>("wanted");
        QTest::addColumn<bool>("armed");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<int>("step");
        QTest::newRow("first Enter arms") << 0 << 0.f << 10.f << 5.f << false << false << int(ChooserStep::Arm);
        QTest::newRow("second Enter writes") << 0 << 0.f << 10.f << 5.f << true << false << int(ChooserStep::WriteBack);
        // Wanting exactly what is left passes. The 4 already in the grid are not taken off the 6
        // again, or this row would have to ask.
        QTest::newRow("all that is left passes") << 0 << 4.f << 6.f << 6.f << true << false << int(ChooserStep::WriteBack);
        QTest::newRow("more than left asks") << 0 << 4.f << 6.f << 6.5f << true << false << int(ChooserStep::AskShortage);
        // The box is not armed yet and the question still comes, so a shortage is reported at the
        // first Enter.
        QTest::newRow("sale asks too") << 11 << 0.f << 1.f << 2.f << false << false << int(ChooserStep::AskShortage);
        QTest::newRow("return: batch in grid refused") << 8 << 3.f << 0.f << 1.f << false << false << int(ChooserStep::RefuseInGrid);
        QTest::newRow("return: never asks") << 8 << 0.f << 0.f << 100.f << true << false << int(ChooserStep::WriteBack);
        QTest::newRow("armed, empty: stays at the box") << 11 << 0.f << 10.f << 0.f << true << true << int(ChooserStep::Arm);
        QTest::newRow("stock-taking, empty: stays") << 8 << 0.f << 5.f << 0.f << true << true << int(ChooserStep::Arm);
        // By numbers alone 0 is more than -2 and would count as a shortage; an empty box must be
        // recognised before that comparison.
        QTest::newRow("empty on no stock: no question") << 0 << 0.f << -2.f << 0.f << true << true << int(ChooserStep::Arm);
        QTest::newRow("empty, batch in grid: refused first") << 8 << 3.f << 0.f << 0.f << false << true << int(ChooserStep::RefuseInGrid);
    }
    void chooserConfirm()
    {
        QFETCH(int, op);
        QFETCH(float, same);
        QFETCH(float, left);
        QFETCH(float, wanted);
        QFETCH(bool, armed);
        QFETCH(bool, empty);
        QFETCH(int, step);
        QCOMPARE(int(ChooserConfirm(op, same, left, wanted, armed, empty)), step);
    }

    // Writes a stock-in document and its one line into the shared file, tied together by the
    // number RK1, and then asks for the hint in both directions.
    void returnHint()
    {
        dao::Database& db = m_file->db();
        db.execute(QStringLiteral("INSERT INTO \"入库资料\" (\"单号\",\"日期\",\"供货商\") VALUES ('RK1', ?, ?)"),
                   {QDate(2025, 3, 4), QStringLiteral("O'Neil医药")});
        db.execute(QStringLiteral("INSERT INTO \"入库药品\" (\"单号\",\"Dindex\",\"编号\",\"单位\",\"数量\",\"批号\") "
                                  "VALUES ('RK1', 1, '10010502', '盒', 3, 'B1')"));
        ReturnHint hint = FindReturnHint(db, false, QStringLiteral("O'Neil医药"), QStringLiteral("10010502"), QStringLiteral("B1"));
        QVERIFY(hint.found);
        QCOMPARE(hint.text, QStringLiteral("提示:2025-3-4 日从‘O'Neil医药’处购此药品共3盒！"));
        // The flag switches the search from stock-in to sales documents. The purchase just written
        // must not count there, so nothing is found and the text names the customer instead.
        hint = FindReturnHint(db, true, QStringLiteral("客户甲"), QStringLiteral("10010502"), QStringLiteral("B1"));
        QVERIFY(!hint.found);
        QCOMPARE(hint.text, QStringLiteral("此药品在销售资料里没有找到，请检查此药品是否出售过给‘客户甲’"));
    }

private:
    // Created in initTestCase and released in cleanupTestCase, so it is null outside that span.
    std::unique_ptr<test::SharedDataFile> m_file;
};

// The generated moc file is included after this line because the Q_OBJECT class is defined in a
// .cpp file and not in a header.
QTEST_MAIN(tst_PickerRules)
#include "tst_pickerrules.moc"
