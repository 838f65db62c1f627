#include "documents/fCHSalePX.h"

#include "documents/cellvalues.h"

#include "alerts/cMsg.h"
#include "data/batchprice.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "data/stockkey.h"
#include "data/stockposting.h"
#include "widgets/figurebox.h"
#include "widgets/gridhelpers.h"
#include "widgets/inputhelpers.h"
#include "widgets/listfill.h"
#include "documents/fAddToGrdSale.h"
#include "documents/salepickerrules.h"
#include "lists/fCHKc.h"
#include "platform/print/rawprint.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messagebox.h"
#include "shell/core/fSel.h"
#include "shell/core/fmenu.h"
#include "shell/core/optionglobals.h"
#include "shell/core/settingkeys.h"
#include "lists/listprinting.h"
#include "platform/runtime/readtext.h"
#include "printing/tblprint.h"
#include "platform/settings/settingsstore.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QMenu>
#include <QTableWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace qz::documents {

namespace {

// F4 and F5 for the sales window: claimed over any shortcut while the focus is in the window
// (a key-press then reaches the focused control), and handled as the till keys.
class TillKeys : public QObject {
public:
    explicit TillKeys(fCHSalePX& w)
        : QObject(&w)
        , m_w(w)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type t = event->type();
        if (t != QEvent::ShortcutOverride && t != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* target = qobject_cast<QWidget*>(watched);
        if ((key != Qt::Key_F4 && key != Qt::Key_F5) || !target || !m_w.isAncestorOf(target))
            return false;
        if (t == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        m_w.HandleTillKey(key);
        return true;
    }

private:
    fCHSalePX& m_w;
};

} // namespace

namespace {

void sendToDisplay(char selector, const QString& number);

const QString TipText = QStringLiteral(
    "提示：缺省状态下一直回车直至弹出检索窗口,在编码列或名称列键入\"+\"或双击此列弹出检索药品窗口；"
    "在表格点击右键选择‘移除行’等操作；F4开钱箱，F5开顾显钱箱。");
// After the first stored edit the tip names the POS drawer only, for the rest of the window's life.
const QString EditedTipText = QStringLiteral(
    "提示：缺省状态下一直回车直至弹出检索窗口,在编码列或名称列键入或双击此列弹出检索药品窗口；"
    "在表格点击右键选择‘移除行’等操作；销售界面F4打开POS钱箱。");
const QString EditingGridTip = QStringLiteral(
    "1、要增加药品项目，请点击空白行的名称列，键入‘+’弹出检索窗口，亦可直接输入名称关键字回车，修改完成后点‘确定’保存该单！");
const QString EditedGridTip = QStringLiteral("缺省状态下一直回车直至弹出检索窗口或在名称列键入药品名称关健字回车检索药品！");

} // namespace

// What the stock window hands back when the clerk picks a batch for the current line.
class fCHSalePX::StockHandOver : public lists::SalesLineTarget {
public:
    explicit StockHandOver(fCHSalePX& w) : m_w(w) {}
    QWidget* window() override { return &m_w; }
    bool bEdit() const override { return const_cast<fCHSalePX&>(m_w).bEdit(); }
    ui::FlexGrid* mfG() override { return m_w.mfG(); }
    QLineEdit* txtMingCheng() override { return m_w.lineGrid().txtMingCheng(); }
    bool FindYaoPingZiLiao() override { return m_w.FindYaoPingZiLiao(); }

private:
    fCHSalePX& m_w;
};

fCHSalePX::fCHSalePX(dao::Database& db, QWidget* parent)
    : OneOfItsKind(DocumentKind::Sale, db, parent)
    , m_handOver(std::make_unique<StockHandOver>(*this))
{
    setObjectName(QStringLiteral("fCHSalePX"));
    AddHeaderCombo({QStringLiteral("cboKF"), kindUi().roomCaption, 5, ComboList::Rooms, 0, false});
    m_cboKeHu = AddHeaderCombo({QStringLiteral("cboKeHu"), QStringLiteral("客户"), 7, ComboList::Customers, 1, false, 220});
    AddFindKeHu(8, [this] { OnFindKeHu(); });
    static_cast<QGridLayout*>(headerPanel()->layout())->setColumnStretch(7, 1);

    auto* bl = static_cast<QGridLayout*>(belowGridPanel()->layout());
    // before the till's boxes in the Tab order
    AddSignOffBoxes();

    // The cost and margin totals are kept but never shown; the sales total shows as 本单金额
    // (and beside 金额合计 on the till row).
    for (QLabel* l : belowGridPanel()->findChildren<QLabel*>())
        if (l->text() == QStringLiteral("入库合计:") || l->text() == QStringLiteral("出库合计:")
            || l->text() == QStringLiteral("差价合计:"))
            l->hide();
    lblRuKuSum()->hide();
    lblMoney()->hide();
    bl->addWidget(new QLabel(QStringLiteral("本单金额:"), belowGridPanel()), 0, 2, Qt::AlignRight);
    m_lblRMB = new QLabel(QStringLiteral("￥:"), belowGridPanel());
    m_lblRMB->setObjectName(QStringLiteral("lblRMB"));
    QFont uf = m_lblRMB->font();
    uf.setUnderline(true);
    m_lblRMB->setFont(uf);
    bl->addWidget(m_lblRMB, 0, 3);
    widgets::KeepFigureWhole(m_lblRMB);
    m_cek = new QCheckBox(QStringLiteral("零售方式"), belowGridPanel());
    m_cek->setObjectName(QStringLiteral("Cek"));
    m_cek->setToolTip(QStringLiteral("选中零售方式则在检索窗口中销售数量以散量单位计，并且单据打印为窄幅POS小票的形式。"));
    m_cek->setStyleSheet(QStringLiteral("QCheckBox { color: green; font-weight: bold; }"));
    bl->addWidget(m_cek, 0, 6);

    // The till row, shown in the retail mode only.
    auto* sumLabel = new QLabel(QStringLiteral("金额合计:"), belowGridPanel());
    m_txtJiaoLai = new QLineEdit(belowGridPanel());
    m_txtJiaoLai->setObjectName(QStringLiteral("txtJiaoLai"));
    AddHeaderInput(m_txtJiaoLai);
    auto* jiaoLabel = new QLabel(QStringLiteral("交来:"), belowGridPanel());
    m_txtZhaoShu = new QLineEdit(belowGridPanel());
    m_txtZhaoShu->setObjectName(QStringLiteral("txtZhaoShu"));
    m_txtZhaoShu->setReadOnly(true);
    auto* zhaoLabel = new QLabel(QStringLiteral("找赎:"), belowGridPanel());
    bl->addWidget(sumLabel, 3, 0, Qt::AlignRight);
    bl->removeWidget(lblChuKuSum());
    bl->addWidget(lblChuKuSum(), 3, 1);
    bl->addWidget(jiaoLabel, 3, 2, Qt::AlignRight);
    bl->addWidget(m_txtJiaoLai, 3, 3);
    bl->addWidget(zhaoLabel, 3, 4, Qt::AlignRight);
    bl->addWidget(m_txtZhaoShu, 3, 5);
    m_till = {sumLabel, jiaoLabel, m_txtJiaoLai, zhaoLabel, m_txtZhaoShu};
    widgets::KeepFigureWhole(m_txtJiaoLai);
    widgets::KeepFigureWhole(m_txtZhaoShu);

    m_lblTip = new QLabel(TipText, belowGridPanel());
    m_lblTip->setObjectName(QStringLiteral("lblTip"));
    m_lblTip->setWordWrap(true);
    m_lblTip->setStyleSheet(QStringLiteral("color: #404040;"));
    bl->addWidget(m_lblTip, 4, 0, 1, 8);

    // The cost grid is never shown; it only keeps rows parallel to the line grid.
    m_mfg2 = new ui::FlexGrid(this);
    m_mfg2->setObjectName(QStringLiteral("mfg2"));
    m_mfg2->setCols(CostCols);
    m_mfg2->setRows(4);
    m_mfg2->hide();

    connect(m_txtJiaoLai, &QLineEdit::textChanged, this, [this] { OnJiaoLaiChanged(); });
    connect(m_cek, &QCheckBox::toggled, this, [this](bool on) { SetRetail(on); });
    Setup(Fields());
    // after Setup: the window watches the boxes, and its filter reaches the grid
    cboKF()->setToolTip(QStringLiteral("新增时单据请键入或选择库房编号"));
    m_cboKeHu->setToolTip(QStringLiteral("新增单据时请键入或选择客户编号"));
    // lblRMB repeats the total in the wholesale layout
    lblChuKuSum()->setObjectName(QStringLiteral("lblChuKuSum"));
    addButtons();
    SetRetail(false);
}

void fCHSalePX::addButtons()
{
    // The right-hand column gets 格式, 价格 and 导出 below 预览.
    std::function<QBoxLayout*(QLayout*)> find = [&](QLayout* l) -> QBoxLayout* {
        if (!l)
            return nullptr;
        if (l->indexOf(cmdPreview()) >= 0)
            return qobject_cast<QBoxLayout*>(l);
        for (int i = 0; i < l->count(); ++i)
            if (QBoxLayout* hit = find(l->itemAt(i)->layout()))
                return hit;
        return nullptr;
    };
    QBoxLayout* column = find(layout());
    auto button = [&](const char* name, const QString& caption, const QString& tip) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        b->setAutoDefault(false);
        return b;
    };
    m_cmdGeShi = button("cmdGeShi", QStringLiteral("格式 &G"), QString());
    m_cmdJiaGe = button("cmdJiaGe", QStringLiteral("价格 &J"), QStringLiteral("更改整张单据价格"));
    m_cmdData = button("cmdData", QStringLiteral("导出 &O"), QString());
    if (column) // in the column's order 格式, 价格, 导出 under 预览
        for (QPushButton* b : {m_cmdData, m_cmdJiaGe, m_cmdGeShi})
            column->insertWidget(column->indexOf(cmdPreview()) + 1, b);
    connect(m_cmdGeShi, &QPushButton::clicked, this, [this] { OnGeShi(); });
    connect(m_cmdJiaGe, &QPushButton::clicked, this, [this] { OnJiaGe(); });
    connect(m_cmdData, &QPushButton::clicked, this, [this] { OnDataOut(); });
    m_cmdData->setEnabled(cmdPrint()->isEnabled()); // browse: like 打印, only with documents

    // The commands whose sales steps come around the shared ones: the buttons are taken over.
    auto takeOver = [this](QPushButton* b, std::function<void()> run) {
        disconnect(b, &QPushButton::clicked, this, nullptr);
        connect(b, &QPushButton::clicked, this, std::move(run));
    };
    takeOver(cmdNew(), [this] { OnConfirmNew(); });
    takeOver(cmdEdit(), [this] { OnConfirmEdit(); });
    takeOver(cmdPrint(), [this] { OnPrintSale(false); });
    takeOver(cmdPreview(), [this] { OnPrintSale(true); });
    takeOver(cmdList(), [this] { OnListSale(); });
    takeOver(cmdPrintSet(), [this] { OnDetailSale(); });
    connect(this, &DocumentWindowBase::documentChanged, this, [this] { m_saved = true; });

    // The window sees the till keys first, whichever of its controls has the focus, and before
    // the main menu's F4 and F5 (请领单, 损耗单), which would otherwise take them.
    qApp->installEventFilter(new TillKeys(*this));
    // The grid's right click pops the sales menu (with 税票辅助打印) before the shared one.
    mfG()->view()->viewport()->installEventFilter(this);
    // Keys typed into the code editor are seen before the grid's own handling of them.
    lineGrid().txtBianMa()->installEventFilter(this);
}

fCHSalePX::~fCHSalePX() = default;

void fCHSalePX::ShowFromMenu(bool retail)
{
    fCHSalePX* w = instance();
    QWidget* frame = w->parentWidget() ? w->parentWidget() : w;
    frame->hide();
    w->m_cek->setChecked(retail);
    ShowInWorkArea(w);
}

void fCHSalePX::SetRetail(bool retail)
{
    if (m_cek->isChecked() != retail)
        m_cek->setChecked(retail); // runs this again through the box's toggle
    for (QWidget* w : m_till)
        w->setVisible(retail);
    lblChuKuSum()->setVisible(retail);
}

LineGridLayout fCHSalePX::GridSpec() const
{
    using E = CellEditor;
    using W = WalkStep;
    LineGridLayout s = DocumentWindowBase::GridSpec();
    s.amounts.clear(); // CalcMoney writes them ("0.00"), from every number-editor key release on
    s.costColumn = ColPrice; // the base's totals are not used: CeckMoney is this window's
    s.walks = {
        // the quantity's Left goes back to the code, past the name
        {E::Number, Qt::Key_Left, ColQty, W::Column, ColCode},
        // leaving the batch looks the batch up
        {E::Text, Qt::Key_Left, ColBatch, W::Column, ColPrice, true},
        {E::Text, Qt::Key_Right, ColBatch, W::NextRowAt, ColCode, true},
        {E::Text, Qt::Key_Up, -1, W::PreviousRow, -1, true},
        {E::Text, Qt::Key_Down, -1, W::NextRow, -1, true},
    };
    return s;
}

// --- the cost grid and the amounts -------------------------------------------------------------

void fCHSalePX::syncCostRows()
{
    const int rows = mfG()->rows();
    if (m_mfg2->cols() != CostCols)
        m_mfg2->setCols(CostCols);
    if (m_mfg2->rows() != rows)
        m_mfg2->setRows(rows);
}

void fCHSalePX::DoClear()
{
    m_mfg2->clear();
    DocumentWindowBase::DoClear();
    syncCostRows();
}

void fCHSalePX::SetFistColNum()
{
    DocumentWindowBase::SetFistColNum();
    syncCostRows();
}

bool fCHSalePX::CeckMoney()
{
    CalcMoney();
    return true;
}

void fCHSalePX::CalcMoney()
{
    syncCostRows();
    ui::FlexGrid& g = *mfG();
    ui::FlexGrid& c = *m_mfg2;
    rt::Currency cost;
    rt::Currency sale;
    try {
        const LineGrid& lg = lineGrid();
        for (int r = 1; r < c.rows(); ++r) {
            // A stored line shows rounded texts (单价 "0.000"); while its quantity, price and
            // amount are untouched their stored values stand, so an untouched edit changes nothing.
            const bool untouched = lg.StoredValue(r, ColQty) && lg.StoredValue(r, ColPrice) && lg.StoredValue(r, ColAmount);
            const double qty = cell(r, ColQty, true).toDouble();
            const double p = cell(r, ColPrice, true).toDouble() * qty;
            if (p != 0 && !untouched)
                g.setTextMatrix(r, ColAmount, rt::Format(p, QStringLiteral("0.00")));
            if (g.textMatrix(r, ColCode).isEmpty())
                continue; // a row without a code is no line: it charges nothing
            // Both sides of the line to the cent, so that the totals are the sums of what the
            // lines show and what the store keeps.
            const rt::Currency lineCost = rt::CentsOf(numberOf(c.textMatrix(r, CostPrice)) * qty);
            c.setTextMatrix(r, CostTotal, rt::NumberText(lineCost.toDouble()));
            const rt::Currency amount = rt::CentsOf(cell(r, ColAmount, true).toDouble());
            c.setTextMatrix(r, CostMargin, rt::Format((amount - lineCost).toDouble(), QStringLiteral("0.00")));
            cost += lineCost;
            sale += amount;
        }
        lblMoney()->setText(rt::Format((sale - cost).toDouble(), QStringLiteral("0.00")));
        lblRuKuSum()->setText(rt::Format(cost.toDouble(), QStringLiteral("0.00")));
        lblChuKuSum()->setText(rt::Format(sale.toDouble(), QStringLiteral("0.00")));
    } catch (const std::exception&) {
        // A sum beyond the currency range: no total is trustworthy, so none is shown. Nothing is
        // said while the clerk types: 确定 has the store's door name the line and the field.
        lblMoney()->clear();
        lblRuKuSum()->clear();
        lblChuKuSum()->clear();
    }
    m_lblRMB->setText(QStringLiteral("￥：") + lblChuKuSum()->text());
    if (m_cek->isChecked())
        sendToDisplay('2', lblChuKuSum()->text());
}

// --- the till ---------------------------------------------------------------------------------

fCHSalePX::DisplaySink& fCHSalePX::CustomerDisplay()
{
    static DisplaySink sink;
    return sink;
}

namespace {

void sendToDisplay(char selector, const QString& number)
{
    try {
        if (const auto& sink = fCHSalePX::CustomerDisplay())
            sink(QByteArray("\x1bs") + selector, number);
    } catch (const std::exception&) {
        // An unreachable display shows nothing; the amounts in the window stand all the same.
    }
}

} // namespace

void fCHSalePX::OnJiaoLaiChanged()
{
    try {
        const rt::Currency change = rt::Currency(numberOf(m_txtJiaoLai->text())) - rt::Currency(numberOf(lblChuKuSum()->text()));
        m_txtZhaoShu->setText(change.toString());
        QPalette p = m_txtZhaoShu->palette();
        p.setColor(QPalette::Text, change > rt::Currency() ? Qt::black : Qt::red);
        m_txtZhaoShu->setPalette(p);
    } catch (const std::exception&) {
        m_txtZhaoShu->clear(); // beyond the currency range: no change can be given
    }
    sendToDisplay('3', m_txtJiaoLai->text());
}

// --- the batch look-up -------------------------------------------------------------------------

bool fCHSalePX::FindYaoPingZiLiao(const QString&, const QString&)
{
    if (m_codeKeyRelease) {
        m_codeKeyRelease = false;
        return false;
    }
    ui::FlexGrid& g = *mfG();
    const int r = g.row();
    if (r >= 1 && !g.textMatrix(r, ColCode).isEmpty() && g.textMatrix(r, ColBatch).isEmpty())
        return true; // the batch comes later: the code stays
    return LookUpBatch();
}

bool fCHSalePX::LookUpBatch()
{
    syncCostRows();
    ui::FlexGrid& g = *mfG();
    const int r = g.row();
    if (r < 1)
        return false;
    const QString code = g.textMatrix(r, ColCode);
    if (code.isEmpty()) {
        m_lblTip->setText(QStringLiteral("请在名称列输入药品名称关键字后回车以检索药品。"));
        return false;
    }
    const QString batch = g.textMatrix(r, ColBatch);
    if (batch.isEmpty())
        return false;
    const QString room = cboKF()->currentText();
    const QString costText = m_mfg2->textMatrix(r, CostPrice);

    std::unique_ptr<dao::Recordset> rs;
    auto tryKey = [&](const QString& key) {
        auto found = database().openRecordset(QStringLiteral("SELECT * FROM \"FCKC\" WHERE \"Index\" = ?"),
                                              dao::RecordsetType::Snapshot, {key});
        if (!found->eof() && data::StockRowIsBatch(*found, room, code, batch)) {
            rs = std::move(found);
            return true;
        }
        return false;
    };
    try {
        // The row the line names (the picker's chooser or the stock window), else the row of the
        // line's cost per loose unit; no row of a nearby price is taken for it.
        const QString chosen = widgets::LineBatchKey(g, r, ColBatch);
        if (!chosen.isEmpty() && data::KeyIsOfBatch(chosen, room, code, batch))
            tryKey(chosen);
        if (!rs && !costText.isEmpty()) {
            const std::optional<data::DrugUnits> units = data::FindDrug(database(), code);
            const double cost = numberOf(costText);
            const double loose = units ? data::LooseBatchPrice(cost, g.textMatrix(r, ColUnit), *units) : cost;
            if (const std::optional<QString> key = data::FindBatchRowOfPrice(database(), room, code, batch, loose))
                tryKey(*key);
        }
        if (!rs) {
            // Typed lines and the stock window's hand-over carry no cost: a single row of the
            // room, drug and batch is the batch; two rows (two prices) are not guessed between.
            auto rows = database().openRecordset(
                QStringLiteral("SELECT * FROM \"FCKC\" WHERE \"库房\" = ? AND \"编号\" = ? AND \"批号\" = ?"),
                dao::RecordsetType::Snapshot, {room, code, batch});
            if (!rows->eof() && rows->recordCount() == 1)
                rs = std::move(rows);
        }
        // The line names the row found from now on, so that it posts there.
        if (rs)
            widgets::SetLineBatchKey(g, r, ColBatch, rs->field(QStringLiteral("Index")).value().toString());
    } catch (const std::exception&) {
        data::ShowError(0);
        return false;
    }
    if (!rs) {
        const ui::Answer a = ui::MsgBox(QStringLiteral("没有找到") + code + QStringLiteral("的批号为'") + batch
                                            + QStringLiteral("的库存信息。重新录入批号吗？"),
                                        ui::YesNo | ui::Exclamation, QString(), this);
        if (a == ui::Answer::Yes) {
            g.setRow(r);
            g.setCol(ColBatch);
        } else {
            widgets::ClearGridRow(g);
            for (int c = 1; c < CostCols; ++c)
                m_mfg2->setTextMatrix(r, c, QString());
        }
        return false;
    }
    auto value = [&](const char* name) { return rs->field(QString::fromUtf8(name)).value(); };
    auto step = [&](auto&& f) {
        try {
            f();
        } catch (const std::exception&) {
            data::ShowError(0);
        }
    };
    // A value of the batch into a cell as show writes it; a Null is reported and the cell kept.
    auto put = [&](ui::FlexGrid& into, int col, const char* name, auto&& show) {
        step([&] {
            const QVariant v = value(name);
            if (v.isNull())
                data::ShowError(0, data::ErrorInfo{94, QString()});
            else
                into.setTextMatrix(r, col, show(v));
        });
    };
    const auto text = [](const QVariant& v) { return v.toString(); };
    auto unlessNull = [&](int col, const char* name) {
        step([&] {
            const QVariant v = value(name);
            if (!v.isNull())
                g.setTextMatrix(r, col, v.toString());
        });
    };
    auto whenEmpty = [&](int col, const char* name, auto&& show) {
        if (g.textMatrix(r, col).isEmpty())
            put(g, col, name, show);
    };
    put(g, ColName, "名称", text);
    put(g, ColSpec, "规格", text);
    unlessNull(ColOrigin, "产地");
    whenEmpty(ColUnit, "单位", text);
    // The batch's prices are per loose unit; the line shows and uses them per its own unit.
    std::optional<data::DrugUnits> drug;
    step([&] { drug = data::FindDrug(database(), code); });
    const auto price = [&](const QVariant& v) {
        return rt::NumberText(drug ? data::BatchPriceInUnit(v.toDouble(), g.textMatrix(r, ColUnit), *drug) : v.toDouble());
    };
    // What the line charges: 整散比 loose units cost what the whole unit costs.
    const auto salePrice = [&](const QVariant& v) {
        return rt::NumberText(drug ? data::SalePriceInUnit(v.toDouble(), g.textMatrix(r, ColUnit), *drug) : v.toDouble());
    };
    whenEmpty(ColPrice, "售价", salePrice);
    step([&] {
        g.setTextMatrix(r, ColAmount, rt::Format(numberOf(g.textMatrix(r, ColPrice)) * numberOf(g.textMatrix(r, ColQty)),
                                                 QStringLiteral("0.00")));
    });
    put(g, ColExpiry, "效期", [](const QVariant& v) { return ShownText(v, FieldKind::Expiry, {}); });
    unlessNull(ColApproval, "批准文号");
    put(g, ColRetail, "零售价", salePrice);
    unlessNull(ColMaker, "生产企业");
    whenEmpty(ColForm, "剂型", text);
    put(*m_mfg2, CostPrice, "进价", price);
    CalcMoney();
    return true;
}

// --- the checks before the store ---------------------------------------------------------------

QString fCHSalePX::BelowCostText(int row, double price)
{
    // The price as a clerk reads it, not the fifteen digits a loose unit's price keeps.
    return QStringLiteral("第") + QString::number(row) + QStringLiteral("行销售实价") + rt::PriceWords(price)
           + QStringLiteral("小于当前进价！\r\r由于admin已设定了当销售实价小于进价时禁止销售功能，"
                            "因此请重新输入售价或由admin在选项中取消该设定！");
}

bool fCHSalePX::belowCostRefused()
{
    if (!shell::Options().ForbidBelowCost)
        return false;
    syncCostRows();
    ui::FlexGrid& g = *mfG();
    for (int r : lineGrid().RowsInUse()) {
        const double cost = numberOf(m_mfg2->textMatrix(r, CostPrice));
        const double price = cell(r, ColPrice, true).toDouble();
        if (BelowCost(price, cost)) {
            alerts::DisplayAlert(this, BelowCostText(r, price), 3000, alerts::AlertSoundWarning);
            g.setFocus();
            g.setRow(r);
            g.setCol(ColPrice);
            return true;
        }
    }
    return false;
}

bool fCHSalePX::CheckRoomAndPartner()
{
    if (belowCostRefused() || !retailConfirmStep())
        return false;
    return DocumentWindowBase::CheckRoomAndPartner();
}

// --- the document value ------------------------------------------------------------------------

DocumentFields fCHSalePX::Fields()
{
    using K = FieldKind;
    using P = PrintPlace;
    const QString money = QStringLiteral("0.00");
    DocumentFields f;
    f.header = {
        {QStringLiteral("txtYaoPingKaiJi"), QStringLiteral("制单人"), K::Text, {}, P::SignOff, QStringLiteral("制单人")},
        {QStringLiteral("txtCangGuanYuan"), QStringLiteral("发货人"), K::Text, {}, P::SignOff, QStringLiteral("发货人")},
        {QStringLiteral("txtQingLingRen"), QStringLiteral("签收人"), K::Text, {}, P::SignOff, QStringLiteral("签收人")},
        {QStringLiteral("cboKF"), QStringLiteral("库房"), K::Text, {}, P::After, QStringLiteral("销售库房"), true},
        {QStringLiteral("cboKeHu"), QStringLiteral("客户"), K::Text, {}, P::After, QStringLiteral("客户")},
    };
    using R = LineRole;
    using E = CellEditor;
    // The batch look-up (LookUpBatch), not the catalogue, fills a sales line.
    f.lines = {
        {ColCode, QStringLiteral("编号"), R::Code, E::Code},
        {ColName, QStringLiteral("名称"), R::Name, E::Name},
        {ColSpec, QStringLiteral("规格"), R::Spec},
        {ColOrigin, QStringLiteral("产地"), R::Origin},
        {ColUnit, QStringLiteral("单位"), R::Unit},
        {ColQty, QStringLiteral("数量"), R::Quantity, E::Number, K::Quantity, QStringLiteral("0.####")},
        {ColPrice, QStringLiteral("单价"), R::Sale, E::Number, K::Number, rt::FullPricePattern(3)},
        {ColBatch, QStringLiteral("批号"), R::Batch, E::Text},
        {ColBatch, data::LineBatchKeyColumn, R::BatchKey, E::None, K::BatchKey},
        {ColExpiry, QStringLiteral("效期"), R::Expiry, E::None, K::Expiry},
        {ColApproval, QStringLiteral("批准文号"), R::Approval},
        {ColRetail, QStringLiteral("零售价"), R::Retail, E::None, K::Number, rt::FullPricePattern(2)},
        {ColMaker, QStringLiteral("生产企业"), R::Maker},
        {ColForm, QStringLiteral("剂型"), R::Form},
        {ColPacking, QStringLiteral("包装规格"), R::Packing},
        // The amount as CalcMoney writes it; a stored one shows with three decimals.
        {ColAmount, QStringLiteral("金额"), R::SaleAmount, E::None, K::Amount, QStringLiteral("0.000"), {},
         LineAmount{QStringLiteral("数量"), QStringLiteral("单价"), {}, money}},
        {-1, QStringLiteral("售价合计"), R::None, E::None, K::Amount, money, {},
         LineAmount{{}, QStringLiteral("金额"), {}, money}},
        // The cost side as the cost grid holds it: the line cost and the margin to the cent.
        {-1, QStringLiteral("进价合计"), R::None, E::None, K::Amount, money, {},
         LineAmount{QStringLiteral("数量"), QStringLiteral("进价"), {}, money}},
        {-1, QStringLiteral("进销差价"), R::None, E::None, K::Amount, money, {},
         LineAmount{{}, QStringLiteral("金额"), QStringLiteral("进价合计"), money}},
    };
    return f;
}

void fCHSalePX::AddOwnLineValues(int row, data::DocumentLine& line) const
{
    const QString text = row < m_mfg2->rows() ? m_mfg2->textMatrix(row, CostPrice) : QString();
    const data::DocumentLine* stored = shownLine(row);
    if (stored && text == rt::NumberText(stored->number(QStringLiteral("进价"))))
        line.set(QStringLiteral("进价"), stored->value(QStringLiteral("进价")));
    else
        line.set(QStringLiteral("进价"), numberOf(text));
}

void fCHSalePX::ShowOwn(const data::Document& doc)
{
    m_lblRMB->setText(QStringLiteral("￥：") + lblChuKuSum()->text());
    syncCostRows();
    int r = 1;
    for (const data::DocumentLine& line : doc.lines) {
        if (r >= m_mfg2->rows())
            break;
        m_mfg2->setTextMatrix(r, CostNo, QString::number(r));
        m_mfg2->setTextMatrix(r, CostCode, plain(line.value(QStringLiteral("编号"))));
        m_mfg2->setTextMatrix(r, CostPrice, rt::NumberText(line.number(QStringLiteral("进价"))));
        m_mfg2->setTextMatrix(r, CostTotal, rt::NumberText(line.number(QStringLiteral("进价合计"))));
        m_mfg2->setTextMatrix(r, CostMargin, formatted(line.value(QStringLiteral("进销差价")), QStringLiteral("0.00")));
        ++r;
    }
}

void fCHSalePX::ClearOwn()
{
    for (QLineEdit* e : {m_txtJiaoLai, m_txtZhaoShu})
        e->clear();
    m_lblRMB->clear();
    m_mfg2->clear();
    syncCostRows();
}

// --- pickers and searches ----------------------------------------------------------------------

void fCHSalePX::OpenPicker(CellEditor /*from*/, bool modal)
{
    fAddToGrdSale::ShowFor(*this, modal);
}

void fCHSalePX::HidePicker()
{
    // Saved, edited or cancelled: the picker keeps its boxes' settings and gives bEdit back.
    fAddToGrdSale::Unload();
}

void fCHSalePX::ShowLineStock(int row)
{
    // The stock window hands a chosen batch back to this sale.
    OpenLineStock(row, m_handOver.get());
}

void fCHSalePX::OnFindKeHu()
{
    FindPartner(m_cboKeHu, false);
}

// --- the header combos -------------------------------------------------------------------------

bool fCHSalePX::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineGrid().txtBianMa() && event->type() == QEvent::KeyRelease) {
        // The grid fills the line on every key released in the code editor; the batch is looked
        // up only when the code is confirmed or left (one typed character must not ask about a
        // batch, whose No wipes the line).
        m_codeKeyRelease = true;
        QTimer::singleShot(0, this, [this] { m_codeKeyRelease = false; });
        return false;
    }
    if (watched == mfG()->view()->viewport() && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        ShowGridMenu(QCursor::pos());
        lineGrid().EnterCell();
        return true;
    }
    return DocumentWindowBase::eventFilter(watched, event);
}


// --- confirm, close and the exit password -------------------------------------------------------

// The retail step of the confirm: the change goes to the display, and on the first visit 交来
// is proposed with the total, selected and focused (one more press then saves).
bool fCHSalePX::retailConfirmStep()
{
    if (!m_cek->isChecked() || mode() == 0)
        return true;
    sendToDisplay('4', m_txtZhaoShu->text());
    try {
        // A tendered amount the cashier typed before the walk got here is what was handed over:
        // only an empty box, or one still holding the total, takes the total.
        const QString tendered = m_txtJiaoLai->text().trimmed();
        const bool propose = tendered.isEmpty()
                             || rt::Currency(numberOf(tendered)) == rt::Currency(numberOf(lblChuKuSum()->text()));
        if (widgets::FocusIfNoTag(m_txtJiaoLai, propose ? lblChuKuSum()->text() : QString()))
            return false;
    } catch (const std::exception&) {
        // From the display step on the confirm goes on whatever fails: the till is a convenience.
    }
    return true;
}

bool fCHSalePX::CheckKey()
{
    ui::FlexGrid& g = *mfG();
    const int r = g.row();
    if (r < 1 || g.textMatrix(r, ColName).isEmpty())
        return true;
    if (g.textMatrix(r, ColCode).isEmpty() && lineGrid().txtMingCheng()->hasFocus()) {
        g.setCol(ColName); // the double-click action of a row without a code
        return false;
    }
    if (numberOf(g.textMatrix(r, ColQty)) == 0) {
        g.setCol(ColQty);
        lineGrid().EnterCell();
        return false;
    }
    g.setCol(ColName);
    if (r == g.rows() - 1) {
        g.setRows(g.rows() + 1);
        syncCostRows();
    }
    g.setRow(r + 1);
    g.setCol(ColName);
    lineGrid().EnterCell();
    return false;
}

void fCHSalePX::OnConfirmNew()
{
    const int before = mode();
    m_saved = false;
    if (before == 1 && !CheckKey())
        return;
    OnNew();
    if (before != 1 || !m_saved || mode() != 0)
        return;
    // The sale is stored (the reminder has played): offer the slip, then show the change.
    if (ui::MsgBox(QStringLiteral("成功保存单据，打印销售单吗？"), ui::YesNo | ui::Question, QString(), this)
        == ui::Answer::Yes)
        OnPrintSale(false);
    sendToDisplay('4', m_txtZhaoShu->text());
}

void fCHSalePX::OnConfirmEdit()
{
    const int before = mode();
    m_saved = false;
    OnEdit();
    if (before == 0 && mode() == 2) {
        mfG()->setToolTip(EditingGridTip);
    } else if (before == 2 && m_saved && mode() == 0) {
        mfG()->setToolTip(EditedGridTip);
        m_lblTip->setText(EditedTipText);
    }
}

bool fCHSalePX::AskExitPassword()
{
    try {
        if (rt::ReadAsBoolean(shell::ReadSetting(shell::keys::cekExitSaleMode)).value_or(true))
            return false;
        dao::Recordset* users = data::Shared().UsersRs.get();
        if (!users || users->bof() || users->eof())
            return false;
        const QVariant stored = users->field(QStringLiteral("PWD")).value();
        const QString pwd = stored.isNull() ? QString() : stored.toString();
        if (pwd.isEmpty())
            return false;
        for (;;) {
            const QString typed = ui::InputBox(QStringLiteral("请输入退出销售模式密码！"), QString(), QString(), this);
            if (typed.isEmpty())
                return true;
            if (typed == pwd)
                return false;
        }
    } catch (const std::exception&) {
        // No readable operator row: leaving is not held up by a password nobody can check.
        data::ShowError(0);
        return false;
    }
}

void fCHSalePX::closeEvent(QCloseEvent* event)
{
    DocumentWindowBase::closeEvent(event);
    if (event->isAccepted() && AskExitPassword())
        event->ignore();
}

// --- the till keys ------------------------------------------------------------------------------

const QByteArray& fCHSalePX::CashDrawerBytes()
{
    return print::CashDrawerPulse;
}

fCHSalePX::CashDrawer& fCHSalePX::CashDrawerHook()
{
    static CashDrawer hook;
    return hook;
}

std::function<void(fCHSalePX&)>& fCHSalePX::TaxInvoiceHook()
{
    static std::function<void(fCHSalePX&)> hook;
    return hook;
}

std::function<void(QWidget*)>& fCHSalePX::FormatSettingsHook()
{
    static std::function<void(QWidget*)> hook;
    return hook;
}

bool fCHSalePX::HandleTillKey(int key)
{
    if (key != Qt::Key_F4 && key != Qt::Key_F5)
        return false;
    try {
        if (key == Qt::Key_F4) {
            const QString failure = CashDrawerHook() ? CashDrawerHook()(CashDrawerBytes()) : QStringLiteral("打印机无效");
            if (!failure.isEmpty())
                alerts::DisplayAlert(data::fMain(), failure, 3000, alerts::AlertSoundWarning);
        } else if (const DisplaySink& sink = CustomerDisplay()) {
            sink(QByteArray("\x02M", 2), QString());
        }
    } catch (const std::exception& e) {
        alerts::DisplayAlert(this, QString::fromUtf8(e.what()) + QStringLiteral(",打开端口出错。"), 3000,
                             alerts::AlertSoundWarning);
    }
    return true;
}

// --- printing, lists and whole-document commands ----------------------------------------------

PrintRoute fCHSalePX::SalePrintRoute(const QString& geShi, bool retail)
{
    PrintRoute route = RoutePrintFormat(KindUi(DocumentKind::Sale), geShi);
    if (retail && !route.gridList)
        route.mode = RetailSlipMode;
    return route;
}

void fCHSalePX::OnPrintSale(bool preview)
{
    if (!StillShown(data::StoreAction::Print))
        return; // a sale voided or changed by another seat is not handed out as shown
    QString geShi = kindUi().printDefault;
    try {
        geShi = settings::GetSetting(data::session().SettingsAppName, kindUi().printSection, QStringLiteral("GeShi"),
                                     kindUi().printDefault);
    } catch (const std::exception&) {
        // An unreadable settings store prints in the default format.
    }
    const PrintRoute route = SalePrintRoute(geShi, m_cek->isChecked());
    if (route.gridList || route.mode != RetailSlipMode) {
        PrintShown(preview); // the shared print reads the same key: the list or the wholesale slip
        return;
    }
    try {
        printing::TblPrint job;
        job.iPrintMode = route.mode;
        job.oGrd = mfG();
        job.columns = ColumnsOf(fields().lines);
        for (QWidget* w : {static_cast<QWidget*>(const_cast<fCHSalePX*>(this)->txtDanHao()),
                           static_cast<QWidget*>(txtBeiZhu()), static_cast<QWidget*>(lblRuKuSum()),
                           static_cast<QWidget*>(lblChuKuSum()), static_cast<QWidget*>(lblMoney()),
                           static_cast<QWidget*>(cboKF()), static_cast<QWidget*>(m_cboKeHu),
                           static_cast<QWidget*>(txtYaoPingKaiJi()), static_cast<QWidget*>(txtCangGuanYuan()),
                           static_cast<QWidget*>(txtQingLingRen()), static_cast<QWidget*>(m_txtJiaoLai),
                           static_cast<QWidget*>(m_txtZhaoShu)}) {
            if (auto* e = qobject_cast<QLineEdit*>(w))
                job.header.insert(w->objectName(), e->text());
            else if (auto* c = qobject_cast<QComboBox*>(w))
                job.header.insert(w->objectName(), c->currentText());
            else if (auto* l = qobject_cast<QLabel*>(w))
                job.header.insert(w->objectName(), l->text());
        }
        job.header.insert(QStringLiteral("dtpDate"), dtpDate()->date());
        job.header.insert(QStringLiteral("cek"), m_cek->isChecked());
        if (preview)
            job.doSetup();
        else
            job.doPrint();
    } catch (const std::exception&) {
        // The driver reports its own printing errors; nothing else of a print is worth a box.
    }
}

void fCHSalePX::OnListSale()
{
    if (AskExitPassword())
        return;
    OnList();
}

void fCHSalePX::OnDetailSale()
{
    if (AskExitPassword())
        return;
    OnDetail();
}

void fCHSalePX::OnGeShi()
{
    if (data::session().CurrentOperator != QStringLiteral("admin")) {
        alerts::DisplayAlert(this, QStringLiteral("只有系统管理员‘admin’才能进入此操作！"), 3000,
                             alerts::AlertSoundWarning);
        return;
    }
    if (FormatSettingsHook())
        FormatSettingsHook()(data::fMain());
}

void fCHSalePX::OnJiaGe()
{
    double factor = 1;
    if (!AskPriceFactor(factor))
        return;
    ScalePrices(ColPrice, factor, LoosePriceScaling::SharedFromWholeUnit);
    CalcMoney();
}

void fCHSalePX::OnDataOut()
{
    shell::SetActiveDocumentForm(*this);
    if (shell::MenuHooks().dataOut)
        shell::MenuHooks().dataOut();
}

bool fCHSalePX::PrintShui()
{
    if (TaxInvoiceHook())
        TaxInvoiceHook()(*this);
    return true;
}

void fCHSalePX::ShowGridMenu(const QPoint& at)
{
    shell::SetActiveDocumentForm(*this);
    shell::fmenu& menu = shell::fmenu::instance();
    menu.SetMenu(Entering(), mfG()->row());
    // 税票辅助打印 belongs to this menu only while the sales window has it up.
    menu.mnuPrintShui->setEnabled(true);
    menu.mnuCGJH->exec(at);
    menu.mnuPrintShui->setEnabled(false);
}

} // namespace qz::documents
