// The splash window: the program's first window. Its load forms the settings application
// name, sets the program title and shows the version; its timer loads the main window, which
// closes the splash once it is up (the tenth tick closes it when the main window never came).
#pragma once

#include <QLabel>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace qz::shell {

class fSplash : public QWidget {
    Q_OBJECT
public:
    explicit fSplash(QWidget* parent = nullptr);
    ~fSplash() override;

    // The load steps, ending by showing the window. False when an error was answered with
    // "stop": the splash is closed and the program ends at once.
    bool Form_Load();

    // One tick of `Timer1`: loads the main window when it is not loaded, counts, and closes
    // the splash at the tenth tick. Public so that a test drives the timer itself.
    void Timer1_Timer();
    int tickCount() const { return m_ticks; }

    // While true, a click or a key press on the splash closes it.
    bool bUnload = false;

    // What loading the main window means; the program loads fMain. Tests put a stand-in here.
    using MainLoader = std::function<void()>;
    static void setMainLoader(MainLoader loader);

    // The splash being shown, if any: the main window closes it when it is up.
    static fSplash* current();

    // The window size in twips for the screen's twips per pixel.
    static QSize sizeForTwipsPerPixel(int twipsPerPixel);

    QTimer* Timer1;
    QLabel* Label3;
    QLabel* Label8;
    QLabel* Label2;
    QLabel* Label6;
    QLabel* Label5;
    QLabel* Label4;
    QLabel* lblVer;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void placeControls();

    qint16 m_ticks = 0;
    double m_tpp = 15.0;
    static MainLoader s_loader;
    static QPointer<fSplash> s_current;
};

} // namespace qz::shell
