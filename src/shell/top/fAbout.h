// The about box: the product name, the running program's version and a notice against
// unauthorised copying. A click anywhere closes it.
#pragma once

#include <QDialog>
#include <QLabel>

namespace qz::shell {

class fAbout : public QDialog {
    Q_OBJECT
public:
    explicit fAbout(QWidget* parent = nullptr);

    // Plays the program's notice sound without waiting for it; silence when it cannot.
    void PlaySound();

    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* lblver;
    QLabel* lbl;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace qz::shell
