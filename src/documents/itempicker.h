// The item picker design (`ItemPicker`): a small window beside a document window that puts
// drugs into its line grid from the keyboard. The stock-in, shared, sales and stock-taking
// pickers are built on it; each is a description (`PickerDesign`: its geometry, captions, boxes
// and which of them are the walk's inputs) that the design builds, plus the hooks where its walk
// really differs. The activation, the keys and focus moves of the inputs, the batch chooser and
// the end of a written line are the design's; a picker names only what it does besides. What a
// picker writes into the grid it names by the line's roles (documentfields.h), never by column
// number.
//
// The design, as every picker follows it:
//   1. Typing in the search box looks the text up as whole 拼音码, 编号 or 名称 (three index
//      seeks, no query) and shows a hit in the detail panel at once.
//   2. Enter after a change of the search text runs the search cascade (pickerrules.h) into
//      the candidate list; its first item is loaded. Up/Down lead into the list.
//   3. Further Enters walk the input boxes, stopping where a value is still to be confirmed or
//      missing (visit markers in the boxes' Tags, ClearTag to start over); the last Enter writes
//      the line into the first grid row with an empty code, then the walk starts again.
//   4. While the picker is the active window it holds the document window's bEdit false and
//      its cell editors hidden; it gives bEdit back when it loses the activation or closes.
//   5. Esc closes (unloads) the picker; Space goes back to the search box.
//   6. The keyboard stays where the clerk works: a batch chooser opens over the picker and the
//      picker is the active window again once it closes (runBatchChooser), so the walk's
//      next Enter and Esc reach the picker; when the picker closes or hides, the document
//      window it serves takes the keyboard back (handBackKeyboard).
#pragma once

#include "documents/documentfields.h"
#include "documents/pickerrules.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;

namespace qz::dao { class Database; class Recordset; }
namespace qz::shell { class DocumentWindow; }
namespace qz::ui { class FlexGrid; }

namespace qz::documents {

class fAddToGrdSel;

// A place in twips of a picker's 800 × 600 design.
struct TwipsRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool isNull() const { return width == 0 && height == 0; }
};

// The detail panel: its labels lblBianMa, lblMingCheng, lblChanDi, lblPingYin, lblGuiGe,
// lblZhenSanBi, lblBaoZhang and lblKc in that order (255, 375, 375, 375, 255, 255, 255, 255
// twips high), each with its caption at the same top. They stand in one column but for 中包装,
// which stands beside 整散比; the code and the stock are as wide as each other, so are the four
// texts between them and the two numbers. The stock's box is made two lines high once the window
// is scaled (roomForTwoStockLines), the panel growing with it.
struct PanelDesign {
    const char* captions = nullptr; // the eight captions, separated by '|'
    int left = 0;
    int midPackLeft = 0;
    std::array<int, 8> tops{};
    int codeWidth = 0;   // 编号, 现库存
    int textWidth = 0;   // 名称, 产地 or 厂商, 批文, 规格
    int numberWidth = 0; // 整散比, 中包装
    int captionLeft = 0;            // of every caption but 中包装's
    int midPackCaptionLeft = 0;
    int captionWidth = 0;
};

// The widest unit price a picker's price box is made for: four whole digits and the eight
// decimals a price shows (a loose unit's share of a box, 1,000.00 a 盒 of 7 片 is 142.85714286).
inline const QString WidestPrice = QStringLiteral("9999.99999999");

// A box of a picker below the detail panel, with the caption before it, created in the order
// listed (the order Tab follows).
struct PickerBox {
    // Price: a number box of a unit price, made as wide as the widest price a box shows
    // (WidestPrice) in its font at every screen size (roomForPrices).
    enum Kind { Number, Price, Text, Date, Label, CaptionOnly };
    // An input of the Enter walk: Space in it leads back to the search box, Up and Down into the
    // candidate list, and taking the focus clears bSpaceBack; leaving it keeps, sets or clears
    // bSpaceBack. A picker with keys of its own (the sales picker) marks none.
    enum Input { NotInput, KeepsSpaceBack, SetsSpaceBack, ClearsSpaceBack };
    const char* name = nullptr;    // the box's object name (nullptr: CaptionOnly)
    Kind kind = Number;
    Input input = NotInput;
    const char* caption = nullptr; // nullptr: none
    TwipsRect captionAt{};
    TwipsRect at{};
    const char* captionName = nullptr; // the caption's own object name, for those the walk relabels
    double points = 0;                 // a bold 宋体 of this size (0: the window's font)
    const char* toolTip = nullptr;
    bool captionWraps = false;
};

// One picker as the design builds it.
struct PickerDesign {
    const char* objectName = nullptr;
    const char* searchWords = nullptr; // what the help text says can be typed ("药品名称")
    // Space at window level only leads back to the search box while bSpaceBack is set, and is
    // typed otherwise; by default it is always used up and starts the unit step again.
    bool spaceOnlyBack = false;
    bool blankBeforeBracket = false;   // candidate texts: a blank before the bracket
    bool originInPanel = false;        // the panel's third label shows 产地, not the maker
    bool blankNoMidPack = false;       // a 中包装 of 0 shows empty
    // Above the candidate list: a caption, or the zero-stock box (cek).
    const char* listCaption = nullptr;
    TwipsRect listCaptionAt{};
    TwipsRect zeroStockAt{};
    TwipsRect list{};
    TwipsRect panel{};
    TwipsRect tip{};
    PanelDesign details{};
    TwipsRect inputFrame{};
    QList<TwipsRect> rules{};
    const char* enterCaption = nullptr;
    TwipsRect enterLabel{};
    TwipsRect enter{};
    double enterPoints = 9;
    const char* unitCaption = nullptr;
    TwipsRect unitCaptionAt{};
    TwipsRect unit{};
    QList<PickerBox> boxes{};
    int width = 0;
    int height = 0;
};

// What the pickers share: the search box, the candidate list and its search, the detail panel,
// key preview, placement, and the activation hooks.
class ItemPicker : public QDialog {
    Q_OBJECT

public:
    // The common caption of the pickers.
    static QString PickerCaption();

    // Loads the drug whose column sField ("编号", "拼音码", "名称") equals sFind; true when found.
    virtual bool FindYp(const QString& sField, const QString& sFind) = 0;
    // Empties the visit markers.
    virtual void ClearTag() = 0;

    // The loaded drug (a copy of its catalogue row), none while nothing is loaded.
    const std::optional<CatalogDrug>& loadedDrug() const { return m_drug; }

    // The document window the picker writes into; null when there is none (the drug search) and
    // once its window is gone. By default the window the picker was last opened for (serve).
    virtual shell::DocumentWindow* servedDocument() const;
    // The data file the picker reads: the one of the document window it serves (its
    // database()), and the program's open file while it serves none.
    dao::Database& database() const;

    QLabel* lblEnter = nullptr;
    QLineEdit* txtEnter = nullptr;
    QListWidget* lstBeiXuan = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* lblTip = nullptr;
    QLabel* lblBianMa = nullptr;
    QLabel* lblMingCheng = nullptr;
    QLabel* lblChanDi = nullptr;
    QLabel* lblPingYin = nullptr;
    QLabel* lblGuiGe = nullptr;
    QLabel* lblZhenSanBi = nullptr;
    QLabel* lblBaoZhang = nullptr;
    QLabel* lblKc = nullptr;
    QComboBox* cboDanWei = nullptr;
    QLineEdit* txtRuKuJia = nullptr;
    QLineEdit* txtChuKuJia = nullptr;
    // The boxes most pickers have (null in one that has none): the quantity, whose tool tip
    // holds the chosen batch, the captions of the two prices, the zero-stock box.
    QLineEdit* txtValue = nullptr;
    QLabel* lblRuKuJia = nullptr;
    QLabel* lblChuKuJia = nullptr;
    QCheckBox* cek = nullptr;

    bool bFound = false;
    bool bUnitChecked = false;
    bool bSpaceBack = false;
    // The 编号 of each candidate, in list order.
    QStringList CandidateCodes;

    // The Enter of the window, as a key press would run it (also for tests).
    void pressEnter() { enterWalk(); }

protected:
    explicit ItemPicker(QWidget* owner);

    // The one loaded picker of a kind, made on first use with the main window as owner.
    template <class P>
    static P* loaded(bool create)
    {
        static QPointer<P> picker;
        if (!picker && create)
            picker = new P(mainWindow());
        return picker;
    }
    // Hides (its state stays) or closes (unloads) the loaded picker of a kind, if any.
    template <class P>
    static void hideLoaded()
    {
        if (P* picker = loaded<P>(false))
            picker->hide();
    }
    template <class P>
    static void closeLoaded()
    {
        if (P* picker = loaded<P>(false))
            picker->close();
    }
    static QWidget* mainWindow();
    // Where a document window of type W keeps the line columns a picker writes (its declared
    // columns, read once).
    template <class W>
    static const data::LineColumns& columnsOf()
    {
        static const data::LineColumns columns = ColumnsOf(W::Fields().lines);
        return columns;
    }

    // Builds the design's controls in its order (the order Tab follows), the sales picker's price
    // list (buildExtras) after the detail panel, and ticks the zero-stock box as it was left; the
    // picker calls finishSetup when its own parts are done.
    void build(const PickerDesign& design);
    virtual void buildExtras() {}
    // A box or caption of the design by object name.
    QLineEdit* edit(const char* name) const;
    QLabel* label(const char* name) const;
    // The help shown while no drug is: what the search box takes.
    static QString HelpText(const char* searchWords);
    static QFont BoxFont(double points);
    // Space leads back to the search box, Up and Down into the candidate list (when it has any):
    // what every input box of a walk does with those keys. True when the key was one of them.
    bool walkBoxKey(QKeyEvent* event);
    // Shows the drug in the detail panel and keeps its catalogue row (m_drug).
    void showDrug(const CatalogDrug& drug);
    // Offers the drug's units (CatalogDrug::units), the loose one chosen when loose is set (a
    // drug of one unit: that unit either way).
    void offerUnits(const CatalogDrug& drug, bool loose);
    // The unit of the line changed, chosen from the unit box's list or typed and taken by
    // takeTypedUnit: the picker's prices and stock follow it.
    virtual void unitChanged() = 0;
    // What an Enter of the walk does first: the unit box must name one of the loaded drug's
    // units (TypedUnit). A text it names is put in the box as the drug spells it, and a unit
    // other than the one the prices show is taken as if chosen from the list; any other text is
    // refused naming the drug, the box keeps the keyboard, and false: nothing goes on.
    bool takeTypedUnit();
    // A printable key typed outside the search box goes on into it (true); any other is left.
    bool typeIntoSearch(QKeyEvent* event);

    // Shows the picker: an open one is only brought forward (a modeless one cannot turn modal,
    // and a second "+" must not stack another); otherwise modeless with the main window as
    // owner, or modal over modalOwner. A modal picker returns when it closes.
    static void showPicker(ItemPicker* picker, QWidget* modalOwner, bool modal);
    // The window servedDocument gives by default.
    void serve(shell::DocumentWindow* window);
    // The store room whose stock shows and whose batches are offered: by default the served
    // window's cboKF.
    virtual QString room() const;
    // The picker's own flag for "its batch chooser holds the served window" (bChoosingBatch and
    // the like): while it is set, activation and deactivation leave the window's bEdit and the
    // focus alone. A change of the search text, a written line and closing clear it.
    void holdWhileChoosing(bool& flag) { m_choosing = &flag; }
    bool choosing() const { return m_choosing && *m_choosing; }
    // The batches of the shown drug in room(), those with stock only when withStockOnly.
    std::unique_ptr<dao::Recordset> openBatches(bool withStockOnly);
    // Where the chooser writes the chosen batch and the quantity typed there into the served
    // window's grid, and its kind (fAddToGrdSel::iOpration).
    struct BatchTarget {
        int batchColumn = -1;
        int valueColumn = -1;
        int operation = 0;
        // Where a line that names no row states its unit (-1: before the quantity) and its
        // cost (-1: nowhere in the grid), for the row it takes (fAddToGrdSel::sKF).
        int unitColumn = -1;
        int costColumn = -1;
    };
    // Opens the batch chooser over this picker with rs's batches, writing back into the quantity
    // box (the batch in its tool tip) and the two price boxes, and makes the picker the active
    // window again when it closes; configure sets what else a picker's chooser writes.
    void runBatchChooser(dao::Recordset& rs, int listColumns, const BatchTarget& target,
                         const std::function<void(fAddToGrdSel&)>& configure = {});
    // The served document window takes the keyboard back, at the control it had or its grid.
    void handBackKeyboard();

    // Shows the stock of the drug code in room() in the unit box's unit; its quantity, none when
    // it cannot be read (the text then stays as it was).
    std::optional<double> showStock(const QString& code);
    // The stock text red when there is none.
    void colourStock(double quantity);

    // The first line from row 1 on whose code cell is empty, numbering in column 0 the rows it
    // passes; the current row becomes it. A row is appended on reaching the end of the grid, or
    // already on reaching its last row when keepFree is set, so that a free row follows the line;
    // appended runs after each row appended.
    static int freeLine(ui::FlexGrid& grid, int codeColumn, bool keepFree, const std::function<void()>& appended = {});
    // Scrolls the grid so that line r is the first visible row.
    static void showLineAtTop(ui::FlexGrid& grid, int r);
    // After a line written into row r of the served window: the window fills the drug's catalogue
    // cells and its totals, the line is shown at the top, the quantity box (when given) empties,
    // and the next pick starts at the search box.
    void lineWritten(shell::DocumentWindow& window, ui::FlexGrid& grid, int r, QLineEdit* quantity);

    // Places a control in twips of the 800 × 600 design.
    void place(QWidget* w, int left, int top, int width, int height);
    void place(QWidget* w, const TwipsRect& at) { place(w, at.left, at.top, at.width, at.height); }
    QLabel* caption(QWidget* parent, const QString& text, int left, int top, int width, int height);
    // A bordered, word-wrapped label (made: one of a kind of its own, else a plain one).
    QLabel* boxLabel(QWidget* parent, const char* name, int left, int top, int width, int height, QLabel* made = nullptr);
    QLineEdit* box(const char* name, int left, int top, int width, int height, bool numeric);
    // Size, scaling, the stock box two lines high and the bottom right corner; then key preview
    // on every child.
    void finishSetup(int widthTwips, int heightTwips);
    // The stock box (lblKc) made two lines high in its font: the panel and what stands beside it
    // grow by what that adds, what stands below them moves down, and the window grows with them.
    void roomForTwoStockLines();
    // Each price box (PickerBox::Price) as wide as WidestPrice in its scaled font: what stands to
    // its right in its row moves along, and the row's frame and the window widen where the row
    // then runs past them.
    void roomForPrices();

    // The search behind Enter; the room filters out drugs without stock when set (by default
    // room() while the zero-stock box is ticked).
    void DoSearch();
    virtual std::optional<QString> zeroStockRoom();
    virtual void beforeFill() {}

    // Look-up while typing: every change of the search text.
    void lookUpWhileTyping();
    virtual void typingMissed() = 0;
    virtual void typingDone();

    virtual void enterWalk() = 0;
    // 4. of the design: the served window's cell editors hidden, the room in the panel's title,
    // the shown stock read again (roomShown), and unless the chooser holds the window, its bEdit
    // false and the focus in the search box.
    virtual void activated();
    // The window gets bEdit back unless the chooser holds it.
    virtual void deactivated();
    // Closing: the chooser's hold ends, the window gets bEdit back, the zero-stock box is kept.
    virtual void unloading();
    // The room may have changed while the picker was not active: the shown drug's stock is read
    // again (its colour stays).
    virtual void roomShown();

    // A key on one of the boxes before the window sees it; true when it is used up.
    virtual bool boxKey(QWidget* box, QKeyEvent* event);
    // A key at window level (after boxKey): Enter walks, Esc closes, Space goes back to the
    // search box (as the design says); true when it is used up.
    virtual bool windowKey(QWidget* focus, QKeyEvent* event);
    // Focus moves of the boxes, for bSpaceBack, as the design's inputs say.
    virtual void focusChanged(QWidget* box, bool gained);
    // The input the box is in the design (the search box sets bSpaceBack on leaving).
    PickerBox::Input inputOf(const QWidget* box) const;

    // Selects the box's whole text and focuses it.
    static void attend(QWidget* box);
    // The visit markers of the walk (the boxes' Tags): attend and mark, whether marked, unmark.
    static void visit(QWidget* box);
    static void markVisited(QWidget* box);
    static bool visited(const QWidget* box);
    static void clearVisits(std::initializer_list<QWidget*> boxes);
    void focusSearch(bool selectAll);
    void showPanel(bool shown);
    // Sets a label's font smaller until its text fits its box (a word-wrapped one in height, a
    // single line in width).
    static void shrinkToFit(QLabel* label);
    // The first Enter on a typed text runs the search (once, until the text changes); true when
    // it ran now.
    bool SearchOnFirstEnter();
    // Whether the unit box offers one unit only (a drug of one unit), or the same unit twice.
    bool UnitsEqual() const;
    // The unit step of a walk as the unit box and bUnitChecked stand.
    void readUnit(UnitWalk& walk) const;
    // Acts on a walk's stop at a price box (PriceStop): a first visit attends the box and marks
    // it, a price of 0 keeps the focus there. False for any other stop.
    template <class Stop>
    bool atPriceBox(Stop stop)
    {
        if (stop == Stop::CostVisit || stop == Stop::SaleVisit)
            visit(stop == Stop::CostVisit ? txtRuKuJia : txtChuKuJia);
        else if (stop == Stop::CostZero || stop == Stop::SaleZero)
            attend(stop == Stop::CostZero ? txtRuKuJia : txtChuKuJia);
        else
            return false;
        return true;
    }
    // The list entry chosen (click or move): loads it.
    void candidateChosen(int row);

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The bottom right corner of the screen's free area (above a task bar), 300 twips up, with
    // the frame counted: the whole window, title bar included, stays on the screen.
    void placeBottomRight();

    std::optional<CatalogDrug> m_drug;
    // The unit the prices and the stock in the boxes are for: the one offered or last chosen.
    QString m_unitShown;
    const PickerDesign* m_design = nullptr;
    bool m_filling = false;
    bool m_placed = false;

private:
    QPointer<QWidget> m_servedWindow;
    shell::DocumentWindow* m_served = nullptr;
    bool* m_choosing = nullptr;
    QList<std::pair<QWidget*, PickerBox::Input>> m_inputs;
};

} // namespace qz::documents
