/*
 * Prints the lines of a sales grid onto pre-printed tax invoice paper, placing each text at a
 * position in millimetres. On Print, the grid rows become invoice lines, the window's boxes become
 * a form, and the two are laid out into pages before a printer is involved. The pages are then
 * drawn one by one, and those that fail are gathered into one alert. Items are known by their
 * index throughout, so the design table, check boxes, position boxes, settings keys and layout
 * code must keep the same numbering. Ticks, positions and seller texts are loaded when the window
 * is built and saved when it closes.
 */
#include "documents/fShuiPiao.h"

#include "alerts/cMsg.h"
#include "documents/cellvalues.h"
#include "documents/fCHSalePX.h"
#include "platform/dao/engineerror.h"
#include "platform/print/printjob.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/format.h"
#include "platform/runtime/rounding.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "printing/pagemodel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

namespace qz::documents {

namespace {

Q_LOGGING_CATEGORY(lcShui, "qz.documents.taxinvoice")

struct ItemDesign {
    const char* caption; // check box caption; empty for the seller block
    // Starting position in millimetres, used until a stored setting or the user replaces it.
    double left, top;
    // True for figures that are drawn with textRight, so that numbers of different lengths line up
    // on their last digit.
    bool right;
};

// The index is the item number. Items 0 to 7 repeat for each line, 8 and 9 are the page total in
// capitals and in figures, 10 and 11 are the drawer and the payee, and 12 to 15 are the seller's
// details. Moving an entry means changing the indices in LayTaxInvoice and buildUi, and it would
// also give stored positions to the wrong item.
constexpr std::array<ItemDesign, TaxInvoiceItems> Design{{
    {"打印药品名称", 5, 30, false},
    {"打印规格型号", 55, 30, false},
    {"打印单位", 80, 30, false},
    {"打印数量", 108, 30, true},
    {"打印单价", 127, 30, true},
    {"打印金额", 155, 30, true},
    {"打印税率,税率：", 165, 30, false},
    {"打印税额", 190, 30, true},
    {"打印价税合计(大写)", 60, 68, false},
    {"打印价税合计(小写)", 190, 68, false},
    {"打印开票人：", 120, 96, false},
    {"打印收款人：", 25, 96, false},
    {"", 35, 76, false},
    {"", 35, 81, false},
    {"", 35, 85, false},
    {"", 35, 90, false},
}};

// Where each line of a page sits below the one before it.
constexpr double LinePitchMm = 5;

const QString Section = QStringLiteral("PrintShui");
// In the order of the seller boxes and of items 12 to 15; loading and saving both pair key and box
// by index.
const std::array<const char*, 4> SellerKeys{"txtName", "txtSBH", "txtDiZhi", "txtZH"};

// Settings are filed under the program file's name without its last suffix, so a renamed
// executable starts with the built-in values.
QString settingsApp()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

// Gives two decimals as text. The page total is later summed from these texts, so the rounding
// done here decides it.
QString money(double value)
{
    try {
        return rt::Format(value, QStringLiteral("0.00"));
    } catch (const std::exception&) {
        return QString(); // beyond any amount a printer could show: the slot stays empty
    }
}

// Turns the typed row count into a whole number: "6" gives 6, while zero or less gives 0, which
// LayTaxInvoice takes as nothing to print. Huge values are capped before the rounding, which
// throws when a number does not fit.
int linesPerPage(const QString& text)
{
    const double value = numberOf(text);
    if (value >= double(INT_MAX))
        return INT_MAX;
    return value <= 0 ? 0 : rt::RoundToInt32(value);
}

} // namespace

// Reads the cells as the grid shows them, starting below the heading row. A row without a code is
// dropped here and takes no slot on the paper, unlike a row that has a code but no name, which
// LayTaxInvoice leaves as a gap.
QList<TaxInvoiceLine> TaxInvoiceLines(const ui::FlexGrid& grid)
{
    QList<TaxInvoiceLine> lines;
    for (int r = 1; r < grid.rows(); ++r) {
        if (grid.textMatrix(r, fCHSalePX::ColCode).isEmpty())
            continue;
        lines.append({grid.textMatrix(r, fCHSalePX::ColName), grid.textMatrix(r, fCHSalePX::ColSpec),
                      grid.textMatrix(r, fCHSalePX::ColUnit), grid.textMatrix(r, fCHSalePX::ColQty),
                      grid.textMatrix(r, fCHSalePX::ColPrice)});
    }
    return lines;
}

QList<TaxInvoicePage> LayTaxInvoice(const QList<TaxInvoiceLine>& lines, const TaxInvoiceForm& form)
{
    QList<TaxInvoicePage> pages;
    const int perPage = linesPerPage(form.rowsText);
    if (perPage <= 0)
        return pages;
    const double rate = numberOf(form.rateText);

    for (qsizetype first = 0; first < lines.size(); first += perPage) {
        TaxInvoicePage page;
        rt::Currency total;
        // Set once a named line is met; a page whose lines all lack a name is not added to the
        // result.
        bool printed = false;
        const qsizetype end = std::min<qsizetype>(lines.size(), first + qsizetype(perPage));
        for (qsizetype i = first; i < end; ++i) {
            const TaxInvoiceLine& line = lines.at(i);
            if (line.name.isEmpty())
                continue; // its slot stays empty
            printed = true;
            const double qty = numberOf(line.qty);
            const double price = numberOf(line.price);
            // The price is taken as being before tax, and amount and tax are rounded separately.
            // Quantity 3 at 9.99 with rate 4 gives an amount of 29.97 and a tax of 1.1988, shown
            // as 1.20, so the line adds 31.17 to the page total.
            const QString amount = money(qty * price);
            const QString tax = money(qty * (price * rate / 100));
            // The order must follow items 0 to 7 of the design table, because the loop below uses
            // one index for the text, the tick and the position.
            const std::array<QString, TaxInvoiceLineItems> texts{
                line.name, line.guiGe, line.unit, line.qty, line.price, amount, form.rateText + QStringLiteral("%"), tax};
            const double dy = LinePitchMm * double(i - first);
            for (int item = 0; item < TaxInvoiceLineItems; ++item) {
                if (form.checked[item] && !texts[item].isEmpty())
                    page.append({item, form.left[item], form.top[item] + dy, texts[item], Design[item].right});
            }
            // The total is what the figures on the paper add up to, amount and tax of each line.
            try {
                total += rt::Currency(numberOf(amount)) + rt::Currency(numberOf(tax));
            } catch (const std::exception&) {
                qCWarning(lcShui) << "line amount beyond the currency range left out of the page total:" << amount << tax;
            }
        }
        if (!printed)
            continue; // nothing on it: no sheet of invoice paper is spent
        // Places a text that appears once a page, with no line offset. Empty texts are left out.
        const auto pageItem = [&](int item, const QString& text) {
            if (!text.isEmpty())
                page.append({item, form.left[item], form.top[item], text, false});
        };
        if (form.checked[8])
            pageItem(8, printing::AmountInCapitals(total.toString()));
        if (form.checked[9])
            pageItem(9, money(total.toDouble()));
        if (form.checked[10])
            pageItem(10, form.drawer);
        if (form.checked[11])
            pageItem(11, form.payee);
        // The seller's details have no check box; a box left empty is what keeps one off the
        // paper.
        for (int s = 0; s < 4; ++s)
            pageItem(12 + s, form.seller[s]);
        pages.append(page);
    }
    return pages;
}

// Positions are final by now, so drawing only has to choose between the two alignments.
void DrawTaxInvoicePage(const TaxInvoicePage& page, printing::SlipPage& paper)
{
    for (const TaxInvoiceText& t : page) {
        if (t.rightAligned)
            paper.textRight(t.x, t.y, t.text);
        else
            paper.textLeft(t.x, t.y, t.text);
    }
}

// Returns how many pages were printed. The page numbers put into failure start at 1 and count the
// laid-out pages, so sheets dropped by LayTaxInvoice have no number. A null failure is allowed;
// the problems are then only logged.
int PrintTaxInvoice(const QList<TaxInvoicePage>& pages, TaxInvoiceFailure* failure)
{
    int jobs = 0;
    const auto failed = [&](int page, const std::exception& e) {
        // An engine error carries its own text; the message of any other exception is read in the
        // local 8-bit encoding.
        const auto* engine = dynamic_cast<const dao::EngineError*>(&e);
        const QString reason = engine ? engine->text() : QString::fromLocal8Bit(e.what());
        qCWarning(lcShui) << "tax invoice page not printed:" << reason;
        if (failure) {
            failure->pages << page;
            // The first reason is kept, while the page numbers of later failures are still added.
            if (failure->reason.isEmpty())
                failure->reason = reason;
        }
    };
    // A printer takes each sheet as a job of its own; a PDF file takes every sheet of the run.
    std::unique_ptr<print::PrintJob> file;
    // Numbers of the pages drawn into the file so far. They count as printed only provisionally,
    // until the file has been closed.
    QList<int> inFile;
    for (int p = 0; p < pages.size(); ++p) {
        try {
            std::unique_ptr<print::PrintJob> sheet;
            if (file) {
                file->newPage();
            } else {
                // Whether the output goes to a file is known only after a job has begun. If it
                // does, the job moves from sheet to file, which leaves sheet null; later pages
                // then add a page to that job instead of beginning another.
                sheet = print::PrintJob::begin(QStringLiteral("票据辅助打印"));
                if (sheet->toPrinterFile())
                    file = std::move(sheet);
            }
            print::PrintJob& out = file ? *file : *sheet;
            printing::SlipPage paper(out.painter(), 1);
            DrawTaxInvoicePage(pages.at(p), paper);
            // A sheet still held here is a printer job and ends now. In the file case the job must
            // stay open for the following pages.
            if (sheet)
                sheet->end();
            else
                inFile << p + 1;
            // Reached only when drawing, and for a printer also ending the job, did not throw.
            ++jobs;
        } catch (const std::exception& e) {
            // The pages are independent jobs: a sheet the printer refused does not keep the next
            // from printing; the clerk hears which did not print.
            failed(p + 1, e);
        }
    }
    if (file) {
        try {
            file->end();
        } catch (const std::exception& e) {
            // The file holds every sheet of the run: none of them is printed.
            for (int p : std::as_const(inFile))
                failed(p, e);
            // Takes back the pages counted earlier. If page 2 of 3 failed to draw and closing the
            // file then fails too, jobs goes from 2 to 0 and the failed pages are 2, 1 and 3, with
            // none listed twice.
            jobs -= int(inFile.size());
        }
    }
    return jobs;
}

// Page numbers are given only when some pages did print. With pages 1 and 3 of 3 failed, the text
// begins 第1、3页; with all three failed it names no page. No failure gives an empty text.
QString TaxInvoiceFailureText(const TaxInvoiceFailure& failure, int pageCount)
{
    if (failure.pages.isEmpty())
        return {};
    QString which;
    if (failure.pages.size() < pageCount) {
        QStringList numbers;
        for (int p : failure.pages)
            numbers << QString::number(p);
        which = QStringLiteral("第%1页").arg(numbers.join(QStringLiteral("、")));
    }
    return which + QStringLiteral("票据没有打印：") + failure.reason;
}

// --- the window ------------------------------------------------------------------------------

double fShuiPiao::DesignLeft(int item)
{
    // The checked access throws for an item number outside the table.
    return Design.at(item).left;
}

double fShuiPiao::DesignTop(int item)
{
    return Design.at(item).top;
}

// The window is not modal, so the sales grid can still change while it is open; its rows are read
// when Print is pressed, not here. The boxes must be built before the settings are loaded, as
// loading writes into them.
fShuiPiao::fShuiPiao(ui::FlexGrid* grid, QWidget* parent)
    : QDialog(parent)
    , m_grid(grid)
{
    setObjectName(QStringLiteral("fShuiPiao"));
    setWindowTitle(QStringLiteral("票据辅助打印"));
    setModal(false);
    buildUi();
    loadSettings();
}

fShuiPiao::~fShuiPiao() = default;

void fShuiPiao::buildUi()
{
    const auto box = [this](const QString& name, const QString& text, int width) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(name);
        e->setFixedWidth(width);
        return e;
    };
    // All position boxes exist before the layout below, which picks them by item number, and they
    // start with the design values that loadSettings may replace.
    for (int i = 0; i < TaxInvoiceItems; ++i) {
        m_txtL << box(QStringLiteral("txtL%1").arg(i), rt::NumberText(Design[i].left), 48);
        m_txtT << box(QStringLiteral("txtT%1").arg(i), rt::NumberText(Design[i].top), 48);
    }
    // The rate, the rows per page, the drawer and the payee are not among the saved settings, so
    // they begin with these texts each time the window is built.
    m_txtShuiLv = box(QStringLiteral("txtShuiLv"), QStringLiteral("4"), 40);
    m_txtRow = box(QStringLiteral("txtRow"), QStringLiteral("6"), 40);
    m_txtKaiPiao = box(QStringLiteral("txtKaiPiao"), QString(), 90);
    m_txtShouKuan = box(QStringLiteral("txtShouKuan"), QString(), 90);
    m_txtName = box(QStringLiteral("txtName"), QString(), 260);
    m_txtSBH = box(QStringLiteral("txtSBH"), QString(), 260);
    m_txtDiZhi = box(QStringLiteral("txtDiZhi"), QString(), 260);
    m_txtZH = box(QStringLiteral("txtZH"), QString(), 260);

    // Fills four neighbouring columns with the left and top boxes of one item. Both groups use it,
    // so their rows look alike.
    const auto positions = [this](QGridLayout* g, int row, int col, int item) {
        g->addWidget(new QLabel(QStringLiteral("左边距"), this), row, col);
        g->addWidget(m_txtL[item], row, col + 1);
        g->addWidget(new QLabel(QStringLiteral("上边距"), this), row, col + 2);
        g->addWidget(m_txtT[item], row, col + 3);
    };

    auto* content = new QGroupBox(QStringLiteral("打印内容(边距单位为MM)"), this);
    auto* cg = new QGridLayout(content);
    for (int i = 0; i < TaxInvoiceChecks; ++i) {
        auto* c = new QCheckBox(QString::fromUtf8(Design[i].caption), this);
        c->setObjectName(QStringLiteral("cekP%1").arg(i));
        m_cekP << c;
        // An item that is not printed needs no position, so its two boxes follow the tick.
        connect(c, &QCheckBox::toggled, this, [this, i](bool on) {
            m_txtL[i]->setEnabled(on);
            m_txtT[i]->setEnabled(on);
        });
        cg->addWidget(c, i, 0);
        // Three items carry an input of their own beside the tick: the tax rate (6), the drawer
        // (10) and the payee (11).
        QWidget* extra = i == 6 ? m_txtShuiLv : i == 10 ? m_txtKaiPiao : i == 11 ? m_txtShouKuan : nullptr;
        if (extra) {
            auto* h = new QHBoxLayout;
            h->addWidget(extra);
            if (i == 6)
                h->addWidget(new QLabel(QStringLiteral("%"), this));
            h->addStretch();
            cg->addLayout(h, i, 1);
        }
        positions(cg, i, 2, i);
    }
    auto* rows = new QHBoxLayout;
    rows->addWidget(new QLabel(QStringLiteral("每页打印"), this));
    rows->addWidget(m_txtRow);
    rows->addWidget(new QLabel(QStringLiteral("行；"), this));
    rows->addStretch();
    cg->addLayout(rows, TaxInvoiceChecks, 0, 1, 2);

    auto* seller = new QGroupBox(QStringLiteral("销货单位信息(边距单位为MM)"), this);
    auto* sg = new QGridLayout(seller);
    const std::array<QString, 4> sellerCaptions{QStringLiteral("名称"), QStringLiteral("识别号"),
                                                QStringLiteral("地址电话"), QStringLiteral("开户行账号")};
    const std::array<QLineEdit*, 4> sellerBoxes{m_txtName, m_txtSBH, m_txtDiZhi, m_txtZH};
    for (int s = 0; s < 4; ++s) {
        sg->addWidget(new QLabel(sellerCaptions[s], this), s, 0);
        sg->addWidget(sellerBoxes[s], s, 1);
        // Seller row s belongs to item 12 + s, the same offset that LayTaxInvoice uses.
        positions(sg, s, 2, 12 + s);
    }

    auto* warning = new QLabel(QStringLiteral("  警告：本功能不支持暂不支持打印购货单位信息；本软件使用单位自负责任；"), this);
    warning->setObjectName(QStringLiteral("lblWarning"));
    warning->setStyleSheet(QStringLiteral("color: red"));

    m_cmdPrint = new QPushButton(QStringLiteral("打印 &P"), this);
    m_cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    // Enter in one of the boxes presses Print.
    m_cmdPrint->setDefault(true);
    m_cmdCancel = new QPushButton(QStringLiteral("取消 &C"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(m_cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdPrint);
    buttons->addWidget(m_cmdCancel);

    auto* all = new QVBoxLayout(this);
    all->addWidget(content);
    all->addWidget(seller);
    all->addWidget(warning);
    all->addLayout(buttons);
}

void fShuiPiao::loadSettings()
{
    const QString app = settingsApp();
    for (int i = 0; i < TaxInvoiceChecks; ++i) {
        // An item with no stored state counts as ticked.
        const double value = numberOf(settings::GetSetting(app, Section, QStringLiteral("Cek%1").arg(i), QStringLiteral("1")));
        bool on = true;
        try {
            on = rt::RoundToInt32(value) != 0;
        } catch (const std::exception&) {
            on = true; // a stored state beyond any check state: not 0, so checked
        }
        const QSignalBlocker quiet(m_cekP[i]); // every position box stays enabled at load
        m_cekP[i]->setChecked(on);
    }
    for (int i = 0; i < TaxInvoiceItems; ++i) {
        for (auto [prefix, boxes] : {std::pair{"txtL", &m_txtL}, std::pair{"txtT", &m_txtT}}) {
            const double stored = numberOf(settings::GetSetting(app, Section, QString::fromLatin1(prefix) + QString::number(i)));
            // Only a stored number other than 0 replaces the design position; otherwise the box
            // keeps the value from buildUi.
            if (stored != 0)
                (*boxes)[i]->setText(rt::NumberText(stored));
        }
    }
    const std::array<QLineEdit*, 4> sellerBoxes{m_txtName, m_txtSBH, m_txtDiZhi, m_txtZH};
    for (int s = 0; s < 4; ++s)
        sellerBoxes[s]->setText(settings::GetSetting(app, Section, QString::fromLatin1(SellerKeys[s])));
}

void fShuiPiao::saveSettings()
{
    // A preference that cannot be written is not worth holding the window open for.
    const QString app = settingsApp();
    for (int i = 0; i < TaxInvoiceChecks; ++i)
        settings::SaveSetting(app, Section, QStringLiteral("Cek%1").arg(i), m_cekP[i]->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    for (int i = 0; i < TaxInvoiceItems; ++i) {
        // Positions are stored as typed; the next load turns them into numbers.
        settings::SaveSetting(app, Section, QStringLiteral("txtL%1").arg(i), m_txtL[i]->text());
        settings::SaveSetting(app, Section, QStringLiteral("txtT%1").arg(i), m_txtT[i]->text());
    }
    const std::array<QLineEdit*, 4> sellerBoxes{m_txtName, m_txtSBH, m_txtDiZhi, m_txtZH};
    for (int s = 0; s < 4; ++s)
        settings::SaveSetting(app, Section, QString::fromLatin1(SellerKeys[s]), sellerBoxes[s]->text());
}

// Accepting, rejecting and closing a dialog all pass through here, so Cancel keeps the changed
// settings too. Printing does not close the window and so does not save by itself.
void fShuiPiao::done(int result)
{
    saveSettings();
    QDialog::done(result);
}

// Takes a copy of the boxes, so the layout works from fixed values. Positions become numbers here,
// while the rate and the row count stay text, since the rate is also printed just as it was typed.
TaxInvoiceForm fShuiPiao::form() const
{
    TaxInvoiceForm f;
    for (int i = 0; i < TaxInvoiceChecks; ++i)
        f.checked[i] = m_cekP[i]->isChecked();
    for (int i = 0; i < TaxInvoiceItems; ++i) {
        f.left[i] = numberOf(m_txtL[i]->text());
        f.top[i] = numberOf(m_txtT[i]->text());
    }
    f.rateText = m_txtShuiLv->text();
    f.rowsText = m_txtRow->text();
    f.drawer = m_txtKaiPiao->text();
    f.payee = m_txtShouKuan->text();
    // The order must match items 12 to 15.
    f.seller = {m_txtName->text(), m_txtSBH->text(), m_txtDiZhi->text(), m_txtZH->text()};
    return f;
}

// Returns the number of pages printed. When the layout gives no pages, for example with 0 rows a
// page, the result is 0 and no alert appears.
int fShuiPiao::cmdPrint_Click()
{
    if (!m_grid)
        return 0; // the sales window is gone: there is nothing left to print
    const QList<TaxInvoicePage> pages = LayTaxInvoice(TaxInvoiceLines(*m_grid), form());
    TaxInvoiceFailure failure;
    const int printed = PrintTaxInvoice(pages, &failure);
    // One alert covers the whole run and is shown after the remaining pages have had their turn.
    if (!failure.pages.isEmpty())
        alerts::DisplayAlert(this, TaxInvoiceFailureText(failure, int(pages.size())), 3000, alerts::AlertSoundStop);
    return printed;
}

// Keeps a single window open at a time. A call while it is open only brings it forward: the window
// stays with the grid it was made for, and w and owner are not used.
fShuiPiao* ShowTaxInvoice(fCHSalePX& w, QWidget* owner)
{
    static QPointer<fShuiPiao> open;
    if (!open) {
        open = new fShuiPiao(w.mfG(), owner);
        // Closing deletes the window, which clears the guarded pointer, so the next call builds a
        // new one and loads the settings again.
        open->setAttribute(Qt::WA_DeleteOnClose);
    }
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

} // namespace qz::documents
