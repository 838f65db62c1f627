// `fZLMingLu`, the drug catalogue window ("药品名录"): one drug of `药品名录` at a time, with the
// guided walk that proposes a new drug's code and defaults, the unit and pack-ratio rules,
// the pinyin initials and the dosage form; the one place where a drug's code, units or pack
// ratio change (the batch stock converted, renamed and re-keyed, the document lines given the
// new code or whole unit, in one transaction). Opened from the menu, from the list viewer in catalogue mode and from the
// reports' data tree view (FindBanHao). The rules it runs are in catalogrules.h.
#pragma once

#include "lists/recordwindow.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QVariant>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace qz::masterdata {

class fZLMingLu : public lists::RecordWindow {
    Q_OBJECT

public:
    explicit fZLMingLu(QWidget* owner = nullptr);
    ~fZLMingLu() override;

    // The one catalogue window: made on first use (owned by the main window, gone when
    // closed); making it loads it, shows it and brings up the drug shown last.
    static fZLMingLu* instance();
    static bool exists();
    // The menu's 药品名录: the window shown modeless and focused.
    static void ShowFromMenu();

    // --- Public operations ---
    // The unit and ratio rules; writes the four prices into a row being added. True: passed.
    bool checkZhengSanBi();
    using RecordWindow::FindBanHao;
    void DoCancelUpdate() override;
    using RecordWindow::SetDtaCaption;
    void ControlsEnabled(bool bEnabled) override;
    // Empties the visit marks of the boxes the confirm check visits.
    void ClearTag();
    // The confirm check of a new drug: walks the boxes one Enter at a time.
    bool CheckEnabled();

    qint32 LastCode = 0;
    QString OldCode;
    float OldRatio = 0;

    // --- Controls ---
    QLabel* lblTitle[3];
    QLineEdit* txtBanHao;
    QPushButton* cmdCheckBanHao;
    QLineEdit* txtMingCheng;
    QLineEdit* txtSPM;
    QLineEdit* txtJiXing;
    QLineEdit* txtPingYin;
    QLineEdit* txtGuiGe;
    QComboBox* cboPiWen;
    QComboBox* cboGuiGe;
    QLineEdit* txtQiYe;
    QLineEdit* txtChanDi;
    QComboBox* cboZhengLiang;
    QComboBox* cboSanLiang;
    QLineEdit* txtZhengSanBi;
    QLineEdit* txtBaoZhang;
    QPushButton* cmdTip;
    QLineEdit* txtRuKuJia;
    QLineEdit* txtChuKuJia;
    QLineEdit* txtChuKuJia2;
    QLineEdit* txtLingShu;
    QLineEdit* txtShangXian;
    QLineEdit* txtXiaXian;
    QCheckBox* cekNoPiHao;

protected:
    void loadRows() override;
    void SetEditMode(Mode mode) override;
    void beginAdd() override;
    void beginEdit() override;
    bool saveRecord(Mode mode) override;
    void saveFailed(Mode mode) override;
    QString deleteQuestion() const override;
    // The delete's refusal has its own message.
    bool mayDelete() override;
    void deleteFailed() override;
    void rowShown() override;
    void closing() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showPrices();
    void proposeDosageForm();
    void cmdCheckBanHaoClick();
    void cmdTipClick();
    void noExpiryClicked(bool checked);
    // leaving: the row is left whatever it shows next.
    void storeNoExpiryTick(bool leaving);
    QHash<QString, QVariant> rowValues() const;
    // The columns of rowValues() whose box the user changed since the row was shown.
    QHash<QString, QVariant> changedValues() const;
    // The boxes the window fills itself (prices, limits), by column, with their text when the
    // edit began (the limits as checkZhengSanBi rewrites them).
    QHash<QString, QPair<QLineEdit*, QString>> m_ownBoxesAtEdit;

    // A tick given to 无批号 in browse mode, stored when its row is left.
    struct Tick {
        QString code;
        bool checked = false;
    };
    std::optional<Tick> m_tick;
};

} // namespace qz::masterdata
