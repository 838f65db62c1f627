// The login window: finds and opens the data file, lets an operator log in with a password and
// registers the seat; instead of logging in it can relocate the data file, run the repair window,
// restore a backup or repair and compact the file. The main window shows it modally once:
// `fEnter(host, this).exec()`, then reads how it ended from the flags it set on the host.
#pragma once

#include <QDialog>
#include <QString>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qz::shell {

class LoginHost;

class fEnter : public QDialog {
    Q_OBJECT

public:
    // Window sizes in twips: the width, and the height collapsed, at the first start, expanded.
    static constexpr int WindowWidth = 5580;
    static constexpr int CollapsedHeight = 2100;
    static constexpr int FirstStartHeight = 2718;
    static constexpr int ExpandedHeight = 5160;

    // Loads at once: reads the saved location and opens the data file (asking and showing the
    // file dialog as needed). When the load gives up the program is to end: the host's unload
    // flag is set and exec() returns at once.
    explicit fEnter(LoginHost& host, QWidget* parent = nullptr);
    ~fEnter() override;

    int exec() override;

    // The height in twips of the state the window is in (one of the three above).
    int heightTwips() const { return m_heightTwips; }
    // The load, a reopening or a restore ended the program; the window is closed.
    bool programEnded() const { return m_programEnded; }

    // The window's own events, public so that tests drive them as the window system would.
    // Form_Activate runs when the window becomes the program's active window: at its first
    // show and whenever a window of the program that lay over it closes.
    void Form_Activate();
    void Form_DblClick();
    void cboCZY_Click();
    void cmdOk_Click();
    void cmdCancel_Click();
    void cmdOptions_Click();
    void cmdPath_Click();

    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr; // "操作员:"
    QLabel* Label2 = nullptr; // "口 令:"
    QComboBox* cboCZY = nullptr;
    QLineEdit* txtId = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdOptions = nullptr;
    QLabel* lblFistTip = nullptr;
    QGroupBox* Frame2 = nullptr;
    std::array<QRadioButton*, 4> optDo{};
    QLabel* lblVer = nullptr;
    QLabel* lblPath = nullptr;
    QPushButton* cmdPath = nullptr;

    // The password box's tag: "T" after the first silent OK with an empty password.
    QString txtIdTag;

protected:
    void showEvent(QShowEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void reject() override; // Esc and the close box cancel, as cmdCancel does

private:
    void buildControls();
    void setHeightTwips(int twips);
    void Form_Load();
    void fillOperators();
    void showVersion(const QString& prefix);
    QString GetStoreName();
    void clearOperatorChoice();
    // Opens the data file again after the shared objects went stale; false when it did not open
    // (the program may have been ended).
    bool reopenDataFile();
    void endProgram();

    void okSteps();
    void runRepairWindow();
    void runRestoreWindow();
    void runRepairCommand();
    void logIn();
    void autoRepair();

    LoginHost& m_host;
    double m_tpp = 15.0;
    int m_heightTwips = 0;
    bool m_programEnded = false;
    bool m_centred = false;
    // Automatic reopenings of the data file left to each handler, for the window's lifetime.
    int m_chooseRetries = 0;
    int m_okRetries = 0;
};

} // namespace qz::shell
