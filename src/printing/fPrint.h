// The print set-up and preview window of a slip job (fPrint): page 1 on a picture of the form
// at two thirds of its size, with the top and left offsets, the preview zoom and overlay
// printing of the job's mode, which it stores in the mode's "Print" section when it closes.
// It prints the whole job from here and opens the printer set-up.
#pragma once

#include "printing/printstate.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace qz::printing {

class TblPrint;

class fPrint : public QDialog {
    Q_OBJECT

public:
    // job's settings are loaded (SetInfo) when the window is made; printerSetup opens the
    // program's printer set-up (设置 &S).
    fPrint(TblPrint& job, std::function<void()> printerSetup, QWidget* parent = nullptr);
    ~fPrint() override;

    // Sizes and centres the paper for the form of the mode and sets the preview scale.
    void ResizePaper();
    // Writes the mode's eight set-up keys.
    void SaveSet();

    const PrintState& state() const { return m_state; }

    QSpinBox* txtTop = nullptr;
    QSpinBox* txtLeft = nullptr;
    QSpinBox* txtBi = nullptr;
    QCheckBox* cekSize = nullptr;
    QLineEdit* txtSize[2] = {nullptr, nullptr};
    QLabel* lblSize[2] = {nullptr, nullptr};
    QCheckBox* cekTaoDa = nullptr;
    QCheckBox* cekSale = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdSetup = nullptr;
    QPushButton* cmdClose = nullptr;
    QWidget* Picture1 = nullptr; // the desk
    QWidget* picP = nullptr;     // the paper

    // The paper's page 1 as drawn (for the window's painting and for tests).
    void paintPaper(QPainter& painter);
    void paintDesk(QPainter& painter);

protected:
    void done(int result) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void centrePaper();
    void cmdPrint_Click();
    void cmdSetup_Click();
    void cekSize_Click();
    bool txtSize_Validate(int index);

    TblPrint& m_job;
    std::function<void()> m_printerSetup;
    PrintState m_state;
    bool m_saved = false;
};

// Makes fPrint the preview of every print job (TblPrint::doSetup): modal, maximised, owned by
// the main window. printerSetup is the main menu's 打印设置.
void RegisterPrintPreview(std::function<void()> printerSetup);

} // namespace qz::printing
