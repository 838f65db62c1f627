// `fZLFenLei`, the drug category window ("药品分类"): the three category levels (大类, 中类,
// 小类) on one tab strip, the shown level's rows in a list and one at a time in the form; the
// chosen 大类 and 中类 become the parents of new rows below them. Opened modally by the drug
// catalogue as its code picker: "获得编码" computes the next free drug code under the chosen
// 小类 (RunPicker). The rules it runs are in categoryrules.h.
#pragma once

#include "lists/recordwindow.h"
#include "masterdata/masterwindow.h"
#include "masterdata/categoryrules.h"

#include <optional>

class QLineEdit;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace qz::masterdata {

class fZLFenLei : public lists::RecordWindow, public OneWindow<fZLFenLei> {
    Q_OBJECT

public:
    explicit fZLFenLei(QWidget* owner = nullptr);
    ~fZLFenLei() override;

    // The catalogue's code button: the window (taken over when open) shown modally as the
    // picker. The code computed during this show, or nothing when the picker was closed
    // without one. The window is closed afterwards.
    static std::optional<QString> RunPicker();

    // --- Public operations ---
    using RecordWindow::FindBanHao;
    // "共:n 条; 第 k 条", the highlighted list item and the chosen 大类 or 中类.
    void SetDtaCaption();
    bool CheckEnabled();

    CategoryLevel level() const { return m_level; }
    // The chosen parents: the Tags of txtDaLei and txtZhongLei.
    QString chosenDaLei() const;
    QString chosenZhongLei() const;

    bool bAsGetNum = false;
    QString sReturn;

    // --- Controls ---
    QTabBar* tbsOptions;
    QTreeWidget* lvw;
    QLineEdit* txtDaLei;
    QLineEdit* txtZhongLei;
    QLineEdit* txtBanHao;
    QLineEdit* txtMingCheng;
    QLineEdit* txtBeiZhu;
    QPushButton* cmdGetBanHao;

signals:
    void hidden();

protected:
    void loadRows() override;
    void allRows() override;
    void listRows() override;
    void SetEditMode(Mode mode) override;
    void beginAdd() override;
    void beginEdit() override;
    bool saveRecord(Mode mode) override;
    QString deleteQuestion() const override;
    void deleteRecord(dao::Recordset& rs) override;
    void rowDeleted() override;
    void rowsReadAgain() override;
    // A filter's selection widens to the level shown, within the chosen parents.
    std::optional<lists::BoundQuery> widerRows() const override;
    void rowShown() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ShowLevel();
    void LoadLevel();
    // The level's rows into the list (lvw), nothing highlighted.
    void fillList();
    void tabClicked(int index);
    void listClicked(QTreeWidgetItem* item);
    void cmdFindClick();
    void cmdGetBanHaoClick();
    void selectTab(CategoryLevel level);
    void setHighlight(QTreeWidgetItem* item, bool on);

    CategoryLevel m_level = CategoryLevel::DaLei;
    QTreeWidgetItem* m_highlighted = nullptr;
    bool m_counted = false;
};

} // namespace qz::masterdata
