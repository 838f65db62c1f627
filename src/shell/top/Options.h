// The options window `Options`: system-wide choices, the rules of document entry and, per
// document kind, the print format and slip texts, written to the settings store by OK or
// Apply; its first page also empties the data file of a system not yet in real use.
// Open it with ShowOptions (modeless, from the main menu) or ShowOptionsModal (the login
// window, and the sales window on its 销售单 page); there is one window at a time.
// The class sits in qz::shell::top because qz::shell::Options() already names the accessor of
// the option globals, and one name for a function and a class in one namespace would make
// every user spell out "class Options".
#pragma once

#include "shell/core/settingkeys.h"

#include <QDialog>
#include <QList>
#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace qz::shell::top {

class Options : public QDialog {
    Q_OBJECT

public:
    explicit Options(QWidget* parent = nullptr);
    ~Options() override;

    // The open window, if any.
    static Options* instance();

    // Fills every control from the settings store; a key that is not stored shows its default.
    void doGetSetting();
    // Writes every control to the store in the save order, sets the main window's caption to
    // the title and refreshes the option globals (DoGetSet) as its last step.
    void doSaveSetting();

    // Tab numbers of tbsOptions (0-based page index).
    enum Page { SystemPage = 0, EntryPage = 1, StockInPage = 2, SalesPage = 3, RetailPage = 4 };

    QTabWidget* tbsOptions = nullptr;
    std::array<QFrame*, 11> fraSample1{};
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdApply = nullptr;

    // 系统设置
    QLineEdit* txtTitle = nullptr;
    QCheckBox* cekAutoBackUp = nullptr;
    QLineEdit* txtPath = nullptr;
    QPushButton* cmdPath = nullptr;
    QCheckBox* cekPrintSetup = nullptr;
    QCheckBox* cekAutoPrintSetup = nullptr;
    QCheckBox* cekPrintXiaoQi = nullptr;
    QPushButton* cmdClear = nullptr;
    QPushButton* ClearYp = nullptr;
    QPushButton* cmdClearDan = nullptr;

    // 单据录入
    QCheckBox* cekHeJia = nullptr;
    QLineEdit* txtShuJia = nullptr;
    QLineEdit* txtShuJia2 = nullptr;
    QLineEdit* txtLingShuJia = nullptr;
    QCheckBox* cekSplashJia = nullptr;
    QCheckBox* cekShuJiaAsShujia2 = nullptr;
    QCheckBox* cekEditYF = nullptr;
    QComboBox* cboKF = nullptr;
    QCheckBox* cekExitSaleMode = nullptr;
    QCheckBox* cekStatus = nullptr;
    QCheckBox* cekDiYuJinJia = nullptr;
    QCheckBox* cekKeHuInfo = nullptr;
    QCheckBox* cekZheKou = nullptr;
    QLineEdit* txtGridRows = nullptr;
    QLineEdit* txtRows = nullptr;

    // The slip pages.
    QComboBox* cboRuKuGeShi = nullptr;
    QPlainTextEdit* txtRuKuTitle = nullptr;
    QPlainTextEdit* txtRuKuShuoMing1 = nullptr;
    QPlainTextEdit* txtRuKuShuoMing2 = nullptr;

    QComboBox* cboSaleGeShi = nullptr;
    QPlainTextEdit* txtSaleTitle = nullptr;
    QPlainTextEdit* txtSaleTitle2 = nullptr;
    QPlainTextEdit* txtSaleShuoMing1 = nullptr;
    QPlainTextEdit* txtSaleShuoMing2 = nullptr;
    QPlainTextEdit* txtSaleShuoMing3 = nullptr;
    QPlainTextEdit* txtSaleShuoMing4 = nullptr;

    QComboBox* cboLinShuGeShi = nullptr;
    QPlainTextEdit* txtLinShuTitle = nullptr;
    QPlainTextEdit* txtLinShuShuoMing1 = nullptr;
    QPlainTextEdit* txtLinShuShuoMing2 = nullptr;

    QComboBox* cboDiaoBoGeShi = nullptr;
    QPlainTextEdit* txtDiaoBoTitle = nullptr;
    QPlainTextEdit* txtDiaoBoShuoMing1 = nullptr;
    QPlainTextEdit* txtDiaoBoShuoMing2 = nullptr;

    QComboBox* cboQingLingGeShi = nullptr;
    QPlainTextEdit* txtQingLingTitle = nullptr;
    QPlainTextEdit* txtQingLingShuoMing1 = nullptr;
    QPlainTextEdit* txtQingLingShuoMing2 = nullptr;

    QComboBox* cboSunHaoGeShi = nullptr;
    QPlainTextEdit* txtSunHaoTitle = nullptr;
    QPlainTextEdit* txtSunHaoShuoMing1 = nullptr;
    QPlainTextEdit* txtSunHaoShuoMing2 = nullptr;

    QComboBox* cboPanDianGeShi = nullptr;
    QPlainTextEdit* txtPanDianTitle = nullptr;
    QPlainTextEdit* txtPanDianShuoMing1 = nullptr;
    QPlainTextEdit* txtPanDianShuoMing2 = nullptr;

    QComboBox* cboCaiGouGeShi = nullptr;
    QPlainTextEdit* txtCaiGouTitle = nullptr;
    QPlainTextEdit* txtCaiGouShuoMing1 = nullptr;
    QPlainTextEdit* txtCaiGouShuoMing2 = nullptr;

    QComboBox* cboTuiHuoGeShi = nullptr;
    QPlainTextEdit* txtTuiHuoTitle = nullptr;
    QPlainTextEdit* txtTuiHuoShuoMing1 = nullptr;
    QPlainTextEdit* txtTuiHuoShuoMing2 = nullptr;
    QPlainTextEdit* txtTuiHuoShuoMing3 = nullptr;

public slots:
    void cmdOK_Click();
    void cmdApply_Click();
    void cmdCancel_Click();
    void cmdPath_Click();
    void cmdClear_Click();
    void cmdClearDan_Click();
    void ClearYp_Click();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding {
        SettingKey key;
        QWidget* control;
    };
    // A format box and the text boxes its format enables (0 disables them).
    struct FormatBoxes {
        QComboBox* format;
        QList<QWidget*> boxes;
    };

    void buildSystemPage(QFrame* page);
    void buildEntryPage(QFrame* page);
    QComboBox* addSlipPage(int index, const QStringList& formats, const QString& note);
    QPlainTextEdit* addSlipBox(int index, const QString& label);
    void bind(const SettingKey& key, QWidget* control);
    void tbsOptions_Click(int index);
    void formatChanged(QComboBox* format);
    void cboKF_LostFocus();
    bool rowsBoxLeft(QLineEdit* box);
    bool askClearDocuments(QStringList& headers);

    QList<Binding> m_bindings;
    QList<FormatBoxes> m_formats;
};

} // namespace qz::shell::top

namespace qz::shell {

// The modeless window owned by owner (the main window); an open one is brought to the front.
top::Options* ShowOptions(QWidget* owner);
// The modal window owned by owner with the tab page shown first; returns when it closes.
// When the modeless window is open already, it shows that page there instead.
void ShowOptionsModal(QWidget* owner, int page = top::Options::SystemPage);

} // namespace qz::shell
