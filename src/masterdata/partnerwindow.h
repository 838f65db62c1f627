// The customer and supplier windows share one window: the boxes of a partner (code, name,
// telephone, running amount, contact, address, remark), the guided walk that proposes the
// amount's number, and 统计单, the summary by drug category of the partner's documents. What
// differs is a row of PartnerKinds(): table, texts, sizes, and the customer's discount factor
// (its box, its example and its key filter). fZLKeHu and fZLGHS are this window on their row.
#pragma once

#include "lists/stockrules.h"
#include "masterdata/masterwindow.h"

#include <functional>

namespace qz::masterdata {

struct PartnerKind {
    const char* windowName;     // "fZLKeHu"
    const char* table;          // also the title of 列表, 打印 and 预览
    const char* caption;
    const char* title;          // the three shadowed title labels
    const char* codeHint;
    int widthTwips;
    int heightTwips;
    bool discount;              // 折扣系数 box, its example and hints, number keys only
    const char* tipNoun;        // in the buttons' tooltips: "客户资料", "供应单位"
    const char* findTip;        // 过滤's tooltip
    const char* documentTable;  // the documents that name the partner (by name) ...
    const char* partnerColumn;  // ... in this column
    const char* lineTable;      // their lines, summed by category
    const char* summaryLabel;   // the summary's label of the partner
};

// The customer row, then the supplier row.
const PartnerKind& CustomerKind();
const PartnerKind& SupplierKind();

// `PrintCategorySummary` (header query, line table, partner name, label, flag): previews the
// category summary of the documents the header query selects. Set by the reports at start;
// while unset, 统计单 stays disabled.
using CategorySummary = std::function<void(const lists::BoundQuery& headerQuery, const QString& lineTable,
                                           const QString& partner, const QString& label, bool flag)>;
CategorySummary& PrintCategorySummaryHook();

// The header query of 统计单: the partner's documents, the name bound (so any quote in it
// matches literally).
lists::BoundQuery PartnerDocumentsQuery(const PartnerKind& kind, const QString& name);

class PartnerWindow : public MasterWindow {
    Q_OBJECT

public:
    const PartnerKind& kind() const { return m_kind; }

    // --- Public operations ---
    using RecordWindow::DoCancelUpdate;
    using RecordWindow::SetDtaCaption;
    using RecordWindow::ControlsEnabled;
    // Empties the visited marks of 电话, 发生金额, (折扣系数,) 联系人 and 地址.
    void ClearTag();
    using RecordWindow::FindBanHao;

    // --- Controls ---
    QLineEdit* txtBanHao;
    QLineEdit* txtMingCheng;
    QLineEdit* txtTel;
    QLineEdit* txtMony;
    QLineEdit* txtYouHui = nullptr; // customers only
    QLineEdit* txtConnec;
    QLineEdit* txtAddress;
    QLineEdit* txtBeiZhu;
    QLabel* lblHint;
    QLabel* lblYouHuiHint = nullptr; // customers only
    QLabel* lblTip = nullptr;        // customers only: the factor's example
    QPushButton* cmdfukuandan;

    static const QString DefaultTip;

protected:
    PartnerWindow(const PartnerKind& kind, QWidget* owner);

    QList<QWidget*> taggedBoxes() const override;
    QList<WalkStep> walkSteps() const override;
    void SetEditMode(Mode mode) override;
    QString deleteQuestion() const override;
    void rowShown() override;
    void changeEvent(QEvent* event) override;

private:
    void showFactor();
    void factorChanged();
    void cmdfukuandanClick();

    const PartnerKind& m_kind;
};

} // namespace qz::masterdata
