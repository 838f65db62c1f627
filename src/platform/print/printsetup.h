// The printer set-up (打印设置): shows the choice in force — the printer or the PDF file, the
// paper and the orientation — and the state of the printer chosen (gone, paused, not
// answering, a raw queue that prints no pages), and changes the choice only when the clerk
// presses 确定 having changed something. 取消, Esc and closing change nothing.
// The printers are those the spooler named last, and a printer's state is asked off the
// window's thread and shown when it answers, so the dialog opens at once whatever the service
// does; a test drives it through a SpoolerScript, which answers at once.
#pragma once

#include "platform/print/sharedprinter.h"
#include "platform/print/spooler.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qz::print {

class PrintSetupDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PrintSetupDialog(QWidget* parent = nullptr);

    // The choice the boxes stand for, made from the one in force: only what the clerk changed
    // differs from it.
    PrintChoice choice() const;
    // Whether cboPrinter stands on the PDF file entry.
    bool toFile() const;
    // Whether its 确定 changed the choice in force.
    bool changed() const { return m_changed; }

    QComboBox* cboPrinter = nullptr;
    QLabel* lblState = nullptr;
    QLineEdit* txtFile = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QComboBox* cboPaper = nullptr;
    QRadioButton* optPortrait = nullptr;
    QRadioButton* optLandscape = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void accept() override;

private:
    // The printers as the service named them last, and the choice's among them.
    void fillPrinters();
    void printerChanged();
    void showState(const QString& state);
    void browse();

    PrintChoice m_shown;     // the choice in force when the dialog opened
    QString m_shownPrinter;  // the printer it stood on then
    int m_shownPaper = -1;   // and the paper
    QString m_gone;          // the chosen printer, when the spooler no longer knows it
    ServiceState m_service = ServiceState::Running; // as the print service answered at the opening
    PrinterList m_list;         // the printers shown, as the service named them
    int m_stateAsked = 0;       // the printer's state asked last: an older answer is not shown
    bool m_filling = false;
    bool m_picked = false;      // the clerk picked an entry: a list that comes later leaves it
    bool m_proposeFile = false; // a switch to the file entry proposes a file (not the opening)
    bool m_changed = false;
};

// The save box 打印设置 offers for printing to a PDF file, on `proposed` (a file name, or empty:
// 打印.pdf in the folder last printed into); the file named, or empty when the clerk cancels.
QString AskPdfFile(const QString& proposed, QWidget* parent = nullptr);

// 打印设置 of the main menu and of the slip preview: the dialog, modal over parent; the choice
// changes only by its 确定. True when it changed.
bool ChangePrintSetup(QWidget* parent);

} // namespace qz::print
