// 近效期药品: the stock batches whose expiry falls within a number of days from today (or that
// have expired), for one room and one drug or group of drugs, listed in the list viewer.
#pragma once

#include "reports/recordquery.h"

#include <QDate>
#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace qz::reports {

struct NearExpiryInput {
    QString days;          // txtTian as typed: its leading number counts ("30天" is 30)
    bool expired = false;  // cekGeQi: the batches expiring today or earlier
    QString room;          // a room code, "" or "所有库房" for all
    QString drug;          // as the record queries read it
};

// The statement over FCKC in 效期 order (ties in stored order): every batch whose expiry is on
// or before today + floor(n) days, bound as `效期 < the day after, 00:00:00`. Nothing (the
// caller focuses the days box) when n is 0 and expired is not set. A limit beyond the calendar
// ("1e9") raises rt::OverflowError.
std::optional<BuiltQuery> BuildNearExpiryQuery(const NearExpiryInput& input, const QDate& today);

class fCHKcJinXiaoQi : public QDialog {
    Q_OBJECT
public:
    explicit fCHKcJinXiaoQi(QWidget* parent = nullptr);

    // The one window, owned by the main window, made on first use and shown.
    static fCHKcJinXiaoQi* showWindow();

    void cekGeQi_Click();
    void cmdOk_Click();

    QLineEdit* txtTian = nullptr;
    QCheckBox* cekGeQi = nullptr;
    QComboBox* cboKF = nullptr;
    QComboBox* cboYiaoPing = nullptr;
    QPushButton* cmdOk = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace qz::reports
