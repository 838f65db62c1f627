// The shared document window: browse, new, edit, void, list and print of any document kind.
// A kind's window adds its header controls and a few hooks; it never stores, replaces or voids
// anything itself: it turns its controls into a data::Document and the base hands that to the
// document store (documentstore.h), then shows the store's outcome.
//
// The data file: one route. A window reaches it only through database(), the file it was made
// on: the program's open file (data::SharedDatabase()), which OneWindow hands every window the
// program makes (a test hands its own). Every rule the window calls gets that database from it,
// and the pickers and their batch chooser read the file of the window they serve
// (ItemPicker::database()); nothing of a document window names the program's file itself.
//
// The life cycle, each step with the function that performs it:
//
//  1. Open.           The kind's constructor builds its header (AddHeaderCombo, AddFindKeHu),
//                     then Setup(fields): the sign-off boxes of its row, its declared fields,
//                     the line grid with the default key walk and its exceptions, the navigator
//                     `Dta`, the buttons, then 全部.
//  2. Browse.         OnAll() loads the list (the kind's landing row: newest or oldest);
//                     every move of `Dta` runs OnReposition(), which shows the row's document
//                     with DoSplash() → ReadStoredDocument → the declared fields, then ShowOwn();
//                     what was read becomes the ShownDocument (showndocument.h).
//                     OnFind() (过滤, fFind) and OnFindBanHao() (定位, FindDocument) move it too;
//                     定位 of a number the list lacks but the file holds reads it again (全部).
//                     A row whose document another seat voided is said so (listRowGone) and
//                     the list read again on its neighbour.
//  3. browse → new.   OnNew() first press: CheckDocumentDay, SetEditMode(1), ClearDocument(),
//                     the hook PrepareNewDocument(), the next DocumentNumber into txtDanHao.
//  4. new → save.     OnNew() second press: CheckEnabled() (date sentinel, required boxes, the
//                     partner sentinel, CheckGridLines, sign-off visits — three presses stop, the
//                     fourth saves), CheckRoomAndPartner(), then SaveHeader(false): CeckMoney(),
//                     BuildDocument() from the kind's declared fields (documentfields.h) →
//                     data::SaveNewDocument → ShowOutcome(); stored: browse, the stored document
//                     read back and shown (ShowStoredDocument), "Reminder.w".
//  5. new → browse.   OnCancel() → DoCancelUpdate(): the kind's cancel style (re-run the list
//                     and land on its first row, or show the current row again).
//  6. browse → edit.  OnEdit() first press: StillAsShown() — changed or voided by another seat
//                     since it was shown, the clerk is told so and the window stays in browse
//                     on the list as the file has it — then the ShownDocument becomes the
//                     document being edited (editNumber()), SetEditMode(2). Nothing shown
//                     (a display that failed): nothing happens.
//  6a. edit → browse. OnCancel() → AbandonEdit(): the stored document read back and shown.
//  7. edit → save.    OnEdit() second press: CheckEnabled() (no sign-off visits),
//                     CheckRoomAndPartner(), SaveHeader(true): BuildDocument() →
//                     ShownDocument::Replace (under its number, with its version); stored:
//                     shown as read back. A box or cell still showing its stored value gives that
//                     value back, so an edit that changes nothing stores nothing different.
//                     Changed or voided by another seat since it was shown: refused, the stored
//                     state shown (showStoredAgain). Refused otherwise: 全部 again, FindDocument
//                     on the number, "数据表已被重新打开！".
//  8. browse → void.  OnRemove() → Del(): StillAsShown() as in 6, the question, then
//                     ShownDocument::Void (or Delete for the plan); a refusal shows the kind's
//                     refusal text (changed meanwhile: the stored state shown again).
//  9. List.           OnList() (列表: the viewer gets its own copy of the loaded list),
//                     OnDetail() (明细: the lines of the loaded documents). Both first ask
//                     StillAsShown() as 修改 does.
// 10. Print.          OnPrint(preview): StillAsShown() as 修改 does (a voided document is never
//                     printed as live); the kind's GeShi → PrintRoute; 0 → BuildPrintFields()
//                     (from the declared fields) + PrintGridList, else a TblPrint job in the
//                     route's mode.
// 11. Close.          closeEvent(): refused with the alert while entering (bEdit), and for the
//                     kinds whose table says so in new or edit mode whatever bEdit; otherwise
//                     the grid widths are saved. Deactivation while entering asks once and
//                     releases bEdit (the mode stays).
//
// Modes: 0 browse, 1 new, 2 edit (SetEditMode). `bEdit` is true in 1 and 2 unless released by
// a deactivation or held false by an active picker.
#pragma once

#include "data/document.h"
#include "data/documentstore.h"
#include "data/shareddata.h"
#include "documents/documentfields.h"
#include "documents/documentkindui.h"
#include "documents/linegrid.h"
#include "documents/pricescaling.h"
#include "documents/showndocument.h"
#include "shell/core/activedocument.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;

namespace qz::dao { class Database; class Recordset; }
namespace qz::ui { class DataControl; class FlexGrid; }

namespace qz::lists { class SalesLineTarget; }

namespace qz::documents {

// The key walk every document grid starts from, read off its editors. Left and Right step to
// the previous or next column with an editor; Right from the last one goes on to the next row's
// code, Left from the code back to the row above's last. Right from the code skips the name (and
// fills the line first), Right from the name skips the unit too. Up and Down change rows (from
// the code after filling the line); in the unit they are the unit list's own.
QList<KeyWalk> DefaultKeyWalk(const LineGridLayout& layout);
// The default walk with the kind's exceptions (layout.walks): an exception for one column
// replaces the default's row for that editor, key and column; one for any column (-1) replaces
// all the default's rows of its editor and key.
QList<KeyWalk> KeyWalkWithExceptions(const LineGridLayout& layout);
// The line grid as a kind's row and declared lines give it: the row's tag, format and keys, the
// editors of the declared columns, the unit, quantity and price columns by their roles, the
// expiry column typed as text, and each money amount of a cell from its declared product (a
// difference of two amounts of one quantity as the difference of the two, each to the cent).
LineGridLayout DeclaredGridLayout(const DocumentKindUi& ui, const QList<LineField>& lines);

class DocumentWindowBase : public QWidget, public shell::DocumentWindow {
    Q_OBJECT

public:
    DocumentWindowBase(DocumentKind kind, dao::Database& db, QWidget* parent = nullptr);
    ~DocumentWindowBase() override;

    const DocumentKindUi& kindUi() const { return *m_ui; }
    // The data file the window reads and writes (see above).
    dao::Database& database() const { return m_db; }

    // --- the active-document contract ---
    QWidget* window() override { return this; }
    ui::FlexGrid* mfG() override { return m_grid; }
    QLineEdit* txtDanHao() override { return m_txtDanHao; }
    void DoClear() override;
    void SetFistColNum() override;
    void CltVisible(bool bVisible = false) override;
    bool CeckMoney() override;
    // The kind's room box (AddHeaderCombo of the row's room); null for a kind without a room.
    QComboBox* cboKF() override { return m_room; }
    QAbstractButton* cmdAll() override;
    ui::DataControl& dataControl() override { return *m_dta; }
    bool& bEdit() override { return m_bEdit; }
    // Whether a document is being entered or edited. bEdit alone can be stale: a picker hands it
    // back when it loses activation, also after the document was saved or cancelled.
    bool Entering() const { return m_bEdit && m_mode != 0; }
    void DoSplash() override;
    // Refused (with the alert) while a document is entered or edited, released or not.
    bool AllowsLookup() override;
    // 定位 of a number the loaded list lacks (a filter result, or a document another seat stored
    // since): when the file holds it, the list is read again as 全部 reads it.
    bool ListAgainHolding(const QString& number) override;
    // The line look-up of the current row: the catalogue row whose sField (编号 or 名称) is sTxt,
    // put into the row as the declared fills say, then the amounts as the fields' lookUpAmounts
    // say, and the drug's two units offered in the unit cell. False when there is none (the row
    // is then cleared; see DocumentFields::quietLookUp for a failed read).
    bool FindYaoPingZiLiao(const QString& sField, const QString& sTxt) override;

    // --- members of the design ---
    int mode() const { return m_mode; }
    const QString& sDataCaption() const { return m_sDataCaption; }
    bool bLoaded() const { return m_bLoaded; }
    int iLineCount() const { return m_iLineCount; }
    // The stored lines of the document on screen (empty when none is shown or it failed).
    const QList<data::DocumentLine>& rLines() const;
    // The number of the document being edited, captured by the first press of 修改 (empty
    // outside an edit).
    QString editNumber() const { return m_editing ? m_editing->number() : QString(); }
    LineGrid& lineGrid() { return *m_lines; }
    // A cell as the document takes it (LineGrid::CellValue).
    QVariant cell(int row, int col, bool number) const { return m_lines->CellValue(row, col, number); }
    // The document the controls describe, as a save hands it to the store (its number the one in
    // txtDanHao, or the captured one during an edit).
    data::Document DocumentFromControls() { return BuildDocument(); }
    // The loaded list (the navigator's recordset); null before the first load.
    dao::Recordset* headerRecordset() const;
    // Open document windows of the program.
    static int OpenWindowCount();
    // How many of the document windows' writing handlers (新增/确定, 修改, 冲销/删除) are running
    // now, nested ones each counted. Whatever may close a window (the reopen of a replaced data
    // file) runs only where this is 0: at the top of the event loop (platform/ui/looptop.h).
    static int HandlersRunning();

    void SetEditMode(int mode);
    void ControlsEnabled(bool bEnabled);
    void ClearTag();
    void ClearDocument();
    bool CheckEnabled();
    void DoCancelUpdate();
    // 冲销/删除 after the question sMsg + number + "'"; true when the document went.
    bool Del(const QString& sMsg);

    // --- the handlers (the buttons call them; tests may too) ---
    void OnAll();
    void OnFind();
    void OnFindBanHao();
    void OnNew();
    void OnCancel();
    void OnEdit();
    void OnRemove();
    void OnList();
    void OnDetail();
    void OnPrint(bool preview);
    void OnShowAllColumns(bool all);
    void OnReposition();
    // Activation as an MDI child or a top-level window: the window names itself the active
    // document; leaving it while entering asks once and releases bEdit (the mode stays).
    void WindowActivated();
    void WindowDeactivated();

    // Printing: the route of the stored GeShi, and the header fields of the list print.
    PrintRoute printRoute() const;
    // values run beside names; a null QString is a field without a value (an unknown room),
    // so an empty box's value must be given as a non-null empty text (QStringLiteral("")).
    struct PrintFields {
        QStringList names;
        QStringList values;
    };
    // The three totals, the declared sign-off boxes, 备注, 单号, 单号日期, then the declared
    // fields printed after them (the room's name, the partner, the target room).
    PrintFields BuildPrintFields() const;
    // The name of the store room whose code the box holds; null when there is no such room.
    QString StoreRoomName(const QComboBox* box) const;
    // "..": the suppliers (or customers) whose name contains the text of box, or whose code it
    // is, in the pick list; the one chosen goes into box. An empty text, no match (said in
    // words) or 取消 leaves box as it was.
    void FindPartner(QComboBox* box, bool suppliers);

    // The controls the base owns (object names as the system names them).
    QPushButton* cmdNew() const { return m_cmdNew; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }
    QPushButton* cmdEdit() const { return m_cmdEdit; }
    QPushButton* cmdDelete() const { return m_cmdDelete; }
    QPushButton* cmdChongXiao() const { return m_cmdChongXiao; }
    QPushButton* cmdFindBanHao() const { return m_cmdFindBanHao; }
    QPushButton* cmdFind() const { return m_cmdFind; }
    QPushButton* cmdAllButton() const { return m_cmdAll; }
    QPushButton* cmdList() const { return m_cmdList; }
    QPushButton* cmdPrintSet() const { return m_cmdPrintSet; }
    QPushButton* cmdPrint() const { return m_cmdPrint; }
    QPushButton* cmdPreview() const { return m_cmdPreview; }
    QCheckBox* cekCol() const { return m_cekCol; }
    QDateEdit* dtpDate() const { return m_dtpDate; }
    QLabel* lblRuKuSum() const { return m_lblRuKuSum; }
    QLabel* lblChuKuSum() const { return m_lblChuKuSum; }
    QLabel* lblMoney() const { return m_lblMoney; }
    QLineEdit* txtBeiZhu() const { return m_txtBeiZhu; }
    // The ".." partner search of AddFindKeHu; null for a kind without one.
    QPushButton* cmdFindKeHu() const { return m_cmdFindKeHu; }
    // The sign-off boxes in the order of the kind's row (the accountant's, the keeper's, the
    // kind's third); null before AddSignOffBoxes().
    QLineEdit* signOffBox(int i) const { return m_signOff.value(i); }
    QLineEdit* txtYaoPingKaiJi() const { return signOffBox(0); }
    QLineEdit* txtCangGuanYuan() const { return signOffBox(1); }
    // A header box or button by object name (the kind table names them).
    QWidget* control(const QString& name) const;

    // Sees every document value a window hands to the store, just before it does (tests).
    static std::function<void(const data::Document&)>& StoreObserver();

    // Puts a new document window into the main window's work area (a window of its own when
    // there is none), deleted when closed, its activation driving WindowActivated and
    // WindowDeactivated.
    static void PlaceInWorkArea(DocumentWindowBase* w);
    // The one window of a kind held in slot: made on the shared database and placed in the work
    // area (not shown) when create is set and there is none yet.
    template <class W, class Slot>
    static W* OneWindow(Slot& slot, bool create)
    {
        // A window whose close went through is on its way out (deleted once the event loop
        // runs): the menu opening it right after gets a new one, not the one that goes.
        if (slot && static_cast<DocumentWindowBase*>(slot.data())->m_closed)
            slot = nullptr;
        if (!slot && create) {
            W* w = new W(data::SharedDatabase());
            slot = w;
            PlaceInWorkArea(w);
        }
        return static_cast<W*>(slot.data());
    }
    // Brings it up as the menu opens it: maximised in the work area, raised and focused.
    static void ShowInWorkArea(DocumentWindowBase* w);

    // The last outcome the store gave (tests read it).
    const data::StoreOutcome& lastOutcome() const { return m_lastOutcome; }

signals:
    // A document was stored, replaced or removed (number).
    void documentChanged(const QString& number);
    // The document being entered or edited is done with (saved, cancelled, or given up for the
    // list): the window is back in browse mode.
    void entryEnded();

protected:
    // --- the hooks of a kind ---
    // The kind's boxes and columns (documentfields.h), declared by its constructor before Setup().
    void DeclareFields(DocumentFields fields) { m_fields = std::move(fields); }
    const DocumentFields& fields() const { return m_fields; }
    // Values of a line the declared cells do not hold (the sales window's hidden cost grid); they
    // are set before the line's amounts are worked out.
    virtual void AddOwnLineValues(int row, data::DocumentLine& line) const;
    // The stored line grid row r shows while its code cell still holds it; null otherwise.
    const data::DocumentLine* shownLine(int r) const;
    // What a kind shows of a stored document besides its declared fields (the cost grid, the
    // line count check); runs after the fields and cells are shown.
    virtual void ShowOwn(const data::Document& doc);
    // Empties what the kind keeps besides its declared boxes (the till).
    virtual void ClearOwn();
    // The kind's proposals for a new document (the default room).
    virtual void PrepareNewDocument();
    // The line grid: the declared one (DeclaredGridLayout); a kind overrides it for what its
    // lines do not say (exceptions to the default key walk, totals of other columns).
    virtual LineGridLayout GridSpec() const;
    // Extra checks after CheckEnabled (room exists, partner exists); false stops the save.
    // The default checks the kind's room box (CheckStoreRoom) and looks the partner box's text
    // up in the kind's partner table, by name, else by code (the box then takes the name); a
    // missing partner opens the partner search (AddFindKeHu).
    virtual bool CheckRoomAndPartner();
    // A code—name combo of the header (rooms, partners): typing completes it from its list and
    // leaving it keeps the code (keepPart 0) or the name (1). With enterCompletes false, Enter
    // does not complete (it confirms what was typed).
    void WatchCodeNameCombo(QComboBox* combo, int keepPart, bool enterCompletes = true);
    // 价格: asks for the coefficient of the whole document until one in −1…1 other than 0 is
    // given; false when the box is left empty. The factor is 1 + the coefficient held as a
    // Single (ScaleFactor: 0.15 makes 10 → 11.500).
    bool AskPriceFactor(double& factor);
    // Multiplies the non-zero prices of column col by factor, each by its line's unit and drug
    // (ScaledPriceText); after(row) follows each.
    void ScalePrices(int col, double factor, LoosePriceScaling loose, const std::function<void(int row)>& after = {});
    // A header check of CheckEnabled between the required boxes and the lines (two rooms that
    // must differ); false stops it with the focus where the user must act.
    virtual bool CheckHeaderRooms() { return true; }
    // The "+"/double-click picker of the grid; the window is the active document by then.
    virtual void OpenPicker(CellEditor from, bool modal) = 0;
    // Double-click on a row in use (the stock window); none by default.
    virtual void ShowLineStock(int row) { OpenLineStock(row); }
    // The stock window on the batches of row's drug, from the kind's room; nothing for a kind
    // without a room (the plan).
    void OpenLineStock(int row, lists::SalesLineTarget* handOver = nullptr);
    // The grid menu (right click, the menu key), popped up at the global point at.
    virtual void ShowGridMenu(const QPoint& at);
    // Hides the kind's picker when a document is saved or abandoned.
    virtual void HidePicker() {}
    // The header inputs ControlsEnabled switches (besides txtDanHao, dtpDate, txtBeiZhu): the
    // header combos, the sign-off boxes and what the kind adds with AddHeaderInput.
    const QList<QWidget*>& HeaderInputs() const { return m_headerInputs; }
    void AddHeaderInput(QWidget* input) { m_headerInputs << input; }

    // --- the prologue of a kind's constructor ---
    // Which list a header combo is filled from.
    enum class ComboList { None, Rooms, Suppliers, Customers };
    struct HeaderCombo {
        QString name;          // object name ("cboKF")
        QString caption;       // the label before it, at column - 1 of the header's first row
        int column;            // where the combo sits
        ComboList list = ComboList::None;
        int keepPart = 0;      // WatchCodeNameCombo: leaving it keeps the code (0) or the name (1)
        bool enterCompletes = true;
        int wantedWidth = 0;    // pixels it is offered where the row has room (0: its widest entry); a name gives way
        QString labelName = {}; // object name of the label, where the window renames it later
    };
    // An editable combo of the header (typed text is never added to its list), watched as a
    // code—name combo, filled from its list (a failed fill is reported and leaves it empty) and
    // left without a choice. A room combo takes digits only. It is a box of a name: where the row
    // is short of room it gives way before the number and the date (widgets::LetNameGiveWay).
    QComboBox* AddHeaderCombo(const HeaderCombo& combo);
    // The ".." button (cmdFindKeHu) that searches partners by name with run, at column col of
    // the header's first row.
    QPushButton* AddFindKeHu(int column, std::function<void()> run);
    // The kind's sign-off boxes (its row's captions) in the second row under the grid, and its
    // hint below them. Setup() adds them when the constructor has not: a window whose own
    // controls under the grid come after them in the Tab order adds them first.
    void AddSignOffBoxes();
    // Declares the kind's fields, sizes the window, then lays out the base's controls around the
    // kind's header panel and builds the grid, ending on 全部; the kind's constructor calls it
    // once after creating its header widgets (parented to headerPanel()).
    void Setup(DocumentFields fields);
    QWidget* headerPanel() const { return m_headerPanel; }
    QWidget* belowGridPanel() const { return m_belowGrid; }

    // Before the document on screen is printed or listed: true while the file holds it as shown
    // (or none is shown); otherwise the clerk is told and it is shown again (StillAsShown).
    bool StillShown(data::StoreAction action);
    // 打印/预览 of what the window shows, by the kind's route; OnPrint asks StillShown first.
    void PrintShown(bool preview);

    // Stores or replaces the document on screen; shows the outcome. True when stored.
    bool SaveHeader(bool bReplace);
    // Shows a store outcome's texts (the store's own alerts are already shown by it).
    void ShowOutcome(const data::StoreOutcome& outcome);
    // The minimum grid rows (option GridRows).
    int MinGridRows() const;

    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The catalogue row the line look-up seeks by 编号 or 名称 (the catalogue's indexes), with the
    // columns asked for, into drug. False when there is none: the row is cleared when no drug has
    // the text; an index of another name or a failed read is treated as quietLookUp says.
    bool LookUpDrugRow(const QString& field, const QString& text, const QString& columns, QVariantList& drug);
    // One catalogue value into a cell of the current row; a Null is reported (error 94) and the
    // cell keeps its text, as each step of the fill stands alone.
    void PutCatalogueValue(int col, const QVariant& value);
    data::Document BuildDocument();
    data::DocumentLine lineOfRow(int r) const;
    // A declared box's value: the stored one while the box still shows it, else from its text.
    QVariant headerValue(const QWidget* box, const QString& column, FieldKind kind, const QString& format) const;
    void showFields(const data::Document& doc);
    void clearFields();
    // Shows a document read from the file: header, cells, the kind's own parts, rLines.
    void present(const data::Document& doc);
    // Reads the stored document of number back and shows it (after a save or an edit, so the
    // window and a slip printed at once show what the store stored). False when it is gone or
    // could not be read: the window then shows no stored document.
    bool ShowStoredDocument(const QString& number);
    // Before an edit or a void begins: true while the file holds the document on screen as it was
    // shown. Otherwise (changed or voided by another seat, none shown, or the file unreadable)
    // the clerk is told why and the window is back in browse mode on the list as the file has it.
    bool StillAsShown(data::StoreAction action);
    // 取消 in 修改 mode: back to browsing with the stored document shown again.
    void AbandonEdit();
    void buildControls();
    void applyButtonModes(int mode, bool hasDocs);
    void reloadAndLocate(const QString& number);
    // After a refusal because another seat changed or voided the document: browse mode, the list read again and the stored document shown (or,
    // voided meanwhile, the row in its place), without another word. An empty number: the
    // row in the place of the one shown.
    void showStoredAgain(const QString& number);
    // The list's row, or its document, is gone (voided by another seat since the list was read):
    // the clerk is told (DocumentChangedText) and the list read again, on the neighbouring row.
    void listRowGone();
    bool loadList(bool land);
    void showCurrentRow();
    void pressDefaultFromEditor();

    dao::Database& m_db;
    const DocumentKindUi* m_ui;
    std::unique_ptr<LineGrid> m_lines;
    std::unique_ptr<dao::Recordset> m_list;
    std::unique_ptr<dao::Recordset> m_listCopy; // what the list viewer pages through
    DocumentFields m_fields;
    // The stored document on screen, whose values a box or cell gives back while it shows them;
    // none when the window shows no stored document (a new one, or a display that failed).
    std::optional<ShownDocument> m_shown;
    // The document being edited, taken from m_shown at the first press of 修改.
    std::optional<ShownDocument> m_editing;
    data::StoreOutcome m_lastOutcome;

    int m_mode = 0;
    bool m_bEdit = false;
    bool m_bLoaded = false;
    int m_iLineCount = 0;
    QString m_sDataCaption;
    bool m_asking = false;
    bool m_active = false;
    bool m_closed = false; // a close went through: the window goes
    bool m_closeEditPending = false; // a refused close left the list's row "in edit"
    bool m_tellingGone = false; // listRowGone() is reading the list again
    int m_listPosition = -1; // of the list's row shown last: its neighbour's place once it is gone

    QWidget* m_headerPanel = nullptr;
    QWidget* m_belowGrid = nullptr;
    ui::FlexGrid* m_grid = nullptr;
    ui::DataControl* m_dta = nullptr;
    QLineEdit* m_txtDanHao = nullptr;
    QDateEdit* m_dtpDate = nullptr;
    QLineEdit* m_txtBeiZhu = nullptr;
    QLabel* m_lblRuKuSum = nullptr;
    QLabel* m_lblChuKuSum = nullptr;
    QLabel* m_lblMoney = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_cmdNew = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    QPushButton* m_cmdEdit = nullptr;
    QPushButton* m_cmdDelete = nullptr;
    QPushButton* m_cmdChongXiao = nullptr;
    QPushButton* m_cmdFindBanHao = nullptr;
    QPushButton* m_cmdFind = nullptr;
    QPushButton* m_cmdAll = nullptr;
    QPushButton* m_cmdList = nullptr;
    QPushButton* m_cmdPrintSet = nullptr;
    QPushButton* m_cmdPrint = nullptr;
    QPushButton* m_cmdPreview = nullptr;
    QCheckBox* m_cekCol = nullptr;
    QList<QLineEdit*> m_signOff;
    QComboBox* m_room = nullptr;
    QPushButton* m_cmdFindKeHu = nullptr;
    std::function<void()> m_findPartner;
    QList<QWidget*> m_headerInputs;
};

// A kind's window of which the program holds one: instance() makes it on the shared database
// (placed in the work area, not shown) and ShowFromMenu() brings it up as the menu opens it.
template <class W, class Base = DocumentWindowBase>
class OneOfItsKind : public Base {
public:
    using Base::Base;

    // The one window (made on first use; null once closed when create is false).
    static W* instance(bool create = true) { return Base::template OneWindow<W>(slot(), create); }
    // The menu's command: shows the window and brings it forward.
    static void ShowFromMenu() { Base::ShowInWorkArea(instance()); }

private:
    static QPointer<DocumentWindowBase>& slot()
    {
        static QPointer<DocumentWindowBase> window;
        return window;
    }
};

} // namespace qz::documents
