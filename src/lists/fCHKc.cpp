#include "lists/fCHKc.h"

#include "alerts/cMsg.h"
#include "data/batchrename.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "widgets/datebox.h"
#include "widgets/gridhelpers.h"
#include "widgets/inputhelpers.h"
#include "lists/listrouting.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/recordbinder.h"
#include "platform/ui/twips.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz::lists {

const QString fCHKc::DefaultTip = QStringLiteral("若当前显示的库存药品资料有误,可在此点\"修改\"按扭更改药品的库存资料。"
                                                 "若更改了药品批号，包含此药品单据的批号会被同步更新！"
                                                 "修改此资料不会更改已完成的出入库单据资料。");

namespace {

QPointer<fCHKc>& theWindow()
{
    static QPointer<fCHKc> window;
    return window;
}

QLineEdit* lineEdit(const char* name)
{
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QLabel* boxLabel(const char* name)
{
    auto* l = new QLabel;
    l->setObjectName(QString::fromLatin1(name));
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setMinimumWidth(60);
    return l;
}

QDateEdit* datePicker(const char* name, widgets::DateBox::Reading reading)
{
    auto* d = new widgets::DateBox(QStringLiteral("yyyy-MM-dd"), nullptr, reading);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    return d;
}

// A batch price with the decimals it has, at least minDecimals.
QString priceText(const QVariant& v, int minDecimals)
{
    return v.isNull() ? QString() : rt::PriceText(v.toDouble(), minDecimals);
}

} // namespace

fCHKc::fCHKc(QWidget* owner)
    : RecordWindow(QStringLiteral("FCKC"), false, owner)
{
    setObjectName(QStringLiteral("fCHKc"));
    setWindowTitle(QStringLiteral("药品库存(各库房中的实际库存药品信息)"));
    m_cancelInEditing = true;
    m_browseFocus = cmdEdit;
    m_texts.findPrompt = QStringLiteral("输入要查找的药品编号或名称:");
    m_texts.printTitle = QStringLiteral("库存药品");

    lblTip = new QLabel(DefaultTip, this);
    lblTip->setObjectName(QStringLiteral("lblTip"));
    lblTip->setWordWrap(true);
    lblTip->setStyleSheet(QStringLiteral("color: #404040;"));
    topArea()->addWidget(lblTip);

    txtBanHao = lineEdit("txtBanHao");
    txtMingCheng = lineEdit("txtMingCheng");
    lblKF = boxLabel("lblKF");
    txtGuiGe = lineEdit("txtGuiGe");
    lblDanWei = boxLabel("lblDanWei");
    txtChanDi = lineEdit("txtChanDi");
    txtShuLiang = lineEdit("txtShuLiang");
    txtPiHao = lineEdit("txtPiHao");
    dtpXiaoQi = datePicker("dtpXiaoQi", widgets::DateBox::Reading::Expiry);
    txtPiZhunWenHao = lineEdit("txtPiZhunWenHao");
    txtRuKuJia = lineEdit("txtRuKuJia");
    txtChuKuJia = lineEdit("txtChuKuJia");
    txtChuKuJia2 = lineEdit("txtChuKuJia2");
    txtLingShu = lineEdit("txtLingShu");
    dtpJingHuRiQi = datePicker("dtpJingHuRiQi", widgets::DateBox::Reading::Day);
    txtShenChanQiYe = lineEdit("txtShenChanQiYe");
    txtBaoZhuang = lineEdit("txtBaoZhuang");
    txtJiXing = lineEdit("txtJiXing");
    txtBeiZhu = lineEdit("txtBeiZhu");

    addField(QStringLiteral("编 号:"), txtBanHao, QStringLiteral("编号"));
    addField(QStringLiteral("名 称:"), txtMingCheng, QStringLiteral("名称"));
    addField(QStringLiteral("库 房:"), lblKF, QStringLiteral("库房"), true);
    addField(QStringLiteral("规 格:"), txtGuiGe, QStringLiteral("规格"));
    addField(QStringLiteral("单 位:"), lblDanWei, QStringLiteral("单位"), true);
    addField(QStringLiteral("生产企业简称(产地):"), txtChanDi, QStringLiteral("产地"));
    addField(QStringLiteral("数 量:"), txtShuLiang, QStringLiteral("数量"));
    addField(QStringLiteral("批 号:"), txtPiHao, QStringLiteral("批号"));
    addField(QStringLiteral("效 期:"), dtpXiaoQi, QStringLiteral("效期"));
    addField(QStringLiteral("批准文号:"), txtPiZhunWenHao, QStringLiteral("批准文号"));
    // The prices are shown in their own patterns and written by the window itself.
    addField(QStringLiteral("单位实际进价:"), txtRuKuJia, QString());
    addField(QStringLiteral("单位参考售价:"), txtChuKuJia, QString());
    addField(QStringLiteral("单位参考售价2:"), txtChuKuJia2, QString());
    addField(QStringLiteral("单位参考零售价:"), txtLingShu, QString());
    addField(QStringLiteral("进货日期:"), dtpJingHuRiQi, QStringLiteral("进货日期"));
    addField(QStringLiteral("生产企业:"), txtShenChanQiYe, QStringLiteral("生产企业"));
    addField(QStringLiteral("包装规格:"), txtBaoZhuang, QStringLiteral("包装规格"));
    addField(QStringLiteral("剂 型:"), txtJiXing, QStringLiteral("剂型"));
    addField(QStringLiteral("备 注:"), txtBeiZhu, QStringLiteral("备注"));

    QFont priceFont(QStringLiteral("宋体"));
    priceFont.setPointSizeF(10.5);
    priceFont.setBold(true);
    for (QLineEdit* e : {txtRuKuJia, txtChuKuJia, txtChuKuJia2, txtLingShu})
        e->setFont(priceFont);
    widgets::NumericKeyFilter::install(txtRuKuJia);
    widgets::NumericKeyFilter::install(txtChuKuJia);

    cmdEdit->setToolTip(QStringLiteral("修改当前药品库存资料的操作,修改完后点‘确定’。"));
    cmdCancel->setToolTip(QStringLiteral("中止修改库存的操作"));
    cmdDelete->setToolTip(QStringLiteral("删除当前显示的药品库存资料"));
    cmdFind->setToolTip(QStringLiteral("按一定的条件在所有药品库存数资料中查找合条件的记录"));
    cmdFindBanHao->setToolTip(QStringLiteral("按编号查找定位药品"));
    cmd0 = addButton(QStringLiteral("cmd0"), QStringLiteral("0库存 &O"), QStringLiteral("删除所有库存为0的记录"));
    cmdGeQi = addButton(QStringLiteral("cmdGeQi"), QStringLiteral("过期 &G"), QStringLiteral("所有超出有效期的药品列表"));
    cmdJiLu = addButton(QStringLiteral("cmdJiLu"), QStringLiteral("记录 &J"), QStringLiteral("此批药品的购进或销售记录"));
    connect(cmd0, &QPushButton::clicked, this, &fCHKc::cmd0Click);
    connect(cmdGeQi, &QPushButton::clicked, this, &fCHKc::cmdGeQiClick);
    connect(cmdJiLu, &QPushButton::clicked, this, &fCHKc::cmdJiLuClick);

    resize(ui::TwipsSize(8280, 5955, ui::TwipsPerPixel(this)).expandedTo(minimumSizeHint()));
    bReturnKc = false;
    try {
        load();
    } catch (...) {
        // Loading steps that fail are passed over: the window opens without rows, and 全部
        // tries again.
        data::ShowError(0);
        SetEditMode(Browse);
    }
}

fCHKc::~fCHKc() = default;

fCHKc* fCHKc::instance()
{
    QPointer<fCHKc>& w = theWindow();
    if (!w) {
        w = new fCHKc(data::fMain());
        w->setAttribute(Qt::WA_DeleteOnClose);
    }
    return w;
}

bool fCHKc::exists()
{
    return !theWindow().isNull();
}

void fCHKc::ShowFromMenu()
{
    fCHKc* w = instance();
    w->show();
    w->raise();
    w->activateWindow();
}

QDate fCHKc::today() const
{
    return m_today.isValid() ? m_today : QDate::currentDate();
}

void fCHKc::setSalesWindow(SalesLineTarget* sales)
{
    m_sales = sales;
    m_salesWindow = sales ? sales->window() : nullptr;
}

void fCHKc::OpenForDocumentLine(const QString& drugCode, const QString& room, const QString& tip,
                                SalesLineTarget* sales)
{
    try {
        QString sBy = QStringLiteral("编号");
        LoadData(false, drugCode, room, sBy);
    } catch (...) {
        data::ShowError(0);
    }
    lblTip->setText(tip);
    setSalesWindow(sales);
    bReturnKc = sales && sales->bEdit();
    show();
    raise();
    activateWindow();
}

void fCHKc::LoadData(bool bLoadAll, const QString& sSelYP, const QString& sKF, QString& sBy)
{
    bool hideZero = false;
    if (bLoadAll) {
        AskingGuard asking(this);
        hideZero = ui::MsgBox(QStringLiteral("显示库存为0的库存记录吗？"), ui::YesNo | ui::Question, QString(), this)
                   == ui::Answer::No;
    }
    const BoundQuery query = StockLoadQuery(sSelYP, sKF, sBy, hideZero);
    auto rs = data::SharedDatabase().openRecordset(query.sql, dao::RecordsetType::Dynaset, query.values);
    StockListSource = query;
    setRecordset(std::move(rs), true); // the latest receipt; its reading makes the count exact
    SetEditMode(Browse);
    Dta->notifyMoved();
}

void fCHKc::loadRows()
{
    QString sBy;
    LoadData(false, QString(), QString(), sBy);
}

void fCHKc::allRows()
{
    CaptionPrefix.clear();
    try {
        QString sBy;
        LoadData(true, QString(), QString(), sBy);
    } catch (...) {
        data::ShowError(0);
        return;
    }
    StockListSource = {QStringLiteral("FCKC"), {}};
}

void fCHKc::ControlsEnabled(bool bEnabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{txtBanHao, txtMingCheng, txtGuiGe, txtChanDi, txtShuLiang, txtPiHao,
                                                      dtpXiaoQi, txtChuKuJia, txtPiZhunWenHao, txtRuKuJia, txtChuKuJia2,
                                                      txtLingShu, txtShenChanQiYe, dtpJingHuRiQi, txtBeiZhu, txtBaoZhuang,
                                                      txtJiXing})
        w->setEnabled(bEnabled);
    bEdit = bEnabled;
    Dta->setEnabled(!bEnabled);
}

void fCHKc::SetEditMode(Mode mode)
{
    if (mode == Adding)
        return; // the window adds no rows
    const bool preview = cmdPreview->isEnabled();
    RecordWindow::SetEditMode(mode);
    if (mode == Editing)
        cmdPreview->setEnabled(preview); // 预览 stays as it was while editing
}

void fCHKc::beginEdit()
{
    SetEditMode(Editing);
    txtBanHao->setEnabled(false); // a batch keeps its drug
    BatchAtEdit = txtPiHao->text();
    PricesAtEdit.clear();
    for (const QLineEdit* e : {txtRuKuJia, txtChuKuJia, txtChuKuJia2, txtLingShu})
        PricesAtEdit.insert(e, e->text());
    editShownRow();
}

bool fCHKc::saveRecord(Mode mode)
{
    if (mode != Editing)
        return false;
    QHash<QString, QVariant> texts = binder->changedValues();
    if (refuseTexts(texts))
        return false;
    dao::Recordset& rs = *recordset();
    StockRowEdit edit;
    edit.index = rs.field(QStringLiteral("Index")).value().toString();
    edit.room = lblKF->text();
    edit.drug = txtBanHao->text();
    edit.batchAtEdit = BatchAtEdit;
    edit.batch = txtPiHao->text();
    edit.atEdit = rs.rowAtEdit();
    auto typed = [this](const QLineEdit* e) { return e->text() != PricesAtEdit.value(e, e->text()); };
    const QVariant storedPrice = edit.atEdit.stored.value(QStringLiteral("进价"));
    edit.price = typed(txtRuKuJia) || storedPrice.isNull() ? rt::LeadingNumber(txtRuKuJia->text()) : storedPrice.toDouble();
    edit.columns = binder->changedValues();
    if (typed(txtChuKuJia))
        edit.columns.insert(QStringLiteral("售价"), rt::LeadingNumber(txtChuKuJia->text()));
    if (typed(txtChuKuJia2))
        edit.columns.insert(QStringLiteral("售价2"), rt::LeadingNumber(txtChuKuJia2->text()));
    if (typed(txtLingShu))
        edit.columns.insert(QStringLiteral("零售价"), rt::LeadingNumber(txtLingShu->text()));

    StockCorrectionResult result;
    storeWaiting([&] { result = SaveStockCorrection(data::SharedDatabase(), edit); });
    switch (result.outcome) {
    case StockCorrectionResult::Duplicate:
        alerts::DisplayAlert(this, DuplicateBatchText(edit.drug, result.duplicateRoom, result.duplicateBatch), 3000,
                             alerts::AlertSoundNotice);
        return false; // still editing, the row open: correct the batch or price, or cancel
    case StockCorrectionResult::NoDay:
        alerts::DisplayAlert(this, QStringLiteral("此批次的进货日期无效，不能同步更新单据中的批号！请先录入进货日期。"), 3000,
                             alerts::AlertSoundStop);
        return false;
    case StockCorrectionResult::Missing:
        throw dao::EngineError(dao::ErrorNumber::NoCurrentRecord, QStringLiteral("没有当前记录。"));
    case StockCorrectionResult::Saved:
        break;
    }
    if (rs.editMode() != dao::EditMode::None)
        rs.cancelUpdate(); // written by the rule; the row reads back as stored
    SetEditMode(Browse);
    Dta->notifyMoved();
    if (result.renamed)
        alerts::DisplayAlert(this, data::BatchRenameReport(result.lineCounts), 3000, alerts::AlertSoundWarning);
    return true;
}

void fCHKc::saveFailed(Mode)
{
    data::ShowError(0); // the window stays in editing mode with the row open
}

void fCHKc::DoCancelUpdate()
{
    RecordWindow::DoCancelUpdate();
    cmdCancel->setEnabled(false);
}

bool fCHKc::locateRow(dao::Recordset& rs, const QString& sFind)
{
    const dao::Recordset::Source source = rs.source();
    const QString index = LocateStockRow(data::SharedDatabase(), {source.sql, source.values}, sFind);
    m_fileAnswer = FileAnswer{{source.sql, source.values}, sFind, index};
    if (index.isEmpty())
        return false;
    return rs.findFirst({{QStringLiteral("Index"), dao::CompareOp::Equal, index}});
}

std::optional<BoundQuery> fCHKc::widerRows() const
{
    QString sBy;
    const BoundQuery all = StockLoadQuery(QString(), QString(), sBy, false);
    if (rowsSource().sql == all.sql && rowsSource().values == all.values)
        return std::nullopt;
    return all;
}

bool fCHKc::mayHold(const BoundQuery& rows, const QString& sFind)
{
    // One statement on the file answers before any rows are read; the one locateRow asked, when
    // it was asked of these rows, is not asked again.
    if (m_fileAnswer && m_fileAnswer->sFind == sFind && m_fileAnswer->rows.sql == rows.sql
        && m_fileAnswer->rows.values == rows.values)
        return !m_fileAnswer->index.isEmpty();
    return !LocateStockRow(data::SharedDatabase(), rows, sFind).isEmpty();
}

void fCHKc::rowsWidened(const BoundQuery& rows)
{
    RecordWindow::rowsWidened(rows);
    StockListSource = rows;
}

QString fCHKc::deleteQuestion() const
{
    return QStringLiteral("是否真的删除 '") + txtBanHao->text()
        + QStringLiteral("'? 提示：如果有此类型的药品，那么将不可对此类药品进行统计和进行相关单据的冲销等反操作,并将造成库存数可能不准确！");
}

void fCHKc::fillPrices()
{
    for (QLineEdit* e : {txtRuKuJia, txtChuKuJia, txtChuKuJia2, txtLingShu})
        e->clear();
    // The row the bound boxes show, so that an edit starts from the prices as shown.
    try {
        if (!binder->showsRow())
            return;
        txtRuKuJia->setText(priceText(binder->shownValue(QStringLiteral("进价")), 3));
        txtChuKuJia->setText(priceText(binder->shownValue(QStringLiteral("售价")), 3));
        txtChuKuJia2->setText(priceText(binder->shownValue(QStringLiteral("售价2")), 3));
        txtLingShu->setText(priceText(binder->shownValue(QStringLiteral("零售价")), 2));
        // A batch's prices are per its 单位, the loose unit its 数量 counts in.
        const QString per = QStringLiteral("每") + binder->shownValue(QStringLiteral("单位")).toString();
        for (QLineEdit* e : {txtRuKuJia, txtChuKuJia, txtChuKuJia2, txtLingShu})
            e->setToolTip(per);
    } catch (...) {
        // A row gone meanwhile shows empty prices; the next move shows the next row.
    }
}

void fCHKc::rowShown()
{
    fillPrices();
}

void fCHKc::filterRan(const BoundQuery& statement, bool rows)
{
    (void)rows;
    StockListSource = statement;
}

void fCHKc::listRows()
{
    bool valueList = false;
    {
        AskingGuard asking(this);
        valueList = ui::MsgBox(QStringLiteral("是否以库存货值明细列表形式列表？提示：选否以原始数据表形式列表！"),
                               ui::YesNo | ui::Information, QString(), this)
                    == ui::Answer::Yes;
    }
    const QString tip = QStringLiteral("选中项目双击列表显示该单据！");
    if (valueList) {
        if (RecordHooks().queryView)
            RecordHooks().queryView(StockValueListQuery(StockListSource), QStringLiteral("库存药品明细表"),
                                    QStringLiteral("FCKC"), tip);
    } else if (recordset() && RecordHooks().listRecordset) {
        RecordHooks().listRecordset(QStringLiteral("库存药品表"), QStringLiteral("FCKC"), *recordset(), tip);
    }
}

void fCHKc::cmd0Click()
{
    const QString proposal = ZeroStockDefaultDate(today()).toString(QStringLiteral("yyyy-MM-dd"));
    const QString prompt = QStringLiteral("您可以输入一个进货日期，在此日期之前的库存为0的库存信息将被删除！日期格式例如：") + proposal;
    try {
        QDate day;
        for (;;) {
            QString answer;
            {
                AskingGuard asking(this);
                answer = ui::InputBox(prompt, QString(), proposal, this);
            }
            if (answer.isEmpty())
                return;
            if (const auto typed = ReadTypedDate(answer)) {
                day = *typed;
                break;
            }
            // Asked again: a mass delete never runs on a date the user did not give.
            alerts::DisplayAlert(this, QStringLiteral("只能是日期!"), 3000, alerts::AlertSoundWarning);
        }
        const QString dayText = day.toString(QStringLiteral("yyyy-MM-dd"));
        if (CountZeroStock(data::SharedDatabase(), day) == 0) {
            alerts::DisplayAlert(this, QStringLiteral("没有找到进货日期在") + dayText + QStringLiteral("之前的库存为0的记录。"),
                                 3000, alerts::AlertSoundNotice);
            return;
        }
        {
            AskingGuard asking(this);
            if (ui::MsgBox(QStringLiteral("是否删除库存为0的批号库存信息(删除该批号的库存信息将不可退货或更新库存)？"),
                           ui::YesNo | ui::Question, QString(), this)
                != ui::Answer::Yes)
                return;
        }
        const int deleted = PurgeZeroStock(data::SharedDatabase(), day);
        allRows();
        alerts::DisplayAlert(this, QStringLiteral("共删除了") + QString::number(deleted) + QStringLiteral("条库存为0的库存记录！"),
                             3000, alerts::AlertSoundNotice);
    } catch (...) {
        data::ShowError(0);
    }
}

void fCHKc::cmdGeQiClick()
{
    try {
        if (RecordHooks().queryView)
            RecordHooks().queryView(ExpiredStockQuery(today()), QStringLiteral("超出有效期药品"), QString(), QString());
    } catch (...) {
        data::ShowError(0);
    }
}

void fCHKc::cmdJiLuClick()
{
    bool purchases = false;
    {
        AskingGuard asking(this);
        purchases = ui::MsgBox(QStringLiteral("选择是查看购进记录。") + QLatin1Char('\r') + QStringLiteral("选否查看销售记录！"),
                               ui::YesNo | ui::Information, QString(), this)
                    == ui::Answer::Yes;
    }
    try {
        if (RecordHooks().queryView)
            RecordHooks().queryView(StockRecordQuery(purchases, txtBanHao->text(), txtPiHao->text()),
                                    purchases ? QStringLiteral("药品入库记录") : QStringLiteral("药品销售记录"), QString(),
                                    QString());
    } catch (...) {
        // The list viewer reports its own failures; nothing else is to be done here.
    }
}

void fCHKc::handOver()
{
    // Only to a sales window that is still there and still entering a document.
    if (!m_sales || !m_salesWindow || !m_sales->bEdit())
        return;
    ui::FlexGrid* grid = m_sales->mfG();
    if (!grid)
        return;
    const int r = grid->row();
    grid->setTextMatrix(r, 1, txtBanHao->text());
    grid->setTextMatrix(r, 2, txtMingCheng->text());
    grid->setTextMatrix(r, 3, txtGuiGe->text());
    grid->setTextMatrix(r, 9, txtPiHao->text());
    // The sale takes from the very row picked here.
    if (dao::Recordset* rs = recordset(); rs && !rs->eof() && !rs->bof())
        widgets::SetLineBatchKey(*grid, r, 9, rs->field(QStringLiteral("Index")).value().toString());
    if (QLineEdit* name = m_sales->txtMingCheng()) {
        name->setText(txtMingCheng->text());
        name->setCursorPosition(int(name->text().size()));
    }
    m_sales->FindYaoPingZiLiao();
}

void fCHKc::closing()
{
    if (!bReturnKc)
        return;
    try {
        handOver();
    } catch (...) {
        // The sales line is the sales window's to complete; the stock window closes regardless.
        data::ShowError(0);
    }
}

void RegisterStockWindow(const std::function<void(const QString& command, std::function<void()> run)>& registerCommand)
{
    if (registerCommand)
        registerCommand(QStringLiteral("mnuCHkc_Click"), [] { fCHKc::ShowFromMenu(); });
    RegisterFindBanHaoRoute(
        QStringLiteral("FCKC"), [](const QString& key) { return fCHKc::instance()->FindBanHao(key); },
        [] { fCHKc::ShowFromMenu(); });
}

} // namespace qz::lists
