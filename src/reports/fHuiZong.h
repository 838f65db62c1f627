// `fHuiZong` "统计汇总": the modal dialog that picks the document headers of one kind (iTag 1–7)
// by time range, store room and, for kinds 2, 5 and 7, a partner, and either lists them
// ("单据列表") or previews their summary by drug class ("分类统计"). A fresh dialog is made at
// every opening, so its partner list always belongs to its kind.
#pragma once

#include "lists/stockrules.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QString>

class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QPushButton;

namespace qz::reports {

// One document kind of the dialog.
struct SummaryKindInfo {
    int iTag;
    const char* headerTable;
    const char* lineTable;   // "" for stock-taking: no class summary
    const char* caption;     // the dialog's caption
    const char* title;       // SummaryTitle
    const char* roomColumn;  // "" for purchase plans
};
// The kind of iTag, or nullptr outside 1–7.
const SummaryKindInfo* SummaryKindOf(int iTag);

// `BuildSummarySql` without the dialog: the statement (values bound) and SummaryTitle.
struct SummaryStatement {
    lists::BoundQuery query;
    QString title;
};
// room and partner as the boxes hold them; start and end to the minute, both inclusive.
SummaryStatement BuildSummaryStatement(int iTag, const QString& room, const QString& partner,
                                       const QDateTime& start, const QDateTime& end);

// A time picker's minute in the stored form, "yyyy-MM-dd HH:mm:00".
QString MinuteText(const QDateTime& moment);

class fHuiZong : public QDialog
{
    Q_OBJECT

public:
    // frameCaption: the caption of FraOptions ("" leaves "供应商").
    fHuiZong(int iTag, const QString& frameCaption, QWidget* owner = nullptr);
    ~fHuiZong() override;

    // The dialog of a menu command: any earlier one is ended, a new one made and shown modal
    // (without blocking the caller) over owner.
    static fHuiZong* open(int iTag, const QString& frameCaption, QWidget* owner);
    static fHuiZong* loaded();

    int iTag() const { return m_iTag; }
    QString SummaryTitle;

    // `BuildSummarySql`: empty (with the room box focused) when the room box is empty.
    lists::BoundQuery BuildSummarySql();

    void cmdOkClick();
    void cmdTongJiClick();

    // --- Controls ---
    QGroupBox* Frame1;
    QLabel* Label1;
    QComboBox* cbo;
    QLabel* Label3;
    QDateTimeEdit* dtpTimeStart;
    QLabel* Label4;
    QDateTimeEdit* dtpEnd;
    QPushButton* cmdTongJi;
    QPushButton* cmdOk;
    QPushButton* cmdCanCel;
    QGroupBox* FraOptions;
    QComboBox* cboOptions;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Form_Activate();
    void splitRoom();
    void splitPartner();

    int m_iTag;
    static QPointer<fHuiZong> s_current;
};

} // namespace qz::reports
