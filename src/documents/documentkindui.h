// What a document window looks like and how its buttons behave, one row per kind, beside the
// data layer's kind table (tables, prefix, counter, print section): the shared window base reads
// its row, so a kind's window differs from another's by these values and a few hooks only.
#pragma once

#include "data/documentkinds.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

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

// A sign-off box visited once per new document before it may be saved.
struct SignOffBox {
    QString box;             // object name of the box
    bool proposesOperator;   // the logged-in operator is proposed in it
};

// What the 删除/冲销 button of a kind does.
enum class RemoveStyle {
    Void,       // 冲销: the store takes the stored document back (stock kinds)
    DeletePlan, // 删除: the plan holds no stock and is simply deleted
};

struct DocumentKindUi {
    DocumentKind kind;
    QString windowCaption;   // "药品入库": the caption the shared menus read
    QString title;           // the title drawn over the header, " 药 品 入 库 单 "
    QString gridTag;         // `mfG`'s Tag and the settings section of its column widths
    QString gridFormat;      // `mfG`'s format string, applied on every clear
    QString listTitle;       // title of the generic list print of GeShi 0
    QStringList clearTagBoxes;    // boxes whose visit marks ClearTag empties
    QList<SignOffBox> signOffBoxes; // visited in this order by the check of a new document
    QStringList requiredBoxes;    // header boxes that must not be empty, in check order
    QString roomBox;              // the store-room combo checked before a save ("" none)
    QString partnerBox;           // the partner combo that must name a stored partner ("" none)
    QString partnerSentinel;      // a partner text that never passes ("<新增供应商>")
    QList<ButtonModes> buttons;   // enables per mode; buttons not named keep their state
    LandingRow landing;
    CancelStyle cancel;
    RemoveStyle remove;
    QString removeButton;         // "cmdChongXiao" or "cmdDelete"
    // Printing: the settings section and key holding the format, its default, and what a
    // format number becomes. Format 0 prints the grid through the generic list print when
    // zeroIsGridList; a number found in slipModes prints that slip mode; any other number
    // prints otherMode (a mode without a layout prints nothing).
    QString printSection;         // "PrintRuKuDan"
    QString printDefault;         // "1"
    bool zeroIsGridList;
    QMap<int, int> slipModes;
    int otherMode;
    QString listName;             // 列表: the viewer's title and source name (the header table)
    QString detailTitle;          // 明细: the viewer's title over the shown document's lines
    QString noLinesText;          // DoSplash on a header without lines ("" : shown empty, silent)
    QString incompleteText;       // DoSplash when 行数 differs from the lines ("" : no check)
    bool splashEnablesEdit;       // a shown document enables 修改 and the remove button
    bool placesEditorOnLineGap;   // a failed line check opens the cell editor on the gap
    bool playsReminder;           // a saved new document plays "Reminder.w"
    // Closing is refused whenever a document is entered or edited, also after a deactivation
    // released bEdit (a picker lowers it too); without it only while bEdit holds.
    bool closeRefusedWhileReleased = false;
};

// The row of a kind. Kinds without a window yet have no row: asking for one throws.
const DocumentKindUi& KindUi(DocumentKind kind);
bool HasKindUi(DocumentKind kind);
// A kind whose window lives in its own file adds its row there, before its first window opens;
// a kind that has a row keeps it. Rows never move, so a window's reference stays valid.
void AddKindUi(const DocumentKindUi& row);

// What a GeShi text becomes: its leading number (blanks skipped; "", "abc" read 0), then the
// kind's map: 0 → the grid list, a mapped number → its slip mode, anything else → otherMode.
struct PrintRoute {
    bool gridList = false; // print through the generic list print
    int mode = 0;          // else the slip mode handed to TblPrint
};
PrintRoute RoutePrintFormat(const DocumentKindUi& ui, const QString& geShi);

} // namespace qz::documents
