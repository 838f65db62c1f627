#include "masterdata/fZLMingLu.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "widgets/gridhelpers.h"
#include "widgets/inputhelpers.h"
#include "widgets/listfill.h"
#include "lists/listrouting.h"
#include "masterdata/catalogrules.h"
#include "masterdata/fZLFenLei.h"
#include "masterdata/pinyin.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/recordbinder.h"
#include "platform/ui/twips.h"

#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz::masterdata {

namespace {

const QString Table = QStringLiteral("药品名录");
const QString SettingSection = QStringLiteral("MingLu");
const QString SettingKey = QStringLiteral("Last");

QPointer<fZLMingLu>& theWindow()
{
    static QPointer<fZLMingLu> window;
    return window;
}

QFont boxFont(double points, bool bold)
{
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QLineEdit* lineEdit(const char* name, bool bold = false)
{
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    e->setFont(boxFont(10.5, bold));
    return e;
}

QComboBox* comboBox(const char* name, const QStringList& items, double points, bool bold)
{
    auto* c = new QComboBox;
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert); // Enter confirms; it adds no item
    // No completer: one left holding what was typed for the last drug turns the next proposal
    // back into that text at Enter and swallows the Enter, so the walk lands a box early.
    c->setCompleter(nullptr);
    c->addItems(items);
    c->setCurrentIndex(-1);
    c->setFont(boxFont(points, bold));
    return c;
}

// A box with a button beside it, as one cell of the form.
QWidget* withButton(QWidget* box, QPushButton* button)
{
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(box, 1);
    row->addWidget(button);
    return cell;
}

// The caption of a group of boxes, on a line of its own with a rule after it: what the boxes
// below it have in common (the prices are per loose unit, which a clerk typing box prices
// could not tell before).
QWidget* groupCaption(const char* name, const QString& text)
{
    auto* cell = new QWidget;
    cell->setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(text, cell);
    caption->setFont(boxFont(10.5, true));
    caption->setStyleSheet(QStringLiteral("color: #000080;"));
    auto* rule = new QFrame(cell);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    row->addWidget(caption);
    row->addWidget(rule, 1);
    return cell;
}

// The shadowed title: the same caption three times, a pixel apart. The holder sizes the
// captions again whenever their font changes: the window scales its fonts to the screen after
// the title is built, and captions sized for the first font cut the scaled one short.
class ShadowTitle : public QWidget {
public:
    ShadowTitle(QLabel* (&labels)[3], const QString& caption)
    {
        QFont f(QStringLiteral("黑体"));
        f.setPointSizeF(15.75);
        f.setBold(true);
        f.setUnderline(true);
        const QColor colours[3] = {Qt::black, Qt::blue, QColor(0, 128, 0)};
        for (int i = 0; i < 3; ++i) {
            labels[i] = new QLabel(caption, this);
            labels[i]->setObjectName(QStringLiteral("lblTitle(%1)").arg(i));
            labels[i]->setFont(f);
            labels[i]->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colours[i].name()));
            labels[i]->installEventFilter(this);
            m_labels[i] = labels[i];
        }
        fit();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::Resize || event->type() == QEvent::Move)
            if (!m_fitting && std::find(std::begin(m_labels), std::end(m_labels), watched) != std::end(m_labels))
                fit();
        return QWidget::eventFilter(watched, event);
    }

private:
    void fit()
    {
        m_fitting = true;
        const QPoint offsets[3] = {{0, 2}, {2, 0}, {3, 0}};
        int width = 0;
        int height = 0;
        for (int i = 0; i < 3; ++i) {
            // A style sheet applies at polish, and a size taken before that is too small.
            m_labels[i]->ensurePolished();
            m_labels[i]->resize(m_labels[i]->sizeHint());
            m_labels[i]->move(offsets[i]);
            width = std::max(width, m_labels[i]->width() + offsets[i].x());
            height = std::max(height, m_labels[i]->height() + offsets[i].y());
        }
        setFixedHeight(height);
        setMinimumWidth(width);
        m_fitting = false;
    }

    QLabel* m_labels[3] = {};
    bool m_fitting = false;
};

QWidget* shadowTitle(QLabel* (&labels)[3], const QString& caption)
{
    auto* holder = new ShadowTitle(labels, caption);
    auto* centred = new QWidget;
    auto* row = new QHBoxLayout(centred);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(holder);
    row->addStretch(1);
    return centred;
}

} // namespace

fZLMingLu::fZLMingLu(QWidget* owner)
    : RecordWindow(Table, true, owner)
{
    setObjectName(QStringLiteral("fZLMingLu"));
    setWindowTitle(QStringLiteral("药品名录"));
    m_texts.findPrompt = QStringLiteral("输入要查找的药品编号或名称:");
    m_texts.listTip = lists::CatalogueListTip;
    m_browseFocus = cmdNew;
    m_cancelInEditing = true; // a refused edit stays open; 取消 is its way back

    topArea()->addWidget(shadowTitle(lblTitle, QStringLiteral(" 药 品 名 录 ")));

    txtBanHao = lineEdit("txtBanHao");
    txtBanHao->setMinimumWidth(110);
    cmdCheckBanHao = new QPushButton(QStringLiteral("&Z"));
    cmdCheckBanHao->setObjectName(QStringLiteral("cmdCheckBanHao"));
    cmdCheckBanHao->setToolTip(QStringLiteral("按物理分类检索获得药品编号"));
    cmdCheckBanHao->setAutoDefault(false);
    cmdCheckBanHao->setMaximumWidth(32);
    txtMingCheng = lineEdit("txtMingCheng");
    txtSPM = lineEdit("txtSPM");
    txtJiXing = lineEdit("txtJiXing");
    txtPingYin = lineEdit("txtPingYin");
    txtGuiGe = lineEdit("txtGuiGe");
    cboPiWen = comboBox("cboPiWen", {QStringLiteral("国药准字")}, 10.5, false);
    cboGuiGe = comboBox("cboGuiGe",
                        {QStringLiteral("1*10"), QStringLiteral("1*100"), QStringLiteral("1*1000"), QStringLiteral("1*20"),
                         QStringLiteral("1*200"), QStringLiteral("1*2000"), QStringLiteral("1*50"), QStringLiteral("1*500")},
                        10.5, false);
    txtQiYe = lineEdit("txtQiYe");
    txtChanDi = lineEdit("txtChanDi");
    cboZhengLiang = comboBox("cboZhengLiang", {}, 9, true);
    cboSanLiang = comboBox("cboSanLiang", {}, 9, true);
    txtZhengSanBi = lineEdit("txtZhengSanBi", true);
    txtZhengSanBi->setToolTip(QStringLiteral("1整量单位药品中含有散理单位药品之数量"));
    txtBaoZhang = lineEdit("txtBaoZhang", true);
    txtBaoZhang->setToolTip(QStringLiteral("每大包装箱中含有整量单位药品的数量,不参与换算,仅作为参考的备注；"));
    cmdTip = new QPushButton(QStringLiteral("&I"));
    cmdTip->setObjectName(QStringLiteral("cmdTip"));
    cmdTip->setAutoDefault(false);
    cmdTip->setMaximumWidth(32);
    txtRuKuJia = lineEdit("txtRuKuJia", true);
    txtChuKuJia = lineEdit("txtChuKuJia", true);
    txtChuKuJia2 = lineEdit("txtChuKuJia2", true);
    txtLingShu = lineEdit("txtLingShu", true);
    txtShangXian = lineEdit("txtShangXian", true);
    txtXiaXian = lineEdit("txtXiaXian", true);
    cekNoPiHao = new QCheckBox(QStringLiteral("此药品没有效期(例如中药,无需输入有效期,打印时不显示效期)"));
    cekNoPiHao->setObjectName(QStringLiteral("cekNoPiHao"));

    addField(QStringLiteral("药品编码:"), withButton(txtBanHao, cmdCheckBanHao), QString());
    binder->bind(txtBanHao, QStringLiteral("编号"));
    addField(QStringLiteral("名称:"), txtMingCheng, QStringLiteral("名称"));
    addField(QStringLiteral("商品名:"), txtSPM, QStringLiteral("商品名"));
    addField(QStringLiteral("药品剂型:"), txtJiXing, QStringLiteral("剂型"));
    addField(QStringLiteral("拼音码:"), txtPingYin, QStringLiteral("拼音码"));
    addField(QStringLiteral("规格:"), txtGuiGe, QStringLiteral("规格"));
    addField(QStringLiteral("批准文号:"), cboPiWen, QStringLiteral("批准文号"));
    addField(QStringLiteral("药品包装规格:"), cboGuiGe, QStringLiteral("包装规格"));
    addField(QStringLiteral("生产企业:"), txtQiYe, QStringLiteral("生产企业"));
    addField(QStringLiteral("企业简称(产地):"), txtChanDi, QStringLiteral("产地"));
    // The ratio and the carton count are numbers the window reads itself.
    addWideField(groupCaption("groupUnits", QStringLiteral("药品核算单位")), QString());
    addField(QStringLiteral("单位:"), cboZhengLiang, QStringLiteral("整量单位"));
    addField(QStringLiteral("散量单位:"), cboSanLiang, QStringLiteral("散量单位"));
    addField(QStringLiteral("整散比:"), txtZhengSanBi, QStringLiteral("整散比"), true);
    addField(QStringLiteral("中包装:"), withButton(txtBaoZhang, cmdTip), QString());
    binder->bind(txtBaoZhang, QStringLiteral("中包装"), true);
    // The note on the units, with them.
    auto* note = new QLabel(QStringLiteral("(例如：一盒青霉素有10支，那么整散比为10。整散比是以整量单位入库时换算成散量单位数量的依据。"
                                           "中包装指中等包装规格的单位,仅供参考但不参与数量换算)"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #404040;"));
    // The note reads across the form: in one field's column its last line was cut off.
    addWideField(note, QString());
    // Shown in their patterns by the reposition display, read by their leading number.
    addWideField(groupCaption("groupPrices", QStringLiteral("每散量单位")), QString());
    addField(QStringLiteral("参考进价:"), txtRuKuJia, QString());
    addField(QStringLiteral("参考售价:"), txtChuKuJia, QString());
    addField(QStringLiteral("参考售价2:"), txtChuKuJia2, QString());
    addField(QStringLiteral("参考零售价:"), txtLingShu, QString());
    addField(QStringLiteral("库存上限:"), txtShangXian, QString());
    addField(QStringLiteral("库存下限:"), txtXiaXian, QString());
    addWideField(cekNoPiHao, QStringLiteral("无批号"));

    for (QWidget* box : std::initializer_list<QWidget*>{txtBanHao, txtZhengSanBi, txtBaoZhang, txtRuKuJia, txtChuKuJia,
                                                        txtShangXian, txtXiaXian})
        widgets::NumericKeyFilter::install(box);
    txtJiXing->installEventFilter(this);

    cmdNew->setToolTip(QStringLiteral("新增药品名录，点击‘新增’，录入资料后，再点‘确定’。"));
    cmdCancel->setToolTip(QStringLiteral("取消新增药品名录的操作。"));
    cmdEdit->setToolTip(QStringLiteral("修改当前药品名录的操作,修改完后点‘确定’。"));
    cmdDelete->setToolTip(QStringLiteral("删除当前显示的药品名录资料"));
    cmdFind->setToolTip(QStringLiteral("按一定的条件在所有药品名录资料中查找合条件的记录"));
    cmdFindBanHao->setToolTip(QStringLiteral("按编号或名称查找定位记录"));
    cmdPrint->setToolTip(QStringLiteral("打印当前记录"));
    cmdPreview->setToolTip(QStringLiteral("模拟显示当前打印的记录"));

    connect(cmdCheckBanHao, &QPushButton::clicked, this, &fZLMingLu::cmdCheckBanHaoClick);
    connect(cmdTip, &QPushButton::clicked, this, &fZLMingLu::cmdTipClick);
    connect(cekNoPiHao, &QCheckBox::clicked, this, &fZLMingLu::noExpiryClicked);

    // Two lines more than the other record windows (the group captions): the lines stand a
    // little closer, so that the form still fits a small screen whole.
    if (auto* form = qobject_cast<QGridLayout*>(lblBack->layout()))
        form->setVerticalSpacing(3);
    resize(ui::TwipsSize(11100, 7365, ui::TwipsPerPixel(this)).expandedTo(minimumSizeHint()));

    // Each loading step that fails is passed over: the window opens with what it has.
    for (QComboBox* units : {cboSanLiang, cboZhengLiang}) {
        try {
            widgets::FillFieldCombo(units, QStringLiteral("计量单位"), nullptr, QStringLiteral("名称"));
            units->setCurrentIndex(-1);
        } catch (...) {
            // Without the units table the combos take typed units only.
        }
    }
    try {
        load();
    } catch (...) {
        SetEditMode(Browse);
    }
    try {
        const QString last = settings::GetSetting(data::session().SettingsAppName, SettingSection, SettingKey);
        if (!last.isEmpty())
            FindBanHao(last);
    } catch (...) {
        // No remembered drug: the last row stays current.
    }
}

fZLMingLu::~fZLMingLu() = default;

fZLMingLu* fZLMingLu::instance()
{
    QPointer<fZLMingLu>& w = theWindow();
    if (!w) {
        w = new fZLMingLu(data::fMain());
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show(); // loading shows the window
    }
    return w;
}

bool fZLMingLu::exists()
{
    return !theWindow().isNull();
}

void fZLMingLu::ShowFromMenu()
{
    fZLMingLu* w = instance();
    w->show();
    w->raise();
    w->activateWindow();
}

// --- Modes ---------------------------------------------------------------------------------

void fZLMingLu::loadRows()
{
    // 全部 ends on the last row.
    setRecordset(data::SharedDatabase().openRecordset(Table, dao::RecordsetType::Dynaset), true);
    SetEditMode(Browse);
}

void fZLMingLu::ControlsEnabled(bool bEnabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             cmdCheckBanHao, txtBanHao, txtQiYe, txtMingCheng, txtSPM, txtJiXing, txtChuKuJia, txtChuKuJia2, txtLingShu,
             txtGuiGe, txtPingYin, txtRuKuJia, txtShangXian, txtXiaXian, txtZhengSanBi, txtBaoZhang, cboGuiGe, cboPiWen,
             cboSanLiang, cboZhengLiang, txtChanDi})
        w->setEnabled(bEnabled);
    bEdit = bEnabled;
    Dta->setEnabled(!bEnabled);
}

void fZLMingLu::ClearTag()
{
    // 生产企业 and 产地 too: otherwise 产地 would be proposed once per window, not per drug.
    for (QWidget* w : std::initializer_list<QWidget*>{txtBanHao, txtPingYin, txtMingCheng, txtSPM, txtGuiGe, cboZhengLiang,
                                                      cboSanLiang, txtZhengSanBi, cboPiWen, cboGuiGe, txtRuKuJia,
                                                      txtChuKuJia, txtShangXian, txtXiaXian, txtBaoZhang, txtJiXing,
                                                      txtQiYe, txtChanDi})
        widgets::SetControlTag(w, QString());
}

void fZLMingLu::SetEditMode(Mode mode)
{
    if (mode == Browse)
        ClearTag();
    RecordWindow::SetEditMode(mode);
    cekNoPiHao->setEnabled(true);
    cmdTip->setEnabled(true);
    switch (mode) {
    case Browse:
        if (const auto value = DrugCodeValue(txtBanHao->text()))
            LastCode = *value;
        showPrices();
        cmdNew->setFocus();
        break;
    case Adding:
        break;
    case Editing:
        txtBanHao->setEnabled(true); // the code may change while editing
        cmdCheckBanHao->setEnabled(false);
        break;
    }
}

void fZLMingLu::beginAdd()
{
    storeNoExpiryTick(true);
    if (CaptionPrefix == QStringLiteral("查询结果:"))
        allRows(); // a new drug always goes into the whole catalogue
    recordset()->addNew();
    binder->clear();
    for (QLineEdit* e : {txtRuKuJia, txtChuKuJia, txtChuKuJia2, txtLingShu, txtShangXian, txtXiaXian})
        e->clear();
    SetEditMode(Adding);
    txtBanHao->setText(ProposedDrugCode(LastCode));
}

void fZLMingLu::beginEdit()
{
    storeNoExpiryTick(true);
    SetEditMode(Editing);
    OldCode = txtBanHao->text();
    OldRatio = static_cast<float>(BoxValue(txtZhengSanBi->text()));
    m_ownBoxesAtEdit.clear();
    for (const auto& [box, column] : {std::pair{txtRuKuJia, "进价"}, {txtChuKuJia, "售价"}, {txtChuKuJia2, "售价2"},
                                      {txtLingShu, "零售价"}})
        m_ownBoxesAtEdit.insert(QString::fromUtf8(column), {box, box->text()});
    for (const auto& [box, column] : {std::pair{txtShangXian, "上限"}, {txtXiaXian, "下限"}})
        m_ownBoxesAtEdit.insert(QString::fromUtf8(column), {box, LimitText(box->text())});
    editShownRow();
}

void fZLMingLu::DoCancelUpdate()
{
    RecordWindow::DoCancelUpdate();
    cmdCancel->setEnabled(false);
    showPrices();
}

// --- The checks ----------------------------------------------------------------------------

bool fZLMingLu::CheckEnabled()
{
    try {
        if (widgets::FocusIfEmpty(txtBanHao, ProposedDrugCode(LastCode)))
            return false;
        if (!DrugCodeLongEnough(txtBanHao->text())) {
            alerts::DisplayAlert(this, DrugCodeLengthText, 3000, alerts::AlertSoundWarning);
            txtBanHao->setCursorPosition(int(txtBanHao->text().size()));
            txtBanHao->setFocus();
            return false;
        }
        if (widgets::FocusIfEmpty(txtMingCheng, QString()) || widgets::FocusIfEmpty(txtSPM, QString()))
            return false;
        if (widgets::ControlTag(txtJiXing).isEmpty())
            proposeDosageForm(); // what the box's focus proposes, whether or not the focus arrives
        if (widgets::FocusIfNoTag(txtJiXing, QString())
            || widgets::FocusIfNoTag(txtPingYin, GetPinYinCode(txtMingCheng->text()))
            || widgets::FocusIfNoTag(txtGuiGe, QString()) || widgets::FocusIfEmpty(txtGuiGe, QString())
            || widgets::FocusIfNoTag(cboPiWen, QString()) || widgets::FocusIfNoTag(cboGuiGe, QStringLiteral("1*100"))
            || widgets::FocusIfNoTag(txtQiYe, QString())
            || widgets::FocusIfNoTag(txtChanDi, PlaceProposal(txtQiYe->text()))
            || widgets::FocusIfEmpty(cboZhengLiang, QString())
            || widgets::FocusIfEmpty(cboSanLiang, cboZhengLiang->currentText())
            || widgets::FocusIfEmpty(txtZhengSanBi, QStringLiteral("1")) || widgets::FocusIfEmpty(txtBaoZhang, QStringLiteral("1"))
            || widgets::FocusIfNoTag(txtRuKuJia, QString()) || widgets::FocusIfNoTag(txtChuKuJia, QString())
            || widgets::FocusIfNoTag(txtShangXian, QStringLiteral("2000")) || widgets::FocusIfNoTag(txtXiaXian, QStringLiteral("0")))
            return false;
        if (LimitsInverted(BoxValue(txtShangXian->text()), BoxValue(txtXiaXian->text()))) {
            alerts::DisplayAlert(this, DrugLimitsText, 3000, alerts::AlertSoundWarning);
            txtXiaXian->setFocus();
            return false;
        }
        return true;
    } catch (...) {
        data::ShowError(0);
        return false;
    }
}

bool fZLMingLu::checkZhengSanBi()
{
    txtBanHao->setText(WithoutBlanks(txtBanHao->text()));
    txtShangXian->setText(LimitText(txtShangXian->text()));
    txtXiaXian->setText(LimitText(txtXiaXian->text()));
    const RatioRule rule = CheckRatio(BoxValue(txtZhengSanBi->text()), cboZhengLiang->currentText(), cboSanLiang->currentText());
    if (rule != RatioRule::Ok) {
        alerts::DisplayAlert(this, RatioRuleText(rule), 3000, alerts::AlertSoundWarning);
        txtZhengSanBi->setFocus();
        txtZhengSanBi->selectAll();
        return false;
    }
    dao::Recordset* rs = recordset();
    if (rs && rs->editMode() != dao::EditMode::None) {
        rs->field(QStringLiteral("进价")).setValue(BoxValue(txtRuKuJia->text()));
        rs->field(QStringLiteral("售价")).setValue(BoxValue(txtChuKuJia->text()));
        rs->field(QStringLiteral("售价2")).setValue(BoxValue(txtChuKuJia2->text()));
        rs->field(QStringLiteral("零售价")).setValue(BoxValue(txtLingShu->text()));
    }
    return true;
}

QHash<QString, QVariant> fZLMingLu::rowValues() const
{
    QHash<QString, QVariant> v = binder->values();
    v.insert(QStringLiteral("编号"), WithoutBlanks(txtBanHao->text()));
    v.insert(QStringLiteral("整散比"), BoxValue(txtZhengSanBi->text()));
    v.insert(QStringLiteral("中包装"), BoxValue(txtBaoZhang->text()));
    v.insert(QStringLiteral("进价"), BoxValue(txtRuKuJia->text()));
    v.insert(QStringLiteral("售价"), BoxValue(txtChuKuJia->text()));
    v.insert(QStringLiteral("售价2"), BoxValue(txtChuKuJia2->text()));
    v.insert(QStringLiteral("零售价"), BoxValue(txtLingShu->text()));
    v.insert(QStringLiteral("上限"), BoxValue(txtShangXian->text()));
    v.insert(QStringLiteral("下限"), BoxValue(txtXiaXian->text()));
    return v;
}

QHash<QString, QVariant> fZLMingLu::changedValues() const
{
    // A box still showing what the row showed leaves its column as the file holds it: another
    // seat's catalogue price or 规格 stays, and a price shown rounded keeps its decimals.
    const QHash<QString, QVariant> all = rowValues();
    QHash<QString, QVariant> changed;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        bool typed = false;
        if (const auto own = m_ownBoxesAtEdit.constFind(it.key()); own != m_ownBoxesAtEdit.cend())
            typed = own->first->text() != own->second;
        else if (QWidget* box = binder->boxOf(it.key()))
            typed = binder->changed(box);
        if (typed)
            changed.insert(it.key(), it.value());
    }
    return changed;
}

// --- Saving --------------------------------------------------------------------------------

bool fZLMingLu::saveRecord(Mode mode)
{
    dao::Recordset& rs = *recordset();
    if (mode == Adding) {
        if (!CheckEnabled() || !checkZhengSanBi())
            return false;
        QHash<QString, QVariant> values = rowValues();
        if (refuseTexts(values))
            return false;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            rs.field(it.key()).setValue(it.value());
        storeWaiting([&rs] { rs.update(); });
        rs.setBookmark(rs.lastModified());
        if (const auto value = DrugCodeValue(txtBanHao->text()))
            LastCode = *value;
        Dta->notifyMoved();
        return true;
    }

    // A drug needs its whole unit, as a new one does: without it no stored line in the whole
    // unit would count as whole.
    if (widgets::FocusIfEmpty(cboZhengLiang, QString()))
        return false;
    if (!checkZhengSanBi())
        return false;
    QHash<QString, QVariant> changed = changedValues();
    if (refuseTexts(changed))
        return false;
    const QString code = txtBanHao->text();
    const bool codeChanged = code != OldCode;
    if (codeChanged && !DrugCodeLongEnough(code)) {
        alerts::DisplayAlert(this, DrugCodeLengthText, 3000, alerts::AlertSoundWarning);
        txtBanHao->setCursorPosition(int(code.size()));
        txtBanHao->setFocus();
        return false;
    }
    const bool ratioChanged = RatioChanged(BoxValue(txtZhengSanBi->text()), OldRatio);
    {
        // Both questions before anything is stored: No to either stores nothing.
        lists::AskingGuard asking(this);
        if (ratioChanged
            && ui::MsgBox(DrugRatioQuestion, ui::YesNo | ui::Exclamation | ui::DefaultButton2, QString(), this)
                   != ui::Answer::Yes)
            return false;
        if (codeChanged && ui::MsgBox(DrugCodeQuestion, ui::YesNo | ui::Exclamation, QString(), this) != ui::Answer::Yes)
            return false;
    }
    DrugEdit edit;
    edit.oldCode = OldCode;
    edit.columns = changed;
    edit.convertRatio = ratioChanged;
    edit.atEdit = rs.rowAtEdit();
    DrugEditResult result;
    storeWaiting([&edit, &result] { result = SaveDrugEdit(data::SharedDatabase(), edit); });
    if (!result.refused.isEmpty()) {
        // Nothing was written: the edit stays open with the boxes as typed.
        alerts::DisplayAlert(this, result.refused, 3000, alerts::AlertSoundWarning);
        cboZhengLiang->setFocus();
        return false;
    }
    if (rs.editMode() != dao::EditMode::None)
        rs.cancelUpdate(); // stored by the rule; the row reads back as stored
    SetEditMode(Browse);
    Dta->notifyMoved();
    return true;
}

void fZLMingLu::saveFailed(Mode mode)
{
    const data::ErrorInfo error = data::CurrentError();
    if (mode == Adding) {
        if (error.number == dao::ErrorNumber::DuplicateKey) {
            alerts::DisplayAlert(this, DrugDuplicateText, 3000, alerts::AlertSoundWarning);
            if (txtBanHao->isEnabled())
                txtBanHao->setFocus();
            return;
        }
        data::ShowError(0, error);
        return;
    }
    // Nothing of the edit was stored: the window stays editing with the boxes as typed.
    if (error.number == dao::ErrorNumber::DuplicateKey) {
        lists::AskingGuard asking(this);
        if (ui::MsgBox(QStringLiteral("重复的编号或名称，取消更新吗？"), ui::YesNo, QString(), this) == ui::Answer::Yes)
            DoCancelUpdate();
        return;
    }
    data::ShowError(0, error);
}

// --- Deleting ------------------------------------------------------------------------------

QString fZLMingLu::deleteQuestion() const
{
    return QStringLiteral("是否真的删除 '") + txtBanHao->text()
        + QStringLiteral("'? 提示：如果有此类型的药品，那么将不可对此类药品进行统计！");
}

bool fZLMingLu::mayDelete()
{
    storeNoExpiryTick(true);
    return true;
}

void fZLMingLu::deleteFailed()
{
    if (data::CurrentError().number == dao::ErrorNumber::RelatedRecords)
        alerts::DisplayAlert(this, DrugReferencedText, 3000, alerts::AlertSoundNotice);
    else
        data::ShowError(0);
}

// --- Display and the small helpers ----------------------------------------------------------

void fZLMingLu::showPrices()
{
    struct Shown {
        QLineEdit* box;
        const char* field;
        QString pattern;
    };
    // Prices per loose unit show the decimals they have (12.32 a box of 24 is 0.51333333 a 片).
    const Shown shown[] = {{txtRuKuJia, "进价", rt::PricePattern(3)},  {txtChuKuJia, "售价", rt::PricePattern(3)},
                           {txtChuKuJia2, "售价2", rt::PricePattern(3)}, {txtLingShu, "零售价", rt::PricePattern(2)},
                           {txtShangXian, "上限", QStringLiteral("0")},  {txtXiaXian, "下限", QStringLiteral("0")}};
    // The row the bound boxes show, so that an edit starts from the prices as shown.
    const bool row = binder->showsRow();
    for (const Shown& s : shown) {
        try {
            if (!row) {
                s.box->clear();
                continue;
            }
            const QVariant v = binder->shownValue(QString::fromUtf8(s.field));
            s.box->setText(v.isNull() ? QString() : rt::Format(v.toDouble(), s.pattern));
        } catch (...) {
            // A value that cannot be read leaves its box as it was.
        }
    }
}

void fZLMingLu::rowShown()
{
    storeNoExpiryTick(false);
    if (mode() == Browse)
        showPrices();
}

void fZLMingLu::noExpiryClicked(bool checked)
{
    if (mode() != Browse || txtBanHao->text().isEmpty())
        return; // while adding or editing the box is stored with the row
    m_tick = Tick{txtBanHao->text(), checked};
}

void fZLMingLu::storeNoExpiryTick(bool leaving)
{
    if (!m_tick)
        return;
    if (!leaving && txtBanHao->text() == m_tick->code) {
        cekNoPiHao->setChecked(m_tick->checked); // still its row: the tick stands
        return;
    }
    const Tick tick = *m_tick;
    m_tick.reset();
    try {
        data::SharedDatabase().execute(QStringLiteral("UPDATE \"药品名录\" SET \"无批号\" = ? WHERE \"编号\" = ?"),
                                       {tick.checked ? 1 : 0, tick.code});
    } catch (...) {
        data::ShowError(0);
    }
}

void fZLMingLu::proposeDosageForm()
{
    try {
        if (txtJiXing->text().isEmpty())
            txtJiXing->setText(DosageFormProposal(data::SharedDatabase(), txtBanHao->text()));
        txtJiXing->selectAll();
    } catch (...) {
        // No proposal: the box stays as typed.
    }
}

void fZLMingLu::cmdCheckBanHaoClick()
{
    std::optional<QString> code;
    {
        lists::AskingGuard asking(this);
        try {
            code = fZLFenLei::RunPicker();
        } catch (...) {
            data::ShowError(0);
        }
    }
    // Closed without a code: the code box keeps what it held.
    if (code && !code->isEmpty())
        txtBanHao->setText(*code);
    cmdNew->setFocus();
}

void fZLMingLu::cmdTipClick()
{
    alerts::DisplayAlert(this, DrugUnitsNote, 3000, alerts::AlertSoundNotice);
}

void fZLMingLu::closing()
{
    storeNoExpiryTick(true);
    try {
        if (!txtBanHao->text().isEmpty())
            settings::SaveSetting(data::session().SettingsAppName, SettingSection, SettingKey, txtBanHao->text());
    } catch (...) {
        // The drug is not remembered; the window closes all the same.
    }
}

bool fZLMingLu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtJiXing && event->type() == QEvent::FocusIn && txtJiXing->isEnabled())
        proposeDosageForm();
    return RecordWindow::eventFilter(watched, event);
}

void fZLMingLu::changeEvent(QEvent* event)
{
    RecordWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && mode() == Browse)
        showRowAgain(); // the prices as stored now, and the row an edit starts from with them
}

void fZLMingLu::keyPressEvent(QKeyEvent* event)
{
    // 新增 is the default button and 取消 the cancel button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && cmdNew->isEnabled()) {
        cmdNew->click();
        return;
    }
    if (event->key() == Qt::Key_Escape && cmdCancel->isEnabled() && mode() == Adding) {
        cmdCancel->click();
        return;
    }
    RecordWindow::keyPressEvent(event);
}

} // namespace qz::masterdata
