// The statistics-sheet content settings "设置统计单内容": one tab per sheet section, one set of
// fields showing the selected tab's stored texts and rows per sheet. Leaving a tab saves it, OK
// saves the shown one, Cancel drops only the shown one's edits. Loaded afresh for every opening.
#pragma once

#include "shell/core/settingkeys.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QTabBar;

namespace qz::reports {

class fSaleSetup : public QDialog {
    Q_OBJECT
public:
    explicit fSaleSetup(QWidget* owner = nullptr);

    // The tabs of Tab1, in order: caption and settings section.
    struct SheetTab {
        QString caption;
        shell::keys::StatisticsSheetKeys keys;
    };
    static const QList<SheetTab>& Tabs();

    // Fills the fields from the remembered section, each key's default where it is missing.
    void GetSet();
    // Writes the fields to the remembered section, as typed.
    void SaveSet();
    QString section() const { return m_keys.GeShi.sectionName(); }

    // Opens a fresh window modally over owner on the tab (its index) and returns when it closes.
    static void ShowModal(int tab, QWidget* owner);

    QTabBar* Tab1;
    QComboBox* cboSaleGeShi;
    QPlainTextEdit* txtSaleTitle;
    QPlainTextEdit* txtSaleShuoMing1;
    QPlainTextEdit* txtSaleShuoMing2;
    QPlainTextEdit* txtSaleShuoMing3;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

private:
    void Tab1_Click(int index);

    shell::keys::StatisticsSheetKeys m_keys;
};

} // namespace qz::reports
