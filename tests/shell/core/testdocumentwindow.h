// A small document window for the tests of the shared menus and the active-document reference:
// a real window with a line grid (and, under the sales caption, the cost grid) that keeps the
// document windows' rules for padding and numbering its rows.
#pragma once

#include "platform/ui/datacontrol.h"
#include "platform/ui/flexgrid.h"
#include "shell/core/activedocument.h"

#include <QLineEdit>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

namespace qz::test {

class TestDocumentWindow : public QWidget, public shell::DocumentWindow {
public:
    static constexpr int MinRows = 5; // heading row included

    explicit TestDocumentWindow(const QString& caption, QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setWindowTitle(caption);
        auto* layout = new QVBoxLayout(this);
        m_txtDanHao = new QLineEdit(this);
        m_mfG = new ui::FlexGrid(this);
        m_dta = new ui::DataControl(this);
        layout->addWidget(m_txtDanHao);
        layout->addWidget(m_mfG);
        layout->addWidget(m_dta);
        m_mfG->setCols(4);
        m_mfG->setTextMatrix(0, 1, QStringLiteral("编码"));
        m_mfG->setTextMatrix(0, 2, QStringLiteral("名称"));
        m_mfG->setTextMatrix(0, 3, QStringLiteral("数量"));
        if (caption == shell::DocumentCaption(shell::DocumentKind::Sale)) {
            m_mfg2 = new ui::FlexGrid(this);
            m_mfg2->setCols(5);
            m_mfg2->hide();
        }
        SetFistColNum();
        resize(480, 320);
    }

    // Fills the data rows with these codes (column 1), names "n<i>" (column 2), and, on the
    // cost grid, "c<i>" in columns 1 to 4, i the row the code was written to.
    void setLines(const QStringList& codes)
    {
        m_mfG->setRows(int(codes.size()) + 1);
        if (m_mfg2)
            m_mfg2->setRows(int(codes.size()) + 1);
        for (int i = 0; i < codes.size(); ++i) {
            m_mfG->setTextMatrix(i + 1, 1, codes[i]);
            m_mfG->setTextMatrix(i + 1, 2, QStringLiteral("n%1").arg(i + 1));
            if (m_mfg2)
                for (int c = 1; c <= 4; ++c)
                    m_mfg2->setTextMatrix(i + 1, c, QStringLiteral("c%1").arg(i + 1));
        }
        SetFistColNum();
    }

    QStringList column(int col, bool costGrid = false) const
    {
        const ui::FlexGrid* grid = costGrid ? m_mfg2 : m_mfG;
        QStringList texts;
        for (int r = 1; grid && r < grid->rows(); ++r)
            texts.append(grid->textMatrix(r, col));
        return texts;
    }

    int clears = 0;
    int numberings = 0;
    bool editing = false;

    // DocumentBrowser
    ui::DataControl& dataControl() override { return *m_dta; }
    bool& bEdit() override { return editing; }
    void DoSplash() override {}

    // DocumentWindow
    QWidget* window() override { return this; }
    ui::FlexGrid* mfG() override { return m_mfG; }
    QLineEdit* txtDanHao() override { return m_txtDanHao; }
    ui::FlexGrid* mfg2() override { return m_mfg2; }
    void DoClear() override
    {
        ++clears;
        m_mfG->setRows(1);
        if (m_mfg2)
            m_mfg2->setRows(1);
        SetFistColNum();
    }
    void SetFistColNum() override
    {
        ++numberings;
        if (m_mfG->rows() < MinRows)
            m_mfG->setRows(MinRows);
        for (int r = 1; r < m_mfG->rows(); ++r)
            m_mfG->setTextMatrix(r, 0, QString::number(r));
        if (m_mfg2)
            m_mfg2->setRows(m_mfG->rows());
    }
    void CltVisible(bool) override {}
    bool FindYaoPingZiLiao(const QString&, const QString&) override { return false; }

private:
    ui::FlexGrid* m_mfG;
    ui::FlexGrid* m_mfg2 = nullptr;
    QLineEdit* m_txtDanHao;
    ui::DataControl* m_dta;
};

} // namespace qz::test
