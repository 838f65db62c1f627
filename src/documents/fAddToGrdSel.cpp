#include "documents/fAddToGrdSel.h"

#include "alerts/cMsg.h"
#include "data/batchprice.h"
#include "data/druglookup.h"
#include "data/errorreport.h"
#include "data/shareddata.h"
#include "data/stockqty.h"
#include "documents/itempicker.h"
#include "documents/pickerrules.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/columnfit.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/shownprice.h"
#include "platform/ui/twips.h"
#include "widgets/earlykeys.h"
#include "widgets/gridhelpers.h"
#include "widgets/inputhelpers.h"
#include "widgets/windowlook.h"
#include "shell/core/activedocument.h"

#include <algorithm>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QCheckBox>
#include <QHash>
#include <QSet>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace qz::documents {

namespace {

const QString System = QStringLiteral("System");
const int DefaultWidths[] = {1200, 1600, 1600, 1000, 800, 1200, 1400, 1200, 1100, 1200, 1300, 1000, 1450};
// What tells one batch from another and what each holds and costs: 编号, 数量, 批号, 进货日期,
// 效期, 进价, 售价, 售价2, 零售价.
const int WholeColumns[] = {0, 3, 5, 6, 7, 8, 9, 10, 11};

QString AppName()
{
    return data::session().SettingsAppName;
}

QString WidthSection()
{
    return QStringLiteral("LvwColWidth ") + fAddToGrdSel::ChooserCaption();
}

// The quantity in the drug's loose unit, read from the catalogue without moving its shared
// cursor; a drug the catalogue lacks is alerted and counts 0.
double LooseQuantity(const QString& code, const QString& unit, double quantity, fAddToGrdSel* owner)
{
    const std::optional<data::DrugUnits> drug = data::FindDrug(owner->database(), code);
    if (!drug) {
        alerts::DisplayAlert(owner, data::MissingDrugText(), 3000, alerts::AlertSoundWarning);
        return 0;
    }
    // A line in the whole unit of a drug whose pack ratio is not set counts as its figure here:
    // the save refuses it, naming the drug, before anything moves.
    return drug->toLoose(unit, quantity).value_or(quantity);
}

// A batch's price (per loose unit, as the list shows the batch) in the unit of the quantity
// entered, from the stored value rather than its rounded text, with every digit it keeps, so
// that the line's amounts are the row's and a row a line makes (a transfer's target) takes the
// very price of the row it came from. In the whole unit it is the price the loose one was divided
// from (5.80 a 盒, not 24 × 0.241666666666667). A sale price (the sales chooser's 售价, 售价2 or
// 零售价, charged) of a drug with a pack ratio is the one the line charges: the whole unit's, or
// that shared out to the loose unit.
QString PriceInEnteredUnit(const QTreeWidgetItem* item, int column, const std::optional<data::DrugUnits>& drug,
                           const QString& unit, bool charged)
{
    const QVariant stored = item->data(column, Qt::UserRole);
    const double loose = stored.isValid() ? stored.toDouble() : BoxValue(item->text(column));
    const bool ratioed = drug && drug->ratio > 0 && drug->ratio != 1;
    if (charged && ratioed)
        return rt::FullPriceText(data::SalePriceInUnit(loose, unit, *drug), 2);
    if (ratioed && data::IsWholeUnit(unit, drug->wholeUnit, drug->ratio))
        return rt::FullPriceText(data::BatchPriceInUnit(loose, unit, *drug), 2);
    if (stored.isValid())
        return rt::FullPriceText(loose, 2);
    return item->text(column);
}

// A key that types into a quantity: a digit, the decimal point (also "。"), the minus sign,
// Backspace.
bool TypesQuantity(const QKeyEvent* e)
{
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (e->key() == Qt::Key_Backspace)
        return true;
    const QString t = e->text();
    if (t.size() != 1)
        return false;
    const QChar c = t.at(0);
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == QChar(0x3002);
}

} // namespace

QString fAddToGrdSel::ChooserCaption()
{
    return QStringLiteral("库存药品--上下箭头选中要销售的药品批次后回车确认；取消返回按Esc");
}

QString fAddToGrdSel::BatchKeyOf(const QWidget* txtCtl)
{
    return txtCtl ? txtCtl->property(BatchKeyProperty).toString() : QString();
}

fAddToGrdSel::fAddToGrdSel(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fAddToGrdSel"));
    setWindowTitle(ChooserCaption());
    setModal(true);

    Label3 = new QLabel(QStringLiteral("   若在填写以下药品的入库单时录入资料有误，那么,可在\"后台管理->库存药品资料\"中更改药品的批号、效期、产地等库存资料。"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(ui::TwipsRect(this, 120, 60, 14600, 255));
    Lvw = new QTreeWidget(this);
    Lvw->setObjectName(QStringLiteral("Lvw"));
    Lvw->setRootIsDecorated(false);
    Lvw->setAllColumnsShowFocus(true);
    Lvw->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every width in the list is the program's or the clerk's: none follows the list's own size.
    Lvw->header()->setStretchLastSection(false);
    Lvw->setGeometry(ui::TwipsRect(this, 120, 360, 14640, 3330));
    lblTip = new QLabel(this);
    lblTip->setObjectName(QStringLiteral("lblTip"));
    lblTip->setGeometry(ui::TwipsRect(this, 120, 3840, 4200, 300));
    txtKC = new QLineEdit(this);
    txtKC->setObjectName(QStringLiteral("txtKC"));
    QFont big(QStringLiteral("宋体"));
    big.setPointSize(12);
    big.setBold(true);
    txtKC->setFont(big);
    txtKC->setGeometry(ui::TwipsRect(this, 4380, 3780, 1500, 360));
    widgets::NumericKeyFilter::install(txtKC);
    lblDanWei = new QLabel(this);
    lblDanWei->setObjectName(QStringLiteral("lblDanWei"));
    lblDanWei->setGeometry(ui::TwipsRect(this, 5940, 3840, 900, 300));
    lbltuihuoTip = new QLabel(this);
    lbltuihuoTip->setObjectName(QStringLiteral("lbltuihuoTip"));
    lbltuihuoTip->setStyleSheet(QStringLiteral("color: #FF0000;"));
    lbltuihuoTip->setWordWrap(true);
    lbltuihuoTip->setGeometry(ui::TwipsRect(this, 120, 4200, 11000, 300));
    cmdOk = new QPushButton(QStringLiteral("确定(&O)"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdOk->setGeometry(ui::TwipsRect(this, 11400, 3780, 1500, 420));
    cmdCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(ui::TwipsRect(this, 13080, 3780, 1500, 420));

    connect(cmdOk, &QPushButton::clicked, this, &fAddToGrdSel::confirm);
    connect(cmdCancel, &QPushButton::clicked, this, &fAddToGrdSel::cancel);
    connect(Lvw, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            rowChosen(item);
    });
    connect(Lvw, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { rowChosen(item); });

    // Load: the stored place (in twips), the fixed size, then the scale of the screen.
    try {
        const int top = int(BoxValue(settings::GetSetting(AppName(), System, QStringLiteral("KcWindowTop"), QStringLiteral("200"))));
        const int left = int(BoxValue(settings::GetSetting(AppName(), System, QStringLiteral("KcWindowLeft"), QStringLiteral("-100"))));
        const double tpp = ui::TwipsPerPixel(this);
        resize(ui::TwipsSize(15000, 4950, tpp));
        move(ui::TwipsToPixels(left, tpp), ui::TwipsToPixels(top, tpp));
        // The chooser is wider than the 800-pixel screen its design scales from: scaled by the
        // screen alone it runs past the right edge and hides 确定. It scales only as far as
        // the screen's free area holds it, and stays inside that area.
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            const QSize full = screen->geometry().size();
            // Before the first show the frame is not known yet: room for a usual one is kept.
            QSize frame = frameGeometry().size() - size();
            if (frame.isEmpty())
                frame = QSize(16, 40);
            const QSize fits(std::min(full.width(), int(800.0 * (area.width() - frame.width()) / std::max(1, width()))),
                             std::min(full.height(), int(600.0 * (area.height() - frame.height()) / std::max(1, height()))));
            widgets::ScaleFormControls(this, fits);
            m_fontRatio = widgets::FontScaleRatio(fits);
            move(std::clamp(x(), area.left(), std::max(area.left(), area.right() - width() - frame.width())),
                 std::clamp(y(), area.top(), std::max(area.top(), area.bottom() - height() - frame.height())));
        }
    } catch (...) {
        // The load ignores its failures: the dialog works at any place.
    }
    for (QWidget* w : std::initializer_list<QWidget*>{Lvw, txtKC, cmdOk, cmdCancel})
        w->installEventFilter(this);
    connect(Lvw->header(), &QHeaderView::sectionResized, this, [this](int column) {
        if (!m_settingWidths)
            m_byHand.insert(column);
    });
}

fAddToGrdSel::~fAddToGrdSel()
{
    storeSettings();
}

int fAddToGrdSel::shownColumns() const
{
    return std::min(Lvw->columnCount(), int(BatchKeyField));
}

QTreeWidgetItem* fAddToGrdSel::selected() const
{
    QTreeWidgetItem* item = Lvw->currentItem();
    return item ? item : Lvw->topLevelItem(0);
}

QString fAddToGrdSel::sub(int column) const
{
    QTreeWidgetItem* item = selected();
    return item ? item->text(column) : QString();
}

void fAddToGrdSel::doWidth()
{
    m_settingWidths = true;
    m_byHand.clear();
    // The row's key is the list's own, not a column to show.
    if (Lvw->columnCount() > BatchKeyField)
        Lvw->setColumnHidden(BatchKeyField, true);
    try {
        const double tpp = ui::TwipsPerPixel(this);
        const double first = BoxValue(settings::GetSetting(AppName(), WidthSection(), QStringLiteral("Col1"), QStringLiteral("1001")));
        if (first == 1001) {
            // The design's widths were for the design's font: they grow as the font grew.
            for (int n = 1; n <= 13 && n <= Lvw->columnCount(); ++n)
                Lvw->setColumnWidth(n - 1, ui::TwipsToPixels(DefaultWidths[n - 1] * double(m_fontRatio), tpp));
        } else {
            for (int n = 1; n <= shownColumns(); ++n) {
                const QString key = QStringLiteral("Col") + QString::number(n);
                const QString stored = settings::GetSetting(AppName(), WidthSection(), key, QStringLiteral("1000"));
                Lvw->setColumnWidth(n - 1, ui::TwipsToPixels(BoxValue(stored), tpp));
                if (settings::GetSetting(AppName(), WidthSection(), widgets::ClerkWidthKey(n), QString()) == stored)
                    m_byHand.insert(n - 1);
            }
        }
    } catch (...) {
        // Widths are a preference: the list keeps the widths it has.
    }
    m_settingWidths = false;
    fitColumns();
}

void fAddToGrdSel::fitColumns()
{
    // A chosen row is drawn bold: every row is measured so, in the list's own font.
    QFont bold = Lvw->font();
    bold.setBold(true);
    ui::ColumnFit fit;
    fit.drawnIn = &bold;
    m_settingWidths = true;
    for (int c : WholeColumns)
        if (c < Lvw->columnCount() && !m_byHand.contains(c))
            ui::GrowColumnToFit(*Lvw, c, fit);
    m_settingWidths = false;
}

void fAddToGrdSel::storeSettings()
{
    if (m_stored)
        return;
    m_stored = true;
    try {
        const double tpp = ui::TwipsPerPixel(this);
        settings::SaveSetting(AppName(), System, QStringLiteral("KcWindowTop"), QString::number(ui::PixelsToTwips(y(), tpp)));
        settings::SaveSetting(AppName(), System, QStringLiteral("KcWindowLeft"), QString::number(ui::PixelsToTwips(x(), tpp)));
        for (int n = 1; n <= shownColumns(); ++n) {
            const QString width = QString::number(ui::PixelsToTwips(Lvw->columnWidth(n - 1), tpp));
            settings::SaveSetting(AppName(), WidthSection(), QStringLiteral("Col") + QString::number(n), width);
            if (m_byHand.contains(n - 1))
                settings::SaveSetting(AppName(), WidthSection(), widgets::ClerkWidthKey(n), width);
            else
                settings::DeleteSetting(AppName(), WidthSection(), widgets::ClerkWidthKey(n));
        }
    } catch (...) {
        // A lost preference is not worth a message on the way out.
    }
}

void fAddToGrdSel::done(int result)
{
    storeSettings();
    QDialog::done(result);
}

QString fAddToGrdSel::lineRowKey(int r, const QString& code, const QString& batch)
{
    const QString key = widgets::LineBatchKey(*mfG, r, iPiHaoIndex);
    if (!key.isEmpty() || iCostIndex < 0)
        return key;
    const ui::FlexGrid* costs = costGrid ? costGrid.data() : mfG.data();
    if (r >= costs->rows())
        return QString();
    dao::Database& db = database();
    const double cost = BoxValue(costs->textMatrix(r, iCostIndex));
    const QString unit = mfG->textMatrix(r, iUnitIndex >= 0 ? iUnitIndex : iValueIndex - 1);
    const std::optional<data::DrugUnits> drug = data::FindDrug(db, code);
    const double loose = drug ? data::LooseBatchPrice(cost, unit, *drug) : cost;
    return data::LineBatchRow(db, sKF, code, batch, QString(), loose).value_or(QString());
}

double fAddToGrdSel::CheckSameValue()
{
    try {
        QTreeWidgetItem* item = selected();
        if (!item || !mfG)
            return 0;
        const QString code = item->text(0);
        const QString batch = item->text(5);
        QList<GridLine> lines;
        for (int r = 1; r < mfG->rows(); ++r) {
            // Only a line of this drug and batch number can take this row.
            if (mfG->textMatrix(r, 1).compare(code, Qt::CaseInsensitive) != 0
                || mfG->textMatrix(r, iPiHaoIndex).compare(batch, Qt::CaseInsensitive) != 0)
                continue;
            lines.append({mfG->textMatrix(r, 1), mfG->textMatrix(r, iPiHaoIndex), mfG->textMatrix(r, iValueIndex - 1),
                          BoxValue(mfG->textMatrix(r, iValueIndex)), lineRowKey(r, code, batch)});
        }
        // The stock-taking grid holds the count before stock-taking before its quantity, not a
        // unit: there the quantities count as they stand (only a sum of 0 matters there).
        const bool plain = iOpration == 8 && iValueIndex == 6 && iPiHaoIndex == 10;
        return documents::CheckSameValue(lines, item->data(BatchKeyField, Qt::UserRole).toString(),
                                         [&](const QString& c, const QString& unit, double quantity) {
                                             return plain ? quantity : LooseQuantity(c, unit, quantity, this);
                                         });
    } catch (...) {
        return 0; // a failing scan counts as no line of the batch
    }
}

void fAddToGrdSel::ShowPricesApart()
{
    constexpr int Cost = 8;
    QHash<QString, QList<QTreeWidgetItem*>> alike;
    for (int i = 0; i < Lvw->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = Lvw->topLevelItem(i);
        alike[item->text(0) + QChar(0x1f) + item->text(5) + QChar(0x1f) + item->text(Cost)].append(item);
    }
    for (const QList<QTreeWidgetItem*>& rows : std::as_const(alike)) {
        if (rows.size() < 2)
            continue;
        // More decimals, one at a time, up to the fifteen significant digits a price is kept to.
        for (int decimals = rt::PriceDecimals + 1; decimals <= 15; ++decimals) {
            const QString pattern = QStringLiteral("0.00") + QString(decimals - 2, u'#');
            const auto text = [&](QTreeWidgetItem* item) { return rt::Format(item->data(Cost, Qt::UserRole).toDouble(), pattern); };
            QSet<QString> texts;
            for (QTreeWidgetItem* item : rows)
                texts.insert(text(item));
            if (texts.size() == rows.size()) {
                for (QTreeWidgetItem* item : rows)
                    item->setText(Cost, text(item));
                break;
            }
        }
    }
}

void fAddToGrdSel::activated()
{
    txtKC->setProperty("Tag", QString());
    m_highlighted = Lvw->topLevelItem(0);
    if (m_highlighted) {
        // The selection starts on the first row, not yet drawn as chosen.
        const QSignalBlocker quiet(Lvw);
        Lvw->setCurrentItem(m_highlighted);
    }
    lblTip->setText(iOpration == 8 ? QStringLiteral("录入所选批号药品实际库存或退货的数量：")
                                   : QStringLiteral("录入所选批号药品实际出库的数量："));
    ShowReturnHint();
}

void fAddToGrdSel::rowChosen(QTreeWidgetItem* item)
{
    if (!item)
        return;
    auto paint = [this](QTreeWidgetItem* it, bool on) {
        for (int c = 0; c < Lvw->columnCount(); ++c) {
            // Bold in the list's own font, as scaled to the screen; a row no longer chosen takes
            // the list's font again (no font of its own), as the widths were measured for it.
            if (on) {
                QFont f = Lvw->font();
                f.setBold(true);
                it->setFont(c, f);
            } else {
                it->setData(c, Qt::FontRole, QVariant());
            }
            it->setForeground(c, on ? QBrush(Qt::blue) : Lvw->palette().text());
        }
    };
    if (m_highlighted)
        paint(m_highlighted, false);
    paint(item, true);
    m_highlighted = item;
    if (Lvw->currentItem() != item)
        Lvw->setCurrentItem(item);
    txtKC->setProperty("Tag", QString());
    ShowReturnHint();
}

void fAddToGrdSel::confirm()
{
    try {
        QTreeWidgetItem* item = selected();
        if (!item)
            return;
        const float same = float(CheckSameValue());
        const QString code = item->text(0);
        if (iOpration == 8 && same != 0) {
            alerts::DisplayAlert(this, QStringLiteral("表格中已有该批号药品！"), 3000, alerts::AlertSoundStop);
            return;
        }
        const float left = float(LooseQuantity(code, item->text(4), BoxValue(item->text(3)), this)) - same;
        const float wanted = float(LooseQuantity(code, lblDanWei->text(), BoxValue(txtKC->text()), this));
        const bool armed = !txtKC->property("Tag").toString().isEmpty();
        ChooserStep step = ChooserConfirm(iOpration, same, left, wanted, armed, txtKC->text().trimmed().isEmpty());
        bool reEnter = false;
        if (step == ChooserStep::AskShortage) {
            const ui::Answer answer = ui::MsgBox(ShortageQuestion(same), ui::OkCancel | ui::Exclamation, QString(), this);
            if (answer == ui::Answer::Ok) {
                Lvw->setFocus();
                return;
            }
            reEnter = true;
        }
        ShowReturnHint();
        if (step == ChooserStep::Arm || reEnter) {
            txtKC->setProperty("Tag", QStringLiteral("T"));
            txtKC->selectAll();
            txtKC->setFocus();
            return;
        }
        if (txtCtl) {
            txtCtl->setText(txtKC->text());
            txtCtl->setToolTip(item->text(5));
            txtCtl->setProperty(BatchKeyProperty, item->data(BatchKeyField, Qt::UserRole).toString());
        }
        const std::optional<data::DrugUnits> drug = data::FindDrug(database(), code);
        const auto price = [&](int column) {
            return PriceInEnteredUnit(item, column, drug, lblDanWei->text(), column != 8 && iOpration == 11);
        };
        // Each price goes to its box as a clerk reads it, with every digit behind it.
        ui::ShowPrice(txtJingJia, price(8), 2);
        ui::ShowPrice(txtShuJia, price(9), 2);
        if (iOpration == 11) {
            if (retailMode && retailMode->isChecked())
                ui::ShowPrice(txtShuJia, price(11), 2);
            ui::ShowPrice(cmdJia4, price(10), 2);
            ui::ShowPrice(cmdJia5, price(11), 2);
            if (lblZhengSanBi) {
                lblZhengSanBi->setProperty("Tag", item->text(13));
                lblZhengSanBi->setToolTip(item->text(14));
            }
        }
        accept();
    } catch (...) {
        // A failing confirm ends quietly and the dialog stays open for another try, as the
        // chooser always behaved; the failing step (a lost data file) shows elsewhere.
    }
}

dao::Database& fAddToGrdSel::database() const
{
    if (auto* picker = qobject_cast<const ItemPicker*>(parent()))
        return picker->database();
    return data::SharedDatabase(); // no picker: a look only
}

void fAddToGrdSel::cancel()
{
    if (txtCtl) {
        txtCtl->clear();
        txtCtl->setProperty(BatchKeyProperty, QString());
    }
    reject();
}

void fAddToGrdSel::ShowReturnHint()
{
    const shell::ActiveDocumentRef& active = shell::ActiveDocumentForm();
    if (active.Caption() != shell::DocumentCaption(shell::DocumentKind::Return))
        return;
    lbltuihuoTip->clear();
    try {
        shell::DocumentWindow* w = active.document();
        const QString partner = w && w->cboGYS() ? w->cboGYS()->currentText() : QString();
        const bool saleReturn = w && w->cboLeiXing() && w->cboLeiXing()->currentText() == QStringLiteral("销售退货");
        const ReturnHint hint = FindReturnHint(database(), saleReturn, partner, sub(0), sub(5));
        lbltuihuoTip->setStyleSheet(hint.found ? QStringLiteral("color: #0000FF;") : QStringLiteral("color: #FF0000;"));
        lbltuihuoTip->setText(hint.text);
    } catch (...) {
        data::ShowError(0);
    }
}

bool fAddToGrdSel::event(QEvent* event)
{
    // Activation is the dialog's first showing: a question box closing over it must not
    // disarm the quantity the question sent the user back to.
    if (event->type() == QEvent::Show && !property("shownOnce").toBool()) {
        setProperty("shownOnce", true);
        try {
            activated();
        } catch (...) {
            // Activation ignores its failures: the list and the boxes work without the hint.
        }
    }
    if (event->type() == QEvent::Show) {
        // A tool window is not always given the keyboard when it shows; the quantity must be
        // typed here, not into the picker or the document underneath. Asked once it is up;
        // what is typed before it has the keyboard comes here all the same.
        widgets::PassKeysUntilActive(this);
        QMetaObject::invokeMethod(this, [this] { activateWindow(); }, Qt::QueuedConnection);
    }
    return QDialog::event(event);
}

bool fAddToGrdSel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        // The quantity is typed here whatever part of the dialog has the focus: the list takes
        // it straight on from the Enter that opened the dialog, and a digit there would only
        // move its selection (to a code beginning with that digit) and be lost.
        if (watched != txtKC && TypesQuantity(e)) {
            QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(), ushort(e->count()));
            QCoreApplication::sendEvent(txtKC, &copy);
            return true;
        }
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            confirm();
            return true;
        }
        if (e->key() == Qt::Key_Escape) {
            cancel();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void fAddToGrdSel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        confirm();
    else if (event->key() == Qt::Key_Escape)
        cancel();
    else
        QDialog::keyPressEvent(event);
}

} // namespace qz::documents
