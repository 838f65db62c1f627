// The contract between the eight document windows and the code that serves whichever of them
// is active (the grid menu, the shared item picker, its batch chooser, the exchange items):
// the members those callers use, the kind a window's caption tells, and the guarded reference
// `ActiveDocumentForm` through which they reach the window.
#pragma once

#include "data/documentkinds.h"
#include "widgets/documentlookup.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QComboBox;
class QLineEdit;

namespace qz::ui { class FlexGrid; }

namespace qz::shell {

// The document kinds are the data layer's kind table; a window's caption tells its kind.
using data::DocumentKind;

// The caption of a kind, and the kind a caption names (exact text; none for any other window).
QString DocumentCaption(DocumentKind kind);
std::optional<DocumentKind> DocumentKindOfCaption(const QString& caption);

// What every document window offers. The pure members are common to all eight; the others
// exist on some kinds only and answer "not offered" (nullptr or false) on the rest, so a
// caller can skip them the way it skips any failed step.
class DocumentWindow : public widgets::DocumentBrowser {
public:
    // A window that goes away stops being the active document at once, before its controls
    // are torn down.
    ~DocumentWindow() override;

    // The window itself. Its caption (one of the captions above, never changed at run time)
    // tells the kind.
    virtual QWidget* window() = 0;
    QString Caption();
    std::optional<DocumentKind> kind() { return DocumentKindOfCaption(Caption()); }
    // Brings the window up again (also the MDI frame around it).
    void Show();

    // `mfG`: the line grid; column 0 numbers the lines, column 1 holds the drug code (an empty
    // code marks a free row).
    virtual ui::FlexGrid* mfG() = 0;
    // `txtDanHao`: its text is the document number.
    virtual QLineEdit* txtDanHao() = 0;
    // Clears all lines: the grid back to its columns, saved widths restored, rows renumbered.
    virtual void DoClear() = 0;
    // At least MinGridRows rows, 1, 2, 3 … in column 0 of the data rows, cell editors hidden;
    // the sales window also brings `mfg2` to the row count of `mfG`.
    virtual void SetFistColNum() = 0;
    // Shows (true) or hides the grid's in-cell editors; the pickers call it with no argument.
    virtual void CltVisible(bool bVisible = false) = 0;
    // Looks the drug up in the catalogue by the index sField ("编号" with the code) and fills
    // the catalogue cells of the current grid row; true when found.
    virtual bool FindYaoPingZiLiao(const QString& sField, const QString& sTxt) = 0;

    // Recomputes the totals from the grid; false when the window has no such member (sales,
    // whose own picker calls its CalcMoney directly).
    virtual bool CeckMoney() { return false; }
    // `mfg2`: the hidden cost grid of the sales window, row for row with `mfG`.
    virtual ui::FlexGrid* mfg2() { return nullptr; }
    // `cboKF`: the document's store-room code (the transfer's source room); none on the plan.
    virtual QComboBox* cboKF() { return nullptr; }
    // `cboGYS`, `cboLeiXing`: the partner's name and "入库退货"/"销售退货", return window only.
    virtual QComboBox* cboGYS() { return nullptr; }
    virtual QComboBox* cboLeiXing() { return nullptr; }
    // `cmdAll`: loads every document into the window's list (the document import presses it).
    virtual QAbstractButton* cmdAll() { return nullptr; }
    // The tax-invoice helper of the sales window; false where there is none.
    virtual bool PrintShui() { return false; }
};

// `ActiveDocumentForm`: the window that was last activated, right-clicked its grid or opened a
// picker. It reads as none until set and again once its window is gone, so no caller ever
// reaches a closed window. It may name a window that offers none of the members (the shared
// picker opened by the drug search): then window() is set and document() is null.
class ActiveDocumentRef {
public:
    QWidget* window() const { return m_window.data(); }
    DocumentWindow* document() const { return m_window ? m_document : nullptr; }
    bool isNone() const { return m_window.isNull(); }
    // The window's caption, "" for none.
    QString Caption() const;
    std::optional<DocumentKind> kind() const { return DocumentKindOfCaption(Caption()); }

private:
    friend void SetActiveDocumentForm(DocumentWindow& window);
    friend void SetActiveDocumentForm(QWidget* window);
    friend class DocumentWindow;

    QPointer<QWidget> m_window;
    DocumentWindow* m_document = nullptr;
};

const ActiveDocumentRef& ActiveDocumentForm();

// A document window names itself: on activation, on a right click on its grid, before it
// opens a picker.
void SetActiveDocumentForm(DocumentWindow& window);
// Any other window (the drug search names the shared picker); a document window given this
// way is recognised as one. Null makes the reference none.
void SetActiveDocumentForm(QWidget* window);

} // namespace qz::shell
