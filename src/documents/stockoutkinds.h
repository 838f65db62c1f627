// The stock-out windows (requisition, loss, transfer): a room in the header (the transfer adds
// the target room), three sign-off boxes, a twelve-column grid of batches leaving the room. What
// differs between them is a row of StockOutTraits beside the kind's row of the window table; the
// window class holds no kind's name, and the three windows are that class for each kind.
#pragma once

#include "documents/documentwindowbase.h"
#include "platform/runtime/moneytext.h"

#include <QPointer>

#include <functional>

class QComboBox;
class QLineEdit;

namespace qz::documents {

// What a stock-out window does besides its kind's row of the window table (documentkindui.h).
struct StockOutTraits {
    DocumentKind kind;
    QString objectName;       // "fCHypql"
    QString thirdBox;         // the third sign-off box ("txtQingLingRen")
    QString thirdColumn;      // its header column ("请领人")
    QString fillUnitField;    // the catalogue unit put into an empty unit cell
    bool pricesTimesRatio;    // catalogue prices × 整散比 (whole-unit prices)
    QString priceFormat;      // how the look-up writes a catalogue price (every digit, at least "0.000")
    QString printRoomCaption; // the print field naming the room ("请领库房")
    // A second room in the header, the one the goods enter (the transfer); "" none.
    QString targetBox = {};        // "cboMuBiao"
    QString targetCaption = {};    // its label
    QString targetPrintCaption = {}; // the print field naming it ("接收库房")
    // The loss window keeps the user's column widths even when it refuses to close.
    bool widthsOnRefusedClose = false;
    // How a stored line's prices show: with every digit they have, at least three, whatever
    // the look-up rounds a catalogue price to (the loss window's "0.00"), so a slip printed from
    // the lines shows price × quantity = amount (0.01231 a 片, 1.2346 a 件, a row's cost
    // 0.512916666666667 as the row keeps it). An edit keeps a line's stored price while its
    // text is untouched.
    QString shownPriceFormat = qz::rt::FullPricePattern(3);
};

const StockOutTraits& StockOutTraitsOf(DocumentKind kind);

class StockOutWindow : public DocumentWindowBase {
    Q_OBJECT

public:
    StockOutWindow(DocumentKind kind, dao::Database& db, QWidget* parent = nullptr);
    ~StockOutWindow() override;

    enum Col {
        ColNo = 0, ColCode = 1, ColName = 2, ColSpec = 3, ColUnit = 4, ColQty = 5, ColCost = 6, ColSale = 7,
        ColCostAmount = 8, ColSaleAmount = 9, ColMargin = 10, ColBatch = 11, ColCount = 12
    };

    const StockOutTraits& traits() const { return *m_traits; }

    QLineEdit* thirdSignOff() const { return signOffBox(2); }
    QComboBox* cboMuBiao() const { return m_cboMuBiao; } // null without a target room

protected:
    void OpenPicker(CellEditor from, bool modal) override;
    // The source room as every kind checks it; with a target room also that one (it must be a
    // room, and another than the source), so no batch row is built in a room that does not exist.
    bool CheckRoomAndPartner() override;
    bool CheckHeaderRooms() override;
    void HidePicker() override;
    // Refused while a document is entered or edited, also after a deactivation released bEdit:
    // closing then would drop the entry.
    void closeEvent(QCloseEvent* event) override;

private:
    const StockOutTraits* m_traits;
    QComboBox* m_cboMuBiao = nullptr;
};

// The stock-out window of one kind, one at a time in the main window.
template <DocumentKind K>
class StockOutWindowOf : public OneOfItsKind<StockOutWindowOf<K>, StockOutWindow> {
public:
    explicit StockOutWindowOf(dao::Database& db, QWidget* parent = nullptr)
        : OneOfItsKind<StockOutWindowOf<K>, StockOutWindow>(K, db, parent)
    {
    }
};

// `fCHypql`, the requisition window ("药品请领").
using fCHypql = StockOutWindowOf<DocumentKind::Requisition>;
// `fCHypsh`, the loss window ("药品损耗").
using fCHypsh = StockOutWindowOf<DocumentKind::Loss>;
// `fCHkctb`, the transfer window ("库存调拨").
using fCHkctb = StockOutWindowOf<DocumentKind::Transfer>;

// The header boxes and grid columns of a stock-out kind with the stored columns they hold.
DocumentFields StockOutFields(const StockOutTraits& traits);
// The grid columns of the stock-out family (the return window's too): the quantity in
// quantityColumn, the prices shown in priceFormat, the three amounts as their cells show them;
// the line look-up fills the unit and the prices as the kind's fills say.
QList<LineField> StockOutLineFields(const QString& quantityColumn, const QString& priceFormat, const CatalogueFill& unitFill,
                                   const CatalogueFill& costFill, const CatalogueFill& saleFill);

} // namespace qz::documents
