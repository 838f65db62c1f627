/*
 * Edits the texts and row count of six statistics sheets through one shared set of fields. m_keys
 * names the section those fields belong to at the moment: GetSet reads from it, SaveSet writes to
 * it, and Tab1_Click moves it to another section. Tabs() supplies captions and key sets together,
 * so a tab's index in Tab1 is also its index in that list.
 */
#include "reports/fSaleSetup.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace qz::reports {

namespace {

// The height covers the given lines plus 14 pixels: with a line spacing of 16, two lines give 46.
// Longer text scrolls vertically inside the box.
QPlainTextEdit* textBox(QWidget* parent, const char* name, int lines)
{
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setFixedHeight(box->fontMetrics().lineSpacing() * lines + 14);
    return box;
}

} // namespace

// The list is built at the first call and kept until the program ends, so the returned reference
// stays valid. ShowModal's tab argument counts in this order; moving an entry changes which sheet
// a given index opens.
const QList<fSaleSetup::SheetTab>& fSaleSetup::Tabs()
{
    namespace k = shell::keys;
    static const QList<SheetTab> tabs = {
        {QStringLiteral("销售统计单"), k::PrintSaleTongJi},     {QStringLiteral("入库统计单"), k::PrintRuKuTongJi},
        {QStringLiteral("调拔统计单"), k::PrintDiaoBoTongJi},   {QStringLiteral("损耗统计单"), k::PrintSunHaoTongJi},
        {QStringLiteral("请领统计单"), k::PrintQingLingTongJi}, {QStringLiteral("退货统计单"), k::PrintTuiHuoTongJi},
    };
    return tabs;
}

fSaleSetup::fSaleSetup(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
    , m_keys(Tabs().first().keys)
{
    setObjectName(QStringLiteral("fSaleSetup"));
    setWindowTitle(QStringLiteral("设置统计单内容"));
    // ShowModal keeps the dialog on the stack, so closing must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    Tab1 = new QTabBar(this);
    Tab1->setObjectName(QStringLiteral("Tab1"));
    Tab1->setUsesScrollButtons(false);
    for (const auto& tab : Tabs())
        Tab1->addTab(tab.caption);

    cboSaleGeShi = new QComboBox(this);
    cboSaleGeShi->setObjectName(QStringLiteral("cboSaleGeShi"));
    cboSaleGeShi->setEditable(true);
    cboSaleGeShi->addItems({QStringLiteral("12"), QStringLiteral("15"), QStringLiteral("20")});
    txtSaleTitle = textBox(this, "txtSaleTitle", 2);
    txtSaleShuoMing1 = textBox(this, "txtSaleShuoMing1", 2);
    txtSaleShuoMing2 = textBox(this, "txtSaleShuoMing2", 2);
    txtSaleShuoMing3 = textBox(this, "txtSaleShuoMing3", 2);

    cmdOk = new QPushButton(QStringLiteral("确定 &O"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("取消 &C"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* rows = new QHBoxLayout;
    rows->addWidget(cboSaleGeShi);
    rows->addWidget(new QLabel(QStringLiteral("(若行数太多则在打印时将跳到下一页)"), this), 1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("单据行数："), rows);
    form->addRow(QStringLiteral("统计单标题："), txtSaleTitle);
    form->addRow(QStringLiteral("统计单说明1："), txtSaleShuoMing1);
    form->addRow(QStringLiteral("统计单说明2："), txtSaleShuoMing2);
    form->addRow(QStringLiteral("统计单说明3："), txtSaleShuoMing3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Tab1);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(640, 380);

    // Esc rejects through QDialog; the close box too: neither saves the shown tab.
    connect(cmdOk, &QPushButton::clicked, this, [this] {
        SaveSet();
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the tabs are added: the first addTab emits currentChanged, and Tab1_Click
    // would then use fields that do not exist yet.
    connect(Tab1, &QTabBar::currentChanged, this, &fSaleSetup::Tab1_Click);

    GetSet();
}

void fSaleSetup::GetSet()
{
    // The box is editable, so a stored value other than the three offered ones, such as 18, is
    // shown too.
    cboSaleGeShi->setEditText(shell::ReadSetting(m_keys.GeShi));
    txtSaleTitle->setPlainText(shell::ReadSetting(m_keys.Title));
    txtSaleShuoMing1->setPlainText(shell::ReadSetting(m_keys.Title2));
    txtSaleShuoMing2->setPlainText(shell::ReadSetting(m_keys.ShuoMing2));
    txtSaleShuoMing3->setPlainText(shell::ReadSetting(m_keys.ShuoMing3));
}

void fSaleSetup::SaveSet()
{
    shell::SaveSetting(m_keys.Title, txtSaleTitle->toPlainText());
    shell::SaveSetting(m_keys.Title2, txtSaleShuoMing1->toPlainText());
    shell::SaveSetting(m_keys.ShuoMing2, txtSaleShuoMing2->toPlainText());
    shell::SaveSetting(m_keys.ShuoMing3, txtSaleShuoMing3->toPlainText());
    shell::SaveSetting(m_keys.GeShi, cboSaleGeShi->currentText());
}

void fSaleSetup::Tab1_Click(int index)
{
    if (index < 0 || index >= Tabs().size())
        return;
    // Saving has to come first: once m_keys has changed, the old tab's texts would land in the new
    // tab's section.
    SaveSet();
    m_keys = Tabs().at(index).keys;
    GetSet();
}

void fSaleSetup::ShowModal(int tab, QWidget* owner)
{
    fSaleSetup w(owner);
    // The constructor has already loaded tab 0. A higher index emits currentChanged, so Tab1_Click
    // writes tab 0's values back and loads the wanted section; QTabBar ignores an index past the
    // end.
    if (tab > 0)
        w.Tab1->setCurrentIndex(tab);
    w.exec();
}

} // namespace qz::reports
