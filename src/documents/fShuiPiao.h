// `fShuiPiao` ("票据辅助打印"): puts the lines of the sales document shown in the sales window
// onto pre-printed tax-invoice paper. Each chosen item of a line goes at a position in
// millimetres from the printer's printable origin, line k of a page 5 mm below line k − 1; the
// page total (价税合计) in capitals and in figures, the drawer, the payee and the seller block
// at fixed places. No rules, no headings, no preview; each page is a print job of its own.
// The positions, check states and seller texts are kept in section "PrintShui" under the
// program's executable name; the tax rate, lines per page and names start afresh each time.
#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace qz::ui {
class FlexGrid;
}
namespace qz::printing {
class SlipPage;
}

namespace qz::documents {

class fCHSalePX;

// Items 0–7 are printed per line, 8–15 once a page; 12–15 (the seller block) have no check box.
inline constexpr int TaxInvoiceLineItems = 8;
inline constexpr int TaxInvoiceChecks = 12;
inline constexpr int TaxInvoiceItems = 16;

// One sales line as the invoice reads it from the grid: texts as they stand.
struct TaxInvoiceLine {
    QString name, guiGe, unit, qty, price;
};

// What the window's boxes say, read as the print reads them.
struct TaxInvoiceForm {
    std::array<bool, TaxInvoiceChecks> checked{};
    std::array<double, TaxInvoiceItems> left{}; // mm
    std::array<double, TaxInvoiceItems> top{};  // mm
    QString rateText;  // as typed; its value is the rate in percent
    QString rowsText;  // lines per page, as typed
    QString drawer, payee;
    std::array<QString, 4> seller; // 名称, 识别号, 地址电话, 开户行账号
};

// One text on the paper: its left edge (or, right-aligned, its right edge) at x mm, top at y mm.
struct TaxInvoiceText {
    int item = 0;
    double x = 0;
    double y = 0;
    QString text;
    bool rightAligned = false;
    friend bool operator==(const TaxInvoiceText&, const TaxInvoiceText&) = default;
};
using TaxInvoicePage = QList<TaxInvoiceText>;

// The lines of rows 1 .. rows−1 that carry a drug code, in grid order: the rows the pages are
// cut from (a row without a code is no line of the document, wherever it stands).
QList<TaxInvoiceLine> TaxInvoiceLines(const ui::FlexGrid& grid);

// The pages to print: lines cut R to a page (R = lines per page, halves to even; none at R ≤ 0).
// A line without a name keeps its slot empty; a page none of whose lines prints is left out.
// The page total is Σ(amount + tax) of the lines printed, each as its figures show (to the fen).
QList<TaxInvoicePage> LayTaxInvoice(const QList<TaxInvoiceLine>& lines, const TaxInvoiceForm& form);

// Draws one page's texts in the paper's current font; a right-aligned text ends at its x.
void DrawTaxInvoicePage(const TaxInvoicePage& page, printing::SlipPage& paper);

// The sheets a print could not put out (numbered from 1) and the first reason given.
struct TaxInvoiceFailure {
    QList<int> pages;
    QString reason;
};

// Prints each page as one job on the program's printer; the number of jobs printed. A sheet
// that does not print does not stop the next; it is added to failure.
int PrintTaxInvoice(const QList<TaxInvoicePage>& pages, TaxInvoiceFailure* failure = nullptr);
// What the clerk is told of the sheets that did not print (of pageCount); empty when all did.
QString TaxInvoiceFailureText(const TaxInvoiceFailure& failure, int pageCount);

class fShuiPiao : public QDialog {
    Q_OBJECT

public:
    // Reads grid (the sales window's line grid) at each print; the settings are loaded here.
    explicit fShuiPiao(ui::FlexGrid* grid, QWidget* parent = nullptr);
    ~fShuiPiao() override;

    // The design positions of the items (mm).
    static double DesignLeft(int item);
    static double DesignTop(int item);

    QCheckBox* cekP(int i) const { return m_cekP.at(i); }
    QLineEdit* txtL(int i) const { return m_txtL.at(i); }
    QLineEdit* txtT(int i) const { return m_txtT.at(i); }
    QLineEdit* txtShuiLv() const { return m_txtShuiLv; }
    QLineEdit* txtRow() const { return m_txtRow; }
    QLineEdit* txtKaiPiao() const { return m_txtKaiPiao; }
    QLineEdit* txtShouKuan() const { return m_txtShouKuan; }
    QLineEdit* txtName() const { return m_txtName; }
    QLineEdit* txtSBH() const { return m_txtSBH; }
    QLineEdit* txtDiZhi() const { return m_txtDiZhi; }
    QLineEdit* txtZH() const { return m_txtZH; }
    QPushButton* cmdPrint() const { return m_cmdPrint; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }

    TaxInvoiceForm form() const;
    // 打印: the grid as it stands now, page by page; the number of jobs printed. Sheets that did
    // not print are told.
    int cmdPrint_Click();

    // Stores the settings, then closes (by 取消, Esc or the window's close).
    void done(int result) override;

private:
    void buildUi();
    void loadSettings();
    void saveSettings();

    QPointer<ui::FlexGrid> m_grid;
    QList<QCheckBox*> m_cekP;
    QList<QLineEdit*> m_txtL;
    QList<QLineEdit*> m_txtT;
    QLineEdit* m_txtShuiLv = nullptr;
    QLineEdit* m_txtRow = nullptr;
    QLineEdit* m_txtKaiPiao = nullptr;
    QLineEdit* m_txtShouKuan = nullptr;
    QLineEdit* m_txtName = nullptr;
    QLineEdit* m_txtSBH = nullptr;
    QLineEdit* m_txtDiZhi = nullptr;
    QLineEdit* m_txtZH = nullptr;
    QPushButton* m_cmdPrint = nullptr;
    QPushButton* m_cmdCancel = nullptr;
};

// `PrintShui`: the one tax-invoice window over w's line grid, shown modeless and owned by owner
// (the main window), brought forward when it is open already.
fShuiPiao* ShowTaxInvoice(fCHSalePX& w, QWidget* owner);

} // namespace qz::documents
