// What a document window looks like and how its buttons behave, one row per kind, beside the
// data layer's kind table (tables, prefix, counter, print section): the shared window base reads
// its row, so a kind's window differs from another's by these values and a few hooks only.
#pragma once

#include "data/documentkinds.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <Qt>

namespace qz::documents {

using data::DocumentKind;

// Where 全部 leaves the cursor: the stock-in window ends on the newest document, the plan on the
// oldest.
enum class LandingRow { Newest, Oldest };

// How 取消 leaves a new document: re-run the list (landing on its first row) or keep the list
// and show the document under the cursor again.
enum class CancelStyle { Requery, ShowCurrent };

// When a button is enabled in a mode.
enum class ButtonRole {
    Off,           // disabled
    On,            // enabled
    WhenDocuments, // enabled when the loaded list holds a document
    Keep,          // left as the previous mode set it
    SameAsFind,    // takes the state of 过滤 (定位 follows it)
};

// One button's row of the per-mode table; the button is found by its object name.
struct ButtonModes {
    QString button; // "cmdNew", "cmdEdit", …
    ButtonRole browse;
    ButtonRole entering; // mode 1, new
    ButtonRole editing;  // mode 2, edit
};

// A sign-off box under the grid, visited once per new document before it may be saved.
struct SignOffBox {
    QString box;             // object name of the box
    bool proposesOperator;   // the logged-in operator is proposed in it
    QString caption;         // its label ("药品会计:")
};

// What the 删除/冲销 button of a kind does.
enum class RemoveStyle {
    Void,       // 冲销: the store takes the stored document back (stock kinds)
    DeletePlan, // 删除: the plan holds no stock and is simply deleted
};

// A kind's row. The table states what differs from the defaults below; the part after
// "completed" is filled when the table is built, from the data layer's row of the kind and
// from the default button modes, so the base reads whole lists.
struct DocumentKindUi {
    DocumentKind kind = {};
    QString title = {};           // the title drawn over the header, " 药 品 入 库 单 "
    QString gridTag = {};         // `mfG`'s Tag and the settings section of its column widths
    QString gridFormat = {};      // `mfG`'s format string, applied on every clear
    QString listTitle = {};       // title of the generic list print of GeShi 0
    QString roomCaption = {};     // the label before the room box cboKF; "" : the kind has no room
    SignOffBox thirdSignOff = {}; // the last sign-off box (the first two are the accountant's and the keeper's)
    QStringList signOffCaptions = {QStringLiteral("药品会计:"), QStringLiteral("仓管员:")}; // of the first two
    QString hint = {};            // the grey hint under the sign-off boxes ("" none)
    // The captions of the three totals under the grid (the stock-taking names its values).
    QStringList totalCaptions = {QStringLiteral("入库合计:"), QStringLiteral("出库合计:"), QStringLiteral("差价合计:")};
    QStringList moreRequired = {};     // header boxes that must not be empty after 单号 and the room
    QStringList moreClearTag = {};     // boxes whose visit marks ClearTag empties besides the sign-off boxes
    QString partnerBox = {};           // the partner combo that must name a stored partner ("" none)
    QString partnerSentinel = {};      // a partner text that never passes ("<新增供应商>")
    QList<ButtonModes> buttonExceptions = {}; // rows replacing or adding to DefaultButtonModes()
    LandingRow landing = LandingRow::Newest;
    CancelStyle cancel = CancelStyle::Requery;
    RemoveStyle remove = RemoveStyle::Void;
    // Printing: the format's default and what a format number becomes. Format 0 prints the
    // grid through the generic list print when zeroIsGridList; a number found in slipModes
    // prints that slip mode; any other number prints otherMode (a mode without a layout prints
    // nothing).
    QString printDefault = QStringLiteral("1");
    bool zeroIsGridList = true;
    QMap<int, int> slipModes = {};
    int otherMode = 0;
    QString detailTitle = {};          // 明细: the viewer's title over the shown document's lines
    QString noLinesText = QStringLiteral("找不到该单药品名录!"); // DoSplash on a header without lines ("" : shown empty, silent)
    QString incompleteText = {};       // DoSplash when 行数 differs from the lines ("" : no check)
    bool splashEnablesEdit = true;     // a shown document enables 修改 and the remove button
    bool placesEditorOnLineGap = true; // a failed line check opens the cell editor on the gap
    bool playsReminder = true;         // a saved new document plays "Reminder.w"
    // Closing is refused whenever a document is entered or edited, also after a deactivation
    // released bEdit (a picker lowers it too); without it only while bEdit holds.
    bool closeRefusedWhileReleased = false;
    // The line grid's keys: Enter in the number editor hides it (else the editor stays in its
    // cell), and Left and Right leave a text editor at once with these modifiers held.
    bool enterLeavesNumberCell = true;
    Qt::KeyboardModifiers walkModifiers = Qt::ShiftModifier;

    // --- completed when the table is built ---
    QString windowCaption = {};   // "药品入库": the caption the shared menus read (the data layer's)
    QString listName = {};        // 列表: the viewer's title and source name (the header table)
    QString printSection = {};    // the settings section holding the format ("PrintRuKuDan")
    QString roomBox = {};         // "cboKF", or "" without a room
    QString removeButton = {};    // "cmdChongXiao", or "cmdDelete" for the plan
    QStringList requiredBoxes = {};      // 单号, the room, then moreRequired, in check order
    QStringList clearTagBoxes = {};      // the sign-off boxes and moreClearTag
    QList<SignOffBox> signOffBoxes = {}; // visited in this order by the check of a new document
    QList<ButtonModes> buttons = {};     // enables per mode; buttons not named keep their state
};

// The button modes every kind starts from: 新增 and 取消 around entering, 修改 and the kind's
// remove button on a shown document, the list commands in browse only; the other remove
// button stays off.
QList<ButtonModes> DefaultButtonModes(const QString& removeButton);

// The row of a kind; every kind has one.
const DocumentKindUi& KindUi(DocumentKind kind);

// What a GeShi text becomes: its leading number (blanks skipped; "", "abc" read 0), then the
// kind's map: 0 → the grid list, a mapped number → its slip mode, anything else → otherMode.
struct PrintRoute {
    bool gridList = false; // print through the generic list print
    int mode = 0;          // else the slip mode handed to TblPrint
};
PrintRoute RoutePrintFormat(const DocumentKindUi& ui, const QString& geShi);

} // namespace qz::documents
