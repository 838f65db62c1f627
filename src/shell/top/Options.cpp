/*
 * Builds the settings window: tab pages of check boxes, text boxes and combos, each tied to a
 * stored key by a list of bindings. The constructor builds the pages, binds the controls and then
 * fills them from the store; a save goes the other way, with SaveOptions asking a lookup for the
 * text of a key. The first page also starts the clearing of documents, stock and drug catalogue,
 * which works on the main database at once and does not wait for OK. A static pointer tracks the
 * open window, so the two functions at the end bring it forward instead of building a second.
 */
#include "shell/top/Options.h"

#include "alerts/cMsg.h"
#include "widgets/codenamecombo.h"
#include "data/errorreport.h"
#include "widgets/inputhelpers.h"
#include "widgets/listfill.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "platform/dao/engineerror.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/ui/commondialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/twips.h"
#include "data/dataclearing.h"
#include "shell/core/optionglobals.h"
#include "shell/core/optionswriter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace qz::shell::top {

namespace {

using alerts::AlertSoundNotice;
using alerts::AlertSoundWarning;
using alerts::DisplayAlert;

// Set by the constructor and cleared by the destructor; ShowOptions and ShowOptionsModal look here
// before they make a window. A QPointer, so it cannot dangle once the window is gone.
QPointer<Options> s_instance;

// Design size in twips, 1440 to the inch: at 96 dpi a pixel is 15 twips, which gives 612 by 384
// pixels.
constexpr int WindowWidthTwips = 9180;
constexpr int WindowHeightTwips = 5760;

// The whole line is both shown and stored, but the number at its start is what counts:
// formatChanged reads it, and 0 switches the slip's text boxes off. A line may be reworded as long
// as its number stays; a stored text that no longer matches a line is still shown, as free text.
const QStringList& stockInFormats()
{
    static const QStringList f = {
        QStringLiteral("0-自定义格式(不推荐)"), QStringLiteral("1-标准(24cm*14cm)(推荐)"),
        QStringLiteral("2-格式2(24.1cm*9.3cm)(推荐)"), QStringLiteral("3-格式3(24c*14cm)自动换行"),
        QStringLiteral("4-格式4(24c*14cm)适用于打中药单加备注栏"), QStringLiteral("5-格式5(19.5*8)")};
    return f;
}

const QStringList& salesFormats()
{
    static const QStringList f = {
        QStringLiteral("0-自定义格式(不推荐)"), QStringLiteral("1-标准(24cm*14cm)(推荐)"),
        QStringLiteral("2-格式2(24.1cm*9.3cm)(推荐)"), QStringLiteral("3-格式3(24cm*14cm)自动换行"),
        QStringLiteral("4-格式4(24cm*14cm)适用于打中药单加备注栏"), QStringLiteral("5-格式5(22cm*9.3cm)"),
        QStringLiteral("6-格式6(195*8)")};
    return f;
}

const QStringList& retailFormats()
{
    static const QStringList f = {QStringLiteral("0-自定义格式"), QStringLiteral("1-标准格式")};
    return f;
}

const QStringList& movementFormats()
{
    static const QStringList f = {QStringLiteral("0-自定义格式"), QStringLiteral("1-标准格式(24cm*14cm)")};
    return f;
}

// Numbers and positions differ here: the third line has index 2 but number 3. Work with the
// leading number of the text, not with the combo's index.
const QStringList& returnFormats()
{
    static const QStringList f = {QStringLiteral("0-自定义格式(不推荐)"), QStringLiteral("1-标准(24cm*14cm)(推荐)"),
                                  QStringLiteral("3-格式3(24c*14cm)适用于打中药单加备注栏")};
    return f;
}

// Both callers only compare the result, with 0 in formatChanged and with 2 in rowsBoxLeft, so a
// text whose number cannot be read may count as huge instead of throwing out of a signal or an
// event filter.
double leadingNumberOrHuge(const QString& text)
{
    try {
        return rt::LeadingNumber(text);
    } catch (const std::exception&) {
        return 1e308; // beyond a double: certainly not too few
    }
}

QCheckBox* checkBox(const QString& caption, QWidget* parent)
{
    return new QCheckBox(caption, parent);
}

// Makes text the combo's text; an item with exactly that text becomes the selected one.
void setComboText(QComboBox* combo, const QString& text)
{
    // Whole text and exact case. The default "1-标准(24cm*14cm)" is not an item of the stock-in
    // list, whose line ends in "(推荐)", so it takes the branch below and stays as free text; its
    // leading number is 1 all the same.
    const int index = combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index >= 0) {
        combo->setCurrentIndex(index);
        combo->setEditText(text);
    } else {
        // Index first, text second: dropping the selection empties the edit line, so the other
        // order would lose the text.
        combo->setCurrentIndex(-1);
        combo->setEditText(text);
    }
}

// Counterpart of the casts in doGetSetting: a control kind added there must be added here too. A
// control of no known kind, or a null one, gives an empty string, which the save lookup then hands
// on as the value.
QString controlText(QWidget* control)
{
    if (auto* c = qobject_cast<QCheckBox*>(control))
        return CheckBoxText(c->isChecked());
    if (auto* e = qobject_cast<QLineEdit*>(control))
        return e->text();
    if (auto* t = qobject_cast<QPlainTextEdit*>(control))
        return t->toPlainText();
    if (auto* b = qobject_cast<QComboBox*>(control))
        return b->currentText();
    return {};
}

} // namespace

// The order of the steps matters: bind() and m_formats copy the control pointers, so the pages
// must be built before them, and doGetSetting walks both lists, so it runs after them. For each
// slip page addSlipPage comes first, because addSlipBox fills the layout it made.
Options::Options(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    s_instance = this;
    setObjectName(QStringLiteral("Options"));
    setWindowTitle(QStringLiteral("系统设置选项"));

    tbsOptions = new QTabWidget(this);
    tbsOptions->setObjectName(QStringLiteral("tbsOptions"));
    tbsOptions->setUsesScrollButtons(false);
    const QStringList captions = {QStringLiteral("系统设置"), QStringLiteral("单据录入"), QStringLiteral("入库单"),
                                  QStringLiteral("销售单"),   QStringLiteral("零售单"),   QStringLiteral("调拔单"),
                                  QStringLiteral("请领单"),   QStringLiteral("损耗单"),   QStringLiteral("盘点单"),
                                  QStringLiteral("采购单"),   QStringLiteral("退货单")};
    // captions needs at least as many entries as fraSample1, and the indexes passed to addSlipPage
    // and addSlipBox follow its order (2 is 入库单, 10 is 退货单). addTab takes over each frame.
    for (int i = 0; i < int(fraSample1.size()); ++i) {
        fraSample1[i] = new QFrame;
        fraSample1[i]->setObjectName(QStringLiteral("fraSample1_%1").arg(i));
        tbsOptions->addTab(fraSample1[i], captions[i]);
    }

    buildSystemPage(fraSample1[0]);
    buildEntryPage(fraSample1[1]);

    cboRuKuGeShi = addSlipPage(2, stockInFormats(), {});
    txtRuKuTitle = addSlipBox(2, QStringLiteral("入库单标题："));
    txtRuKuShuoMing1 = addSlipBox(2, QStringLiteral("入库单说明1："));
    txtRuKuShuoMing2 = addSlipBox(2, QStringLiteral("入库单说明2："));

    cboSaleGeShi = addSlipPage(3, salesFormats(), QStringLiteral("(如需定制销售单,请提供单据样式)。"));
    txtSaleTitle = addSlipBox(3, QStringLiteral("销售单标题："));
    txtSaleTitle2 = addSlipBox(3, QStringLiteral("标题下说明："));
    txtSaleShuoMing1 = addSlipBox(3, QStringLiteral("销售单说明1："));
    txtSaleShuoMing2 = addSlipBox(3, QStringLiteral("销售单说明2："));
    txtSaleShuoMing3 = addSlipBox(3, QStringLiteral("销售单说明3："));
    txtSaleShuoMing4 = addSlipBox(3, QStringLiteral("销售单说明4："));

    cboLinShuGeShi = addSlipPage(4, retailFormats(), QStringLiteral("(如需定制零售单,请提供单据样式)。"));
    txtLinShuTitle = addSlipBox(4, QStringLiteral("零售单标题："));
    txtLinShuShuoMing1 = addSlipBox(4, QStringLiteral("零售单说明1："));
    txtLinShuShuoMing2 = addSlipBox(4, QStringLiteral("零售单说明2："));

    cboDiaoBoGeShi = addSlipPage(5, movementFormats(), {});
    txtDiaoBoTitle = addSlipBox(5, QStringLiteral("调拔单标题："));
    txtDiaoBoShuoMing1 = addSlipBox(5, QStringLiteral("调拔单说明1："));
    txtDiaoBoShuoMing2 = addSlipBox(5, QStringLiteral("调拔单说明2："));

    cboQingLingGeShi = addSlipPage(6, movementFormats(), {});
    txtQingLingTitle = addSlipBox(6, QStringLiteral("请领单标题："));
    txtQingLingShuoMing1 = addSlipBox(6, QStringLiteral("请领单说明1："));
    txtQingLingShuoMing2 = addSlipBox(6, QStringLiteral("请领单说明2："));

    cboSunHaoGeShi = addSlipPage(7, movementFormats(), {});
    txtSunHaoTitle = addSlipBox(7, QStringLiteral("损耗单标题："));
    txtSunHaoShuoMing1 = addSlipBox(7, QStringLiteral("损耗单说明1："));
    txtSunHaoShuoMing2 = addSlipBox(7, QStringLiteral("损耗单说明2："));

    cboPanDianGeShi = addSlipPage(8, movementFormats(), {});
    txtPanDianTitle = addSlipBox(8, QStringLiteral("盘点单标题："));
    txtPanDianShuoMing1 = addSlipBox(8, QStringLiteral("盘点单说明1："));
    txtPanDianShuoMing2 = addSlipBox(8, QStringLiteral("盘点单说明2："));

    cboCaiGouGeShi = addSlipPage(9, movementFormats(), {});
    txtCaiGouTitle = addSlipBox(9, QStringLiteral("采购单标题："));
    txtCaiGouShuoMing1 = addSlipBox(9, QStringLiteral("采购单说明1："));
    txtCaiGouShuoMing2 = addSlipBox(9, QStringLiteral("采购单说明2："));

    cboTuiHuoGeShi = addSlipPage(10, returnFormats(), {});
    txtTuiHuoTitle = addSlipBox(10, QStringLiteral("退货单标题："));
    txtTuiHuoShuoMing1 = addSlipBox(10, QStringLiteral("退货单说明1："));
    txtTuiHuoShuoMing2 = addSlipBox(10, QStringLiteral("退货单说明2："));
    txtTuiHuoShuoMing3 = addSlipBox(10, QStringLiteral("退货单说明3："));

    // Which text boxes a format of 0 (the generic list, which prints none of them) disables.
    // The purchase-plan and return pages keep theirs whatever the format.
    m_formats = {
        {cboRuKuGeShi, {txtRuKuTitle, txtRuKuShuoMing1, txtRuKuShuoMing2}},
        {cboSaleGeShi, {txtSaleTitle, txtSaleShuoMing1, txtSaleShuoMing2, txtSaleShuoMing3}},
        {cboLinShuGeShi, {txtLinShuTitle, txtLinShuShuoMing1, txtLinShuShuoMing2}},
        {cboDiaoBoGeShi, {txtDiaoBoTitle, txtDiaoBoShuoMing1, txtDiaoBoShuoMing2}},
        {cboQingLingGeShi, {txtQingLingTitle, txtQingLingShuoMing1, txtQingLingShuoMing2}},
        {cboSunHaoGeShi, {txtSunHaoTitle, txtSunHaoShuoMing1, txtSunHaoShuoMing2}},
        {cboPanDianGeShi, {txtPanDianTitle, txtPanDianShuoMing1, txtPanDianShuoMing2}},
        {cboCaiGouGeShi, {}},
        {cboTuiHuoGeShi, {}},
    };
    // Typing a format fires editTextChanged and picking one fires activated; a pick may fire both,
    // which does no harm, since formatChanged only sets the boxes to the state the text calls for.
    for (const FormatBoxes& f : std::as_const(m_formats)) {
        QComboBox* format = f.format;
        connect(format, &QComboBox::editTextChanged, this, [this, format] { formatChanged(format); });
        connect(format, &QComboBox::activated, this, [this, format] { formatChanged(format); });
    }

    // What each control stores, in the store's names.
    bind(keys::Title, txtTitle);
    // Key and control names differ in places (AutoPrintSave is cekAutoPrintSetup, txtYF is the
    // combo cboKF), so go by these lines and not by the names when looking for what a control
    // stores.
    bind(keys::AutoBackUp, cekAutoBackUp);
    bind(keys::BackUpPath, txtPath);
    bind(keys::PrintSetup, cekPrintSetup);
    bind(keys::AutoPrintSave, cekAutoPrintSetup);
    bind(keys::cekPrintXiaoQi, cekPrintXiaoQi);
    bind(keys::cekHeJia, cekHeJia);
    bind(keys::DefaulShuJia, txtShuJia);
    bind(keys::DefaulShuJia2, txtShuJia2);
    bind(keys::DefaulLingShuJia, txtLingShuJia);
    bind(keys::AllowSplashJia, cekSplashJia);
    bind(keys::cekShuJiaAsShujia2, cekShuJiaAsShujia2);
    // Checked means the room may not be chosen, as the key says and the control's name does not;
    // done() relies on this sense.
    bind(keys::cekNoEditYF, cekEditYF);
    bind(keys::txtYF, cboKF);
    bind(keys::cekExitSaleMode, cekExitSaleMode);
    bind(keys::cekStatus, cekStatus);
    bind(keys::cekDiYuJinJia, cekDiYuJinJia);
    bind(keys::cekKeHuInfo, cekKeHuInfo);
    bind(keys::cekZheKou, cekZheKou);
    bind(keys::GridRows, txtGridRows);
    bind(keys::Rows, txtRows);
    bind(keys::PrintRuKuDan::Title, txtRuKuTitle);
    bind(keys::PrintRuKuDan::ShuoMing, txtRuKuShuoMing1);
    bind(keys::PrintRuKuDan::ShuoMing2, txtRuKuShuoMing2);
    bind(keys::PrintRuKuDan::GeShi, cboRuKuGeShi);
    bind(keys::PrintSaleDan::Title, txtSaleTitle);
    bind(keys::PrintSaleDan::Title2, txtSaleTitle2);
    bind(keys::PrintSaleDan::ShuoMing, txtSaleShuoMing1);
    bind(keys::PrintSaleDan::ShuoMing2, txtSaleShuoMing2);
    bind(keys::PrintSaleDan::ShuoMing3, txtSaleShuoMing3);
    bind(keys::PrintSaleDan::ShuoMing4, txtSaleShuoMing4);
    bind(keys::PrintSaleDan::GeShi, cboSaleGeShi);
    bind(keys::PrintLinShu::Title, txtLinShuTitle);
    bind(keys::PrintLinShu::ShuoMing, txtLinShuShuoMing1);
    bind(keys::PrintLinShu::ShuoMing2, txtLinShuShuoMing2);
    bind(keys::PrintLinShu::GeShi, cboLinShuGeShi);
    bind(keys::PrintDiaoBo::Title, txtDiaoBoTitle);
    bind(keys::PrintDiaoBo::ShuoMing, txtDiaoBoShuoMing1);
    bind(keys::PrintDiaoBo::ShuoMing2, txtDiaoBoShuoMing2);
    bind(keys::PrintDiaoBo::GeShi, cboDiaoBoGeShi);
    bind(keys::PrintQingLing::Title, txtQingLingTitle);
    bind(keys::PrintQingLing::ShuoMing, txtQingLingShuoMing1);
    bind(keys::PrintQingLing::ShuoMing2, txtQingLingShuoMing2);
    bind(keys::PrintQingLing::GeShi, cboQingLingGeShi);
    bind(keys::PrintSunHao::Title, txtSunHaoTitle);
    bind(keys::PrintSunHao::ShuoMing, txtSunHaoShuoMing1);
    bind(keys::PrintSunHao::ShuoMing2, txtSunHaoShuoMing2);
    bind(keys::PrintSunHao::GeShi, cboSunHaoGeShi);
    bind(keys::PrintPanDian::Title, txtPanDianTitle);
    bind(keys::PrintPanDian::ShuoMing, txtPanDianShuoMing1);
    bind(keys::PrintPanDian::ShuoMing2, txtPanDianShuoMing2);
    bind(keys::PrintPanDian::GeShi, cboPanDianGeShi);
    bind(keys::PrintCaiGou::Title, txtCaiGouTitle);
    bind(keys::PrintCaiGou::ShuoMing, txtCaiGouShuoMing1);
    bind(keys::PrintCaiGou::ShuoMing2, txtCaiGouShuoMing2);
    bind(keys::PrintCaiGou::GeShi, cboCaiGouGeShi);
    bind(keys::PrintTuiHuo::Title, txtTuiHuoTitle);
    bind(keys::PrintTuiHuo::ShuoMing, txtTuiHuoShuoMing1);
    bind(keys::PrintTuiHuo::ShuoMing2, txtTuiHuoShuoMing2);
    bind(keys::PrintTuiHuo::ShuoMing3, txtTuiHuoShuoMing3);
    bind(keys::PrintTuiHuo::GeShi, cboTuiHuoGeShi);

    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // Enter presses OK from the text lines; the other buttons give up auto default, or the one
    // holding the focus would take Enter over.
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    cmdApply = new QPushButton(QStringLiteral("应用"), this);
    cmdApply->setObjectName(QStringLiteral("cmdApply"));
    cmdApply->setAutoDefault(false);
    connect(cmdOK, &QPushButton::clicked, this, &Options::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &Options::cmdCancel_Click);
    connect(cmdApply, &QPushButton::clicked, this, &Options::cmdApply_Click);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdApply);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(tbsOptions);
    layout->addLayout(buttons);

    connect(tbsOptions, &QTabWidget::currentChanged, this, &Options::tbsOptions_Click);
    // Ctrl+Tab walks the pages from anywhere in the window, after the last back to the first.
    auto* nextPage = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    nextPage->setContext(Qt::WindowShortcut);
    connect(nextPage, &QShortcut::activated, this,
            [this] { tbsOptions->setCurrentIndex((tbsOptions->currentIndex() + 1) % tbsOptions->count()); });

    // The window's design size, grown where this system's font needs more room.
    const double tpp = ui::TwipsPerPixel(this);
    // Takes the larger size in each direction: a design size of 612 by 384 and a hint of 700 by
    // 360 give 700 by 384. Fixed before the centring below, which uses width() and height().
    setFixedSize(ui::TwipsSize(WindowWidthTwips, WindowHeightTwips, tpp).expandedTo(sizeHint()));

    // Opening: centred on the screen, the settings shown, the rooms listed. Each step stands
    // alone; an error is told and the next step runs.
    try {
        if (const QScreen* s = screen()) {
            const QRect g = s->geometry();
            move(g.left() + (g.width() - width()) / 2, g.top() + (g.height() - height()) / 2);
        }
    } catch (...) {
        data::ShowError(0);
    }
    try {
        doGetSetting();
    } catch (...) {
        data::ShowError(0);
    }
    try {
        // Filling the list must not change the code already shown from the settings.
        const QString room = cboKF->currentText();
        widgets::FillStoreRoomCombo(cboKF);
        setComboText(cboKF, room);
    } catch (...) {
        data::ShowError(0);
    }
    // Page 0 is current already, so setCurrentIndex sends no signal; the direct call is what
    // switches the other pages off.
    tbsOptions->setCurrentIndex(0);
    tbsOptions_Click(0);
}

Options::~Options()
{
    // The base destructors would null the QPointer later on; doing it here makes instance() answer
    // null from the start of the teardown. The comparison keeps another window's entry intact.
    if (s_instance == this)
        s_instance = nullptr;
}

Options* Options::instance()
{
    return s_instance.data();
}

// Bind a key once, and only after its control exists: the save takes the first binding whose key
// matches, and the pointer is copied as it is now. The control has to be a check box, line edit,
// plain text box or combo, the four kinds doGetSetting and controlText know.
void Options::bind(const SettingKey& key, QWidget* control)
{
    m_bindings.append({key, control});
}

void Options::buildSystemPage(QFrame* page)
{
    auto* grid = new QGridLayout(page);

    txtTitle = new QLineEdit(page);
    txtTitle->setObjectName(QStringLiteral("txtTitle"));
    grid->addWidget(new QLabel(QStringLiteral("设置系统主窗口的标题:"), page), 0, 0);
    grid->addWidget(txtTitle, 0, 1, 1, 3);

    cekAutoBackUp = checkBox(QStringLiteral("系统退出时自动备份数据；"), page);
    grid->addWidget(cekAutoBackUp, 1, 0, 1, 4);

    txtPath = new QLineEdit(page);
    txtPath->setObjectName(QStringLiteral("txtPath"));
    cmdPath = new QPushButton(QStringLiteral("目录"), page);
    cmdPath->setAutoDefault(false);
    connect(cmdPath, &QPushButton::clicked, this, &Options::cmdPath_Click);
    grid->addWidget(new QLabel(QStringLiteral("自动备份的目录:"), page), 2, 0);
    grid->addWidget(txtPath, 2, 1, 1, 2);
    grid->addWidget(cmdPath, 2, 3);

    cekPrintSetup = checkBox(QStringLiteral("本机具有打印设置权限(选中时可调节预览表设置权限)；"), page);
    cekAutoPrintSetup = checkBox(QStringLiteral("自动保存打印参数；"), page);
    cekPrintXiaoQi = checkBox(QStringLiteral("打印格式有效期精确到日期；"), page);
    grid->addWidget(cekPrintSetup, 3, 0, 1, 4);
    grid->addWidget(cekAutoPrintSetup, 4, 0, 1, 4);
    grid->addWidget(cekPrintXiaoQi, 5, 0, 1, 4);

    auto* rule = new QFrame(page);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    grid->addWidget(rule, 6, 0, 1, 4);

    cmdClear = new QPushButton(QStringLiteral("清除单据及库存"), page);
    cmdClear->setToolTip(QStringLiteral("清除所有库存信息及各种库存单据"));
    ClearYp = new QPushButton(QStringLiteral("清除药品名录"), page);
    ClearYp->setToolTip(QStringLiteral("清除药品名录资料"));
    cmdClearDan = new QPushButton(QStringLiteral("清除单据"), page);
    // Without this, a focused clearing button would answer to Enter; now Enter goes on to OK, and
    // a clearing takes a click or the space bar.
    for (QPushButton* b : {cmdClear, ClearYp, cmdClearDan})
        b->setAutoDefault(false);
    connect(cmdClear, &QPushButton::clicked, this, &Options::cmdClear_Click);
    connect(ClearYp, &QPushButton::clicked, this, &Options::ClearYp_Click);
    connect(cmdClearDan, &QPushButton::clicked, this, &Options::cmdClearDan_Click);
    grid->addWidget(new QLabel(QStringLiteral("如果系统还未正式启用，可以清除原数据："), page), 7, 0, 1, 2);
    grid->addWidget(cmdClear, 7, 2);
    grid->addWidget(ClearYp, 7, 3);
    grid->addWidget(new QLabel(QStringLiteral("如果启用了，要保留库存数，也可仅清除单据："), page), 8, 0, 1, 2);
    grid->addWidget(cmdClearDan, 8, 2);

    grid->setColumnStretch(1, 1);
    grid->setRowStretch(9, 1);
}

void Options::buildEntryPage(QFrame* page)
{
    auto* box = new QVBoxLayout(page);
    box->setSpacing(3);

    cekHeJia = checkBox(QStringLiteral("允许非入库单决定药品价格；"), page);
    box->addWidget(cekHeJia);

    const auto numberBox = [page](const char* name) {
        auto* e = new QLineEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        e->setFixedWidth(56);
        widgets::NumericKeyFilter::install(e);
        return e;
    };
    txtShuJia = numberBox("txtShuJia");
    txtShuJia2 = numberBox("txtShuJia2");
    txtLingShuJia = numberBox("txtLingShuJia");
    auto* markups = new QHBoxLayout;
    markups->addWidget(new QLabel(QStringLiteral("新(无定价)药品入库自动计价：售价比进价贵："), page));
    markups->addWidget(txtShuJia);
    markups->addWidget(new QLabel(QStringLiteral("售价2比售价贵："), page));
    markups->addWidget(txtShuJia2);
    markups->addStretch();
    box->addLayout(markups);
    auto* retail = new QHBoxLayout;
    retail->addWidget(new QLabel(QStringLiteral("，零售价比售价贵："), page));
    retail->addWidget(txtLingShuJia);
    retail->addWidget(new QLabel(QStringLiteral("(小数，例如贵10%，则输入0.1)"), page));
    retail->addStretch();
    box->addLayout(retail);

    cekSplashJia = checkBox(QStringLiteral("允许在销售检索药品界面显示药品价格信息参数列表；"), page);
    cekShuJiaAsShujia2 = checkBox(
        QStringLiteral("当药品最新售价变动后，售价2为次新价(示例：A药品第一次为10元，后来调价后为12元，即10元为售价2)；"),
        page);
    box->addWidget(cekSplashJia);
    box->addWidget(cekShuJiaAsShujia2);

    cekEditYF = checkBox(QStringLiteral("不允许选择本机库房代码,缺省为："), page);
    cboKF = new QComboBox(page);
    cboKF->setObjectName(QStringLiteral("cboKF"));
    cboKF->setEditable(true);
    cboKF->setInsertPolicy(QComboBox::NoInsert);
    cboKF->setCompleter(nullptr);
    cboKF->setMinimumWidth(160);
    cboKF->installEventFilter(this);
    cboKF->lineEdit()->installEventFilter(this);
    // The list shows code—name; the setting keeps the bare code.
    widgets::WatchCodeNameCombo(cboKF, 0, widgets::CodeNameTyping::Own);
    auto* room = new QHBoxLayout;
    room->addWidget(cekEditYF);
    room->addWidget(cboKF);
    room->addStretch();
    box->addLayout(room);

    cekExitSaleMode = checkBox(QStringLiteral("退出销售模式时无需输入退出密码；"), page);
    cekStatus = checkBox(QStringLiteral("单据界面显示单据状态(即缺省状态下显示单据内容及单据数)；"), page);
    cekDiYuJinJia = checkBox(QStringLiteral("销售时实际售价若低于进价则不能开单；"), page);
    cekKeHuInfo = checkBox(QStringLiteral("检索药品界面显示客户信息；"), page);
    cekZheKou = checkBox(QStringLiteral("销售检索药品界面执行折扣系数计价；"), page);
    for (QCheckBox* c : {cekExitSaleMode, cekStatus, cekDiYuJinJia, cekKeHuInfo, cekZheKou})
        box->addWidget(c);

    txtGridRows = numberBox("txtGridRows");
    txtRows = numberBox("txtRows");
    txtGridRows->installEventFilter(this);
    txtRows->installEventFilter(this);
    auto* gridRows = new QHBoxLayout;
    gridRows->addWidget(new QLabel(QStringLiteral("表格显示最少行数:"), page));
    gridRows->addWidget(txtGridRows);
    gridRows->addWidget(new QLabel(QStringLiteral("(网格行数不够时，系统可以自动增加行)"), page));
    gridRows->addStretch();
    box->addLayout(gridRows);
    auto* printRows = new QHBoxLayout;
    printRows->addWidget(new QLabel(QStringLiteral("单据打印最少行数:"), page));
    printRows->addWidget(txtRows);
    printRows->addStretch();
    box->addLayout(printRows);
    box->addStretch();
}

// Lays out slip page index and makes its format row; call it once per page and before addSlipBox,
// which relies on the grid set here. The note goes into the same cell as the combo, so the grid
// counts two items with or without it.
QComboBox* Options::addSlipPage(int index, const QStringList& formats, const QString& note)
{
    QFrame* page = fraSample1[index];
    auto* grid = new QGridLayout(page);
    grid->setVerticalSpacing(4);
    auto* format = new QComboBox(page);
    format->setEditable(true);
    format->setInsertPolicy(QComboBox::NoInsert);
    format->addItems(formats);
    format->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    format->setMinimumWidth(300);
    grid->addWidget(new QLabel(QStringLiteral("单据格式："), page), 0, 0);
    auto* row = new QHBoxLayout;
    row->addWidget(format);
    if (!note.isEmpty())
        row->addWidget(new QLabel(note, page));
    row->addStretch();
    grid->addLayout(row, 0, 1);
    grid->setColumnStretch(1, 1);
    return format;
}

QPlainTextEdit* Options::addSlipBox(int index, const QString& label)
{
    QFrame* page = fraSample1[index];
    auto* grid = static_cast<QGridLayout*>(page->layout());
    auto* text = new QPlainTextEdit(page);
    text->setTabChangesFocus(true);
    text->setFixedHeight(text->fontMetrics().lineSpacing() * 2 + 12);
    // Two items per row: the format row first, then one label and box per row; the free
    // space stays below the last box.
    const int row = grid->count() / 2;
    grid->setRowStretch(row, 0);
    grid->addWidget(new QLabel(label, page), row, 0, Qt::AlignTop);
    grid->addWidget(text, row, 1);
    grid->setRowStretch(row + 1, 1);
    return text;
}

void Options::doGetSetting()
{
    for (const Binding& b : std::as_const(m_bindings)) {
        const QString stored = ReadSetting(b.key);
        if (auto* c = qobject_cast<QCheckBox*>(b.control))
            c->setChecked(CheckBoxState(stored, b.key));
        else if (auto* e = qobject_cast<QLineEdit*>(b.control))
            e->setText(stored);
        else if (auto* t = qobject_cast<QPlainTextEdit*>(b.control))
            t->setPlainText(stored);
        else if (auto* combo = qobject_cast<QComboBox*>(b.control))
            setComboText(combo, stored);
    }
    // Needed even though setComboText sets the text: a new combo already shows its first line, so
    // a stored text equal to that line changes nothing, sends no signal, and would leave the boxes
    // of format 0 enabled.
    for (const FormatBoxes& f : std::as_const(m_formats))
        formatChanged(f.format);
}

// OK and Apply both come here. An exception out of the save skips the caption and DoGetSet(), and
// in cmdOK_Click also the notice and the close, so the window stays open with what was typed.
void Options::doSaveSetting()
{
    // A room picked from the list and saved straight away (Enter, which presses OK without
    // leaving the box) is still shown as code—name: the setting keeps the bare code all the same.
    cboKF_LostFocus();

    // SaveOptions names the key it wants and this lookup answers from the screen. No value, as
    // opposed to an empty one, says that this window has no control for the key.
    SaveOptions([this](const SettingKey& key) -> std::optional<QString> {
        for (const Binding& b : std::as_const(m_bindings))
            if (SameKey(b.key, key))
                return controlText(b.control);
        return std::nullopt;
    });

    // The caption follows the saved title at once; the program title elsewhere at the next start.
    if (data::MainFrame* frame = data::GetMainFrame())
        if (QWidget* main = frame->window())
            main->setWindowTitle(txtTitle->text());

    DoGetSet();
}

// Enabling a page does not revive boxes that formatChanged switched off: Qt keeps a widget's own
// disabled state apart from that of its parent.
void Options::tbsOptions_Click(int index)
{
    // Only the shown page takes the focus and keys.
    for (int i = 0; i < int(fraSample1.size()); ++i)
        fraSample1[i]->setEnabled(i == index);
}

// For "0-自定义格式" the number is 0 and the boxes go grey, but they keep their text, which the save
// lookup still reads; "1-标准格式" gives 1 and enables them. A format whose box list is empty changes
// nothing.
void Options::formatChanged(QComboBox* format)
{
    const bool printsSlip = leadingNumberOrHuge(format->currentText()) != 0;
    for (const FormatBoxes& f : std::as_const(m_formats))
        if (f.format == format)
            for (QWidget* box : f.boxes)
                box->setEnabled(printsSlip);
}

void Options::cboKF_LostFocus()
{
    // The list shows code—name; the setting keeps the bare code.
    widgets::SplitCodeName(cboKF, 0);
}

// Tells whether the count in box is at least 2: "2" and the default "11" pass, "1" warns and
// brings the focus back. The text itself is not changed.
bool Options::rowsBoxLeft(QLineEdit* box)
{
    if (leadingNumberOrHuge(box->text()) >= 2)
        return true;
    DisplayAlert(this, QStringLiteral("行数太少了！"), 3000, AlertSoundWarning);
    QPointer<QLineEdit> guard(box);
    // Put off to the next turn of the event loop: the focus is still on its way to another widget,
    // and setting it now could be undone. By then the page may have changed or the window closed,
    // so the box must still exist and be visible.
    QTimer::singleShot(0, box, [guard] {
        if (guard && guard->isVisible())
            guard->setFocus(Qt::OtherFocusReason);
    });
    return false;
}

// Watches the room combo with its edit line and the two row-count boxes. Returning true ends the
// event there; the row check only reacts and lets the focus change go through.
bool Options::eventFilter(QObject* watched, QEvent* event)
{
    const bool roomBox = cboKF && (watched == cboKF || watched == cboKF->lineEdit());
    if (roomBox) {
        // The room is chosen from the list: typed characters (Backspace too) are dropped.
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Backspace || (!key->text().isEmpty() && key->text().at(0).isPrint()))
                return true;
        } else if (event->type() == QEvent::InputMethod) {
            // Text from an input method, such as composed Chinese, arrives in this event and not
            // as a key press; events that only update the composition pass.
            if (!static_cast<QInputMethodEvent*>(event)->commitString().isEmpty())
                return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    if ((watched == txtGridRows || watched == txtRows) && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving the window (or opening a menu) is not leaving the box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible())
            rowsBoxLeft(static_cast<QLineEdit*>(watched));
    }
    return QDialog::eventFilter(watched, event);
}

// Only the box changes here; the folder goes to the store with the next OK or Apply. The result
// replaces whatever the box held before.
void Options::cmdPath_Click()
{
    // Cancelled: empty, which means the program folder.
    txtPath->setText(ui::CommonDialog::BrowseForFolder(QStringLiteral("请选择软件自动备份目录："), QString(), this));
}

void Options::cmdOK_Click()
{
    doSaveSetting();
    DisplayAlert(this, QStringLiteral("您的有些设置须在下次启动才有效！"), 3000, AlertSoundNotice);
    close();
}

void Options::cmdApply_Click()
{
    doSaveSetting();
}

void Options::cmdCancel_Click()
{
    close();
}

// Cancel, Escape and the title bar's close button end here as well as OK, by way of reject().
// Returning without the base call leaves the window visible, and QDialog then ignores the close
// event.
void Options::done(int result)
{
    // A computer whose room is locked must have one.
    if (cekEditYF->isChecked() && cboKF->currentText().isEmpty()) {
        DisplayAlert(this, QStringLiteral("请输入库房！"), 3000, AlertSoundWarning);
        return;
    }
    QDialog::done(result);
}

// Asks one question per document kind, with No preset, and adds the header of each kind answered
// Yes to headers. Returns whether headers holds anything, so pass in an empty list.
bool Options::askClearDocuments(QStringList& headers)
{
    for (const data::DocumentClearing& kind : data::DocumentClearingOrder()) {
        const ui::Answer a = ui::MsgBox(QString::fromUtf8(kind.question),
                                        ui::YesNo | ui::Exclamation | ui::DefaultButton2, QString(), this);
        if (a == ui::Answer::Yes)
            headers << QString::fromUtf8(kind.header);
    }
    return !headers.isEmpty();
}

namespace {

// Call it inside the try block of a handler: with no open database it throws instead of returning,
// and the handler's ShowError reports it before any clearing starts.
dao::Database& mainDatabase()
{
    if (!data::Shared().isOpen())
        throw dao::EngineError(dao::ErrorNumber::ObjectInvalid, QStringLiteral("对象无效或不再设置。"));
    return *data::Shared().MainDatabase;
}

} // namespace

void Options::cmdClearDan_Click()
{
    // Every question is asked before the data file is touched; then all chosen kinds go in one
    // transaction, or none of them does.
    QStringList headers;
    if (!askClearDocuments(headers))
        return;
    try {
        data::ClearDocumentsAndStock(mainDatabase(), headers, false);
    } catch (...) {
        data::ShowError(0);
    }
}

// Several questions, then at most one call. A No to the first ends it all; after that the kinds
// are asked one by one and the stock last. Two kinds answered Yes and stock answered No give a
// call with two headers and false.
void Options::cmdClear_Click()
{
    if (ui::MsgBox(QStringLiteral("此操作将清除所有库存信息及各种库存单据，并且其它联机操作的系统要退出，真的要清空数据吗？"),
                   ui::YesNo | ui::Exclamation | ui::DefaultButton2, QString(), this)
        != ui::Answer::Yes)
        return;
    QStringList headers;
    // The result is not needed: with no kind chosen the stock alone may still be cleared.
    askClearDocuments(headers);
    const bool stock = ui::MsgBox(QStringLiteral("清除所有药品库存数信息？"),
                                  ui::YesNo | ui::Exclamation | ui::DefaultButton2, QString(), this)
                       == ui::Answer::Yes;
    try {
        if (!headers.isEmpty() || stock)
            data::ClearDocumentsAndStock(mainDatabase(), headers, stock);
    } catch (...) {
        data::ShowError(0);
        return;
    }
    DisplayAlert(this, QStringLiteral("操作已完成!"), 3000, AlertSoundNotice);
}

void Options::ClearYp_Click()
{
    if (ui::MsgBox(QStringLiteral("此操作将清除所有药品名录资料，并且其它联机操作的系统要退出，真的要清空药品名录资料吗？"),
                   ui::YesNo | ui::NoIcon | ui::DefaultButton1, QString(), this)
        != ui::Answer::Yes)
        return;
    // Declared outside the try because the message below needs it; the return in the catch keeps
    // an unfilled result from being reported as a success.
    data::ClearingResult result;
    try {
        result = data::ClearDrugCatalog(mainDatabase());
    } catch (...) {
        data::ShowError(0);
        return;
    }
    // With 120 deleted and 3 kept, the other branch reports 120 in place of %1 and 3 in place of
    // %2, as the first arg() fills the lowest number.
    if (result.kept == 0) {
        DisplayAlert(this, QStringLiteral("成功清除药品名录!"), 3000, AlertSoundNotice);
    } else {
        // Drugs that documents or stock still name cannot go; saying "success" would hide them.
        DisplayAlert(this,
                     QStringLiteral("已清除药品 %1 种；另有 %2 种药品仍被单据或库存使用，未清除。")
                         .arg(result.deleted)
                         .arg(result.kept),
                     3000, AlertSoundWarning);
    }
}

} // namespace qz::shell::top

namespace qz::shell {

// Shows the window without blocking. It deletes itself when closed, so the returned pointer must
// not be used beyond that. owner matters only when a new window is made.
top::Options* ShowOptions(QWidget* owner)
{
    if (top::Options* open = top::Options::instance()) {
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    auto* window = new top::Options(owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setModal(false);
    window->show();
    return window;
}

// Blocks until the window is closed, except when one is already open: then that one is brought to
// the given page and the call returns at once, so a caller cannot count on the user being
// finished. page is a tab index from 0 to 10.
void ShowOptionsModal(QWidget* owner, int page)
{
    if (top::Options* open = top::Options::instance()) {
        open->tbsOptions->setCurrentIndex(page);
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    // On the stack, hence no WA_DeleteOnClose here: Qt would delete an object that was not made
    // with new. The destructor clears s_instance when the function ends.
    top::Options window(owner);
    window.tbsOptions->setCurrentIndex(page);
    window.exec();
}

} // namespace qz::shell
