// The repair window: rebuilds the data file in place from the program's own statements, walks
// its tables, columns and indexes name by name, then checks it. Shown modally by the login window while the data
// file is closed there; it runs once when first shown and closes itself.
#pragma once

#include "data/filemaintenance.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QProgressBar;

namespace qz::exchange {

class sRepair : public QDialog {
    Q_OBJECT

public:
    explicit sRepair(QWidget* parent = nullptr);

    // Rebuilds and walks the data file at sRepairPath; returns the integrity check's findings
    // (empty when the file is sound). The rebuild's outcome is repairResult().
    QStringList DoRepairDb(const QString& sRepairPath);
    const data::MaintenanceResult& repairResult() const { return m_repair; }

    QLabel* LblTip = nullptr;
    QLabel* LblDbObj = nullptr;
    QProgressBar* Prb = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Form_Activate();
    void showName(const QString& name);

    data::MaintenanceResult m_repair;
    bool m_started = false;
    bool m_working = false;
};

} // namespace qz::exchange
