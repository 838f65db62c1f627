// The common design of the record windows (the stock window, the master-data windows): a form of
// boxes bound to the current row of one table, the data control `Dta` that browses the rows
// and carries the status line, and a column of buttons: 新增 and 修改 with their second press
// 确定, 取消, 删除, 过滤, 定位, 全部, 列表, 打印, 预览. A window derives, builds its boxes and
// says what differs (table, texts, how a row is saved); the base runs the rest.
//
// Life cycle:
//  1. Construction: the window builds its form (addField) and extra buttons, then calls
//     load(): OpenWindowCount + 1, SetupDataForm, the first rows (loadRows()), browse mode.
//  2. Browse (SetEditMode(Browse)): moves of `Dta` show the row (RecordBinder) and the status
//     line (SetDtaCaption); buttons by whether there are rows.
//  3. Adding / editing: the first press of 新增 / 修改 (beginAdd / beginEdit) opens the row
//     and enables the boxes (ControlsEnabled); the second press (确定) runs saveRecord().
//  4. Saved: back to browse. Refused: the mode stays, the row stays open. Refused because
//     another seat changed or deleted the record (refusedByAnotherSeat): the row stays open with
//     what was typed, and 取消 (and Esc) lead back whatever the window's own editing allows.
//     Refused by the data file itself (refusedByFile: replaced, read-only, full, a disk error):
//     the same way back, and closing too (step 7); 确定 stays, for a file that takes it again.
//  5. 取消: DoCancelUpdate abandons the pending row and returns to browse; after step 4's
//     refusal by another seat, with the rows read again (showRowsAgain); after a refusal by the
//     file, saying that the row was not saved.
//  6. Another program takes the focus while adding or editing: Deactivate's question.
//  7. Closing: refused while adding or editing, whatever step 6 did to bEdit, unless the file
//     refused the row (then it is dropped as by 取消); otherwise closing() (the window's own
//     hand-overs), then the window goes (OpenWindowCount - 1).
//  8. The data file opened again under the window (DataFileReopened): the rows are read from
//     the new file by the statement that read them; an add or edit in progress is dropped,
//     said in words.
// 修改 and 删除 first ask the file whether it still holds the record shown (shownRecordInFile):
// one another seat deleted is said in words and the rows are read again, on its neighbour.
// 定位 (and a list's jump) to a record the rows lack asks the file too (locateInFile): one
// another seat added since the rows were read is shown, with the rows read again.
#pragma once

#include "lists/stockrules.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QGridLayout;
class QKeyEvent;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qz::dao { class Recordset; }
namespace qz::ui {
class DataControl;
class RecordBinder;
}

namespace qz::lists {

// What a record window says when another seat deleted the record it shows: at 修改 (and at
// 确定 of an edit that could not open it), at 删除, and at 确定 while the edit stays open.
inline const QString RecordDeletedText = QStringLiteral("其他用户已删除了此记录，请查看重新显示的记录后再操作。");
inline const QString RecordAlreadyDeletedText = QStringLiteral("其他用户已删除了此记录。");
inline const QString RecordDeletedWhileEditingText =
    QStringLiteral("其他用户已删除了此记录，您的修改没有保存。请取消后查看重新显示的记录。");
// What a record window says when a row the data file refused is left (取消, closing).
inline const QString RowNotSavedWhileAddingText = QStringLiteral("正在增加的记录没有保存。");
inline const QString RowNotSavedWhileEditingText = QStringLiteral("正在修改的记录没有保存。");
// What a record window says when the data file was opened again while it added or edited a row.
inline const QString ReopenedWhileAddingText = QStringLiteral("数据文件已重新打开，正在增加的记录没有保存，请重新录入。");
inline const QString ReopenedWhileEditingText = QStringLiteral("数据文件已重新打开，正在修改的记录没有保存，请重新修改。");
// 定位 of a record outside the selection the window held: the window holds all rows now.
QString WidenedToAllRowsText(const QString& sFind);

// What the record windows ask of the list viewer, the query designer and the list printing.
// Each is set once at start by the part that owns that window; unset, the button does nothing.
struct RecordWindowHooks {
    struct FilterResult {
        QString strSql;                         // empty: nothing was run
        BoundQuery statement;                   // what ran, values bound
        std::unique_ptr<dao::Recordset> rLocal; // its rows, updatable, first row current
    };
    // 过滤: `fFind` on the table (its table choice disabled), modal, owner the main window.
    std::function<FilterResult(const QString& table)> filter;
    // 列表 of the rows held: `fPView` setStitle(title), rName, doFill(True, rs), Lvw tooltip.
    std::function<void(const QString& title, const QString& rName, dao::Recordset& rs, const QString& tooltip)>
        listRecordset;
    // `ShowQueryView` (sql, title, values, routing name), then the list's tooltip when not empty.
    std::function<void(const BoundQuery& query, const QString& title, const QString& rName, const QString& tooltip)>
        queryView;
    // `PrintRecordsetList` (preview flag, recordset, title).
    std::function<void(bool preview, dao::Recordset& rs, const QString& title)> printRecordset;
};
RecordWindowHooks& RecordHooks();

class RecordWindow : public QWidget {
    Q_OBJECT

public:
    enum Mode { Browse = 0, Adding = 1, Editing = 2 };

    ~RecordWindow() override;

    // --- Public operations ---
    // Makes the row named sFind current (locateRow); an empty text is asked for first. While a
    // row is added or edited nothing moves: the window keeps the row and what was typed, tells
    // the user to finish first, and answers True so that the caller brings it forward. A search
    // the engine refuses is reported as its error (false, the row shown stays).
    bool FindBanHao(QString sFind);
    // Abandons a pending add or edit and returns to browse mode.
    virtual void DoCancelUpdate();
    // CaptionPrefix & "共有:n 条记录; 第 p 条", or CaptionPrefix & "无记录".
    void SetDtaCaption();
    // Enables the boxes (those of inputControls()), sets bEdit, Dta the opposite.
    virtual void ControlsEnabled(bool bEnabled);
    // The data file was opened again (it had been replaced under the program): the rows held
    // are the old file's, and an add or edit on them could never be stored. The rows are read
    // from the file now open by the statement that read them, on the record shown when the file
    // holds it, in browse mode; what was being typed is dropped and said. Rows that cannot be
    // read leave the window empty in browse mode, to be closed or loaded with 全部.
    void DataFileReopened();

    bool bEdit = false;
    QString CaptionPrefix;

    Mode mode() const { return m_mode; }
    // A row is being added or edited whose last 确定 the data file itself refused: it cannot be
    // stored while the file refuses, and closing drops it (step 7).
    bool holdsRowRefusedByFile() const { return m_mode != Browse && m_refusedByFile; }
    dao::Recordset* recordset() const { return m_rs.get(); }
    QString tableName() const { return m_table; }

    // --- Controls ---
    ui::DataControl* Dta;
    ui::RecordBinder* binder;
    QFrame* lblBack;     // the form's background
    QLabel* lblStatus;   // "状 态:"
    QPushButton* cmdNew = nullptr; // only windows that add rows
    QPushButton* cmdEdit;
    QPushButton* cmdCancel;
    QPushButton* cmdDelete;
    QPushButton* cmdFind;
    QPushButton* cmdFindBanHao;
    QPushButton* cmdAll;
    QPushButton* cmdList;
    QPushButton* cmdPrint;
    QPushButton* cmdPreview;

protected:
    struct Texts {
        QString findPrompt = QStringLiteral("输入要查找的编号或名称:");
        QString listTip = QStringLiteral("选中项目双击或 点击右键可选择更多操作！");
        QString listTitle; // default: the table
        QString printTitle; // default: the table
        QString leaveText = QStringLiteral("在增加或修改数据时,必须确定此操作再执行其它操作或退出!您可以按下‘取消’或‘确定’按扭。");
    };

    RecordWindow(const QString& table, bool canAdd, QWidget* owner);

    // Step 1: a label and a box in the form, in reading order (two pairs a line); returns box.
    QWidget* addField(const QString& label, QWidget* box, const QString& field, bool shownOnly = false);
    // A box on a line of its own, across the whole form without a label (a note, a check box
    // with a long caption); returns box.
    QWidget* addWideField(QWidget* box, const QString& field);
    // A button below the standard ones.
    QPushButton* addButton(const QString& name, const QString& caption, const QString& tip);
    QVBoxLayout* topArea() const { return m_top; }
    void load();

    // The rows of the window: replaces the recordset (which Dta then browses).
    void setRecordset(std::unique_ptr<dao::Recordset> rs, bool lastCurrent);
    // The first rows and 全部: the whole table by default.
    virtual void loadRows();
    virtual void SetEditMode(Mode mode);
    // Step 3, first presses; beginEdit opens the current row (editShownRow).
    virtual void beginAdd();
    virtual void beginEdit();
    // Opens the current row for editing as the window showed it: a save then writes only over
    // the values shown, and refuses (3197) what another seat changed since, however long ago
    // the row was shown.
    void editShownRow();
    // Browse mode: the current row read and shown again (on activation), so that the window and
    // the row an edit starts from are the row as it is now.
    void showRowAgain();
    // Step 3, second press; true when saved. Errors thrown here go to saveFailed(), but for an
    // edit another seat changed or deleted meanwhile (refusedByAnotherSeat).
    virtual bool saveRecord(Mode mode);
    // Runs a save's writing as every record window's save waits for another seat: behind its
    // lock for as long as a document save waits (RetryWhileLocked), the window's own clicks and
    // keys dropped meanwhile. write holds no question and does all its writing in one statement
    // or one transaction of its own, as it may run again whole.
    void storeWaiting(const std::function<void()>& write);
    virtual void saveFailed(Mode mode);
    // A box its column cannot take (a conversion refused the save): said with the box's name and
    // what it takes, the box focused. False when no box is to blame.
    bool explainRefusedBox();
    // Before a save writes values (column -> value: every box of a new row, the boxes changed in
    // an edit): a text its column does not take (a code with a blank at either end or a control
    // or invisible character, a name with a control or invisible character) is said with its
    // box's name, the box focused, and the save refused (true). What the row already held is not
    // written again, so it passes. Otherwise values, and their boxes, become what is written: a
    // new code typed in full-width forms half-width (FindTextRefusal).
    bool refuseTexts(QHash<QString, QVariant>& values);
    // The record to make current for FindBanHao among the rows of rs; true when found (then
    // current).
    virtual bool locateRow(dao::Recordset& rs, const QString& sFind);
    // The statement that read the rows held (a table's name, or a SELECT and its values).
    const BoundQuery& rowsSource() const { return m_rowsSource; }
    // The rows the window shows without a selection, when it holds one (a filter result): a
    // 定位 of a record outside the selection takes them. None by default without a filter.
    virtual std::optional<BoundQuery> widerRows() const;
    // Whether rows (as the file holds them now) may hold a record that locateRow would find:
    // false spares reading them. The default cannot tell without reading.
    virtual bool mayHold(const BoundQuery& rows, const QString& sFind)
    {
        (void)rows;
        (void)sFind;
        return true;
    }
    // The window took the rows of widerRows(): its selection is gone.
    virtual void rowsWidened(const BoundQuery& rows);
    virtual QString deleteQuestion() const;
    // 删除, around the base's checks and question: whether the window lets the row go at all
    // (it says why not); the delete itself; what the window says of a delete the file refused
    // (the error being handled); what it does once the next row is shown.
    virtual bool mayDelete() { return true; }
    virtual void deleteRecord(dao::Recordset& rs);
    virtual void deleteFailed();
    virtual void rowDeleted() {}
    // Whether the file still holds the record the boxes show (the row, still that record);
    // true when no row was shown to judge by. Engine errors are thrown.
    bool shownRecordInFile();
    // The rows read again from the file by the statement that loaded them (a filter result stays
    // one), browse mode, the record shown current when it is still there, else its neighbour.
    void showRowsAgain();
    // After showRowsAgain() read the rows, before the current row is set: what the window shows
    // of the rows besides the form (a list of them).
    virtual void rowsReadAgain() {}
    bool refusedByAnotherSeat() const { return m_refusedByAnotherSeat; }
    // The last 确定 of the row being added or edited was refused by the data file itself.
    bool refusedByFile() const { return m_refusedByFile; }
    // Step 7: what the window does when it may close.
    virtual void closing() {}
    // After each move of Dta, once the bound boxes show the row.
    virtual void rowShown() {}
    // 全部 (after CaptionPrefix is cleared) and 列表; the defaults reload the table and list the rows held.
    virtual void allRows();
    virtual void listRows();
    // After 过滤 ran: its statement, and whether it found rows.
    virtual void filterRan(const BoundQuery& statement, bool rows) { (void)statement; (void)rows; }
    bool rowsPresent() const;
    bool askedFromHere() const { return m_asking > 0; }

    Texts m_texts;
    bool m_cancelInEditing = false;        // 取消 enabled while editing
    QPushButton* m_browseFocus = nullptr;  // the button browse mode focuses

    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cmdEditClick();
    void cmdNewClick();
    void cmdDeleteClick();
    void cmdFindClick();
    void deactivated();
    void setButtonsForRows(bool rows);
    // In the catch of 确定: the refusal told (saveFailed, takeRefusalByAnotherSeat) and, where the
    // data file refused the row, the way out opened.
    void storeRefused(Mode mode);
    // In the catch of an edit's save: true when another seat changed or deleted the record (said,
    // the edit left open with 取消 enabled); false leaves the error to saveFailed().
    bool takeRefusalByAnotherSeat();
    // Says text, then shows the rows again: the record shown is gone from the file.
    void tellGone(const QString& text);
    // showRowsAgain(), the rows read by requery or, when the file was opened again, anew.
    void readRowsAgain(bool newFile);
    // FindBanHao of a record the rows lack: the rows read again from the file, then the wider
    // rows of a selection; true when found and shown.
    bool locateInFile(const QString& sFind);
    // Rows read for locateInFile become the window's, on their current row.
    void takeRows(std::unique_ptr<dao::Recordset> rs);
    void noteRowsSource();

    QString m_table;
    Mode m_mode = Browse;
    std::unique_ptr<dao::Recordset> m_rs;
    BoundQuery m_rowsSource;
    QGridLayout* m_form;
    QVBoxLayout* m_buttons;
    QVBoxLayout* m_top;
    QList<QPushButton*> m_extra;
    int m_fields = 0;
    int m_asking = 0;
    bool m_loaded = false;
    bool m_refusedByAnotherSeat = false;
    bool m_refusedByFile = false;
    int m_shownPosition = -1; // of the row shown last: where its neighbour stands once it is gone

    friend class AskingGuard;
};

// Marks the window as asking its own question, so that its box taking the focus is not
// mistaken for another program taking it.
class AskingGuard {
public:
    explicit AskingGuard(RecordWindow* w) : m_w(w) { ++m_w->m_asking; }
    ~AskingGuard() { --m_w->m_asking; }
    AskingGuard(const AskingGuard&) = delete;
    AskingGuard& operator=(const AskingGuard&) = delete;

private:
    RecordWindow* m_w;
};

} // namespace qz::lists
