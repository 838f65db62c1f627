// The item picker design (`ItemPicker`) and the stock-in picker `fAddToGrdrk` built on it: a
// small window beside a document window that puts drugs into its line grid from the keyboard.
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
#pragma once

#include "documents/pickerrules.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <optional>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;

namespace qz::shell { class DocumentWindow; }
namespace qz::ui { class FlexGrid; }

namespace qz::documents {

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

    bool bFound = false;
    bool bUnitChecked = false;
    bool bSpaceBack = false;
    // The 编号 of each candidate, in list order.
    QStringList CandidateCodes;

    // The Enter of the window, as a key press would run it (also for tests).
    void pressEnter() { enterWalk(); }

protected:
    explicit ItemPicker(QWidget* owner);

    // Places a control in twips of the 800 × 600 design.
    void place(QWidget* w, int left, int top, int width, int height);
    QLabel* caption(QWidget* parent, const QString& text, int left, int top, int width, int height);
    QLabel* boxLabel(QWidget* parent, const char* name, int left, int top, int width, int height);
    // The drug panel in Frame1: each box with its caption (same top), as each form places them.
    struct PanelItem {
        QLabel** label;
        const char* name;
        const char* text;
        int left, top, width, height, captionLeft;
    };
    void buildDrugPanel(std::initializer_list<PanelItem> items, int captionWidth);
    QLineEdit* box(const char* name, int left, int top, int width, int height, bool numeric);
    // Size, scaling and the bottom right corner; then key preview on every child.
    void finishSetup(int widthTwips, int heightTwips);

    // The search behind Enter; the room filters out drugs without stock when set.
    void DoSearch();
    virtual std::optional<QString> zeroStockRoom() { return std::nullopt; }
    virtual bool blankBeforeBracket() const = 0;
    virtual void beforeFill() {}

    // Look-up while typing: every change of the search text.
    void lookUpWhileTyping();
    virtual void typingMissed() = 0;
    virtual void typingDone() {}

    virtual void enterWalk() = 0;
    virtual void activated() = 0;
    virtual void deactivated() = 0;
    virtual void unloading() {}

    // A key on one of the boxes before the window sees it; true when it is used up.
    virtual bool boxKey(QWidget* box, QKeyEvent* event);
    // A key at window level (after boxKey); true when it is used up.
    virtual bool windowKey(QWidget* focus, QKeyEvent* event);
    // Focus moves of the boxes, for bSpaceBack.
    virtual void focusChanged(QWidget* box, bool gained) = 0;

    // Selects the box's whole text and focuses it.
    static void attend(QWidget* box);
    void focusSearch(bool selectAll);
    void showPanel(bool shown);
    // The first Enter on a typed text runs the search (once, until the text changes); true when
    // it ran now.
    bool SearchOnFirstEnter();
    // Whether the unit box offers the same unit twice (a drug without a whole unit).
    bool UnitsEqual() const;
    // The list entry chosen (click or move): loads it.
    void candidateChosen(int row);

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    std::optional<CatalogDrug> m_drug;
    bool m_filling = false;
};

// The stock-in picker: serves the one stock-in window it is opened for.
class fAddToGrdrk : public ItemPicker {
    Q_OBJECT

public:
    // The loaded picker, made on first use (owned by the main window), or none.
    static fAddToGrdrk* instance(bool create = true);
    // Shows the picker for the stock-in window: modeless (owner the main window) or modal
    // (owner the stock-in window). An open picker is only brought forward: a modeless one
    // cannot turn modal, and a "+" in the name editor must not stack a second picker.
    static fAddToGrdrk* ShowFor(shell::DocumentWindow& window, bool modal);

    explicit fAddToGrdrk(QWidget* owner = nullptr);
    ~fAddToGrdrk() override;

    // The stock-in window served; null once it is gone.
    shell::DocumentWindow* document() const;
    void setDocument(shell::DocumentWindow* window);

    bool FindYp(const QString& sField, const QString& sFind) override;
    void ClearTag() override;

    QLineEdit* txtChuKuJia2 = nullptr;
    QLineEdit* txtLingShu = nullptr;
    QLineEdit* txtNum = nullptr;
    QLineEdit* txtPiHao = nullptr;
    QDateEdit* dtpXiaoQi = nullptr;
    QLineEdit* txtBaoZhang = nullptr;
    QLineEdit* txtJiXing = nullptr;
    QLabel* lblQiYe = nullptr;

protected:
    bool blankBeforeBracket() const override { return true; }
    void typingMissed() override;
    void typingDone() override;
    void enterWalk() override;
    void activated() override;
    void deactivated() override;
    void unloading() override;
    bool boxKey(QWidget* box, QKeyEvent* event) override;
    bool windowKey(QWidget* focus, QKeyEvent* event) override;
    void focusChanged(QWidget* box, bool gained) override;

private:
    void unitChanged();
    void refreshStock(bool colour);
    void defaultPrices(QWidget* box);
    void writeLine();
    QString room() const;

    QPointer<QWidget> m_window;
    shell::DocumentWindow* m_document = nullptr;
};

} // namespace qz::documents
