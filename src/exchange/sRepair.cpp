#include "exchange/sRepair.h"
#include "exchange/repairoutcome.h"
#include "exchange/staleseats.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/waithook.h"
#include "platform/ui/looptop.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>

namespace qz::exchange {

namespace {

constexpr int ProgressMax = 1000;
constexpr int MaxFindingsShown = 20;

} // namespace

sRepair::sRepair(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(ui::TwipsSize(5160, 1440, ui::TwipsPerPixel(this)));

    LblTip = new QLabel(QStringLiteral("正在核实数据结构:"), this);
    LblTip->setGeometry(ui::TwipsRect(this, 240, 180, 4680, 285));
    LblDbObj = new QLabel(this);
    LblDbObj->setGeometry(ui::TwipsRect(this, 240, 525, 4680, 285));
    Prb = new QProgressBar(this);
    Prb->setGeometry(ui::TwipsRect(this, 240, 900, 4680, 285));
    Prb->setRange(0, ProgressMax);
    Prb->setTextVisible(false);
    Prb->hide();
}

void sRepair::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    if (!m_started) {
        m_started = true;
        QTimer::singleShot(0, this, [this] { Form_Activate(); });
    }
}

void sRepair::closeEvent(QCloseEvent* event)
{
    if (m_working)
        event->ignore(); // the operator cannot stop it halfway
    else
        QDialog::closeEvent(event);
}

void sRepair::reject()
{
    if (!m_working)
        QDialog::reject();
}

void sRepair::showName(const QString& name)
{
    LblDbObj->setText(name);
    ui::TurnEventLoop();
}

void sRepair::Form_Activate()
{
    const QString path = data::session().DataFilePath;
    QStringList findings;
    {
        // However the work ends, the clerk gets the cursor back and the window can be closed.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        LblTip->setText(QStringLiteral("正在核实当前数据结构:..."));
        try {
            findings = DoRepairDb(path);
        } catch (...) {
            // The maintenance itself refuses whatever stops it; what is left (a check or a walk
            // that failed some other way) is told as a refusal would be.
            m_repair = data::MaintenanceResult();
            m_repair.message = QStringLiteral("修复数据失败：") + data::ErrorText(data::CurrentError());
            findings.clear();
        }
    }

    // Done is said only of a file that was rebuilt whole and found sound; otherwise the operator
    // learns why, what was lost, what was written anew and what the check found, in boxes that
    // stay until read.
    if (!m_repair.keptOriginal.isEmpty())
        AnswerLostRows(m_repair, path, this);
    else if (!m_repair.ok)
        alerts::DisplayAlert(this, m_repair.message, 3000, alerts::AlertSoundStop);
    const bool writtenAnew = ShowWrittenAnew(
        QStringLiteral("数据 '") + path + QStringLiteral(" '已重建，以下数据已重新写入，请核对："), m_repair, this);
    if (!findings.isEmpty()) {
        QStringList shown = findings.mid(0, MaxFindingsShown);
        if (findings.size() > MaxFindingsShown)
            shown << QStringLiteral("……");
        ui::MsgBox(QStringLiteral("数据 '") + path + QStringLiteral(" '检查发现以下问题:\n") + shown.join(QLatin1Char('\n')),
                   ui::OkOnly | ui::Exclamation, QString(), this);
    } else if (m_repair.ok && !writtenAnew) {
        alerts::DisplayAlert(this, WithNotice(QStringLiteral("数据 '") + path + QStringLiteral(" '已修复完毕!"), m_repair),
                             3000, alerts::AlertSoundNotice);
    }
    close();
}

QStringList sRepair::DoRepairDb(const QString& sRepairPath)
{
    m_working = true;
    const auto stopped = qScopeGuard([this] { m_working = false; });
    const QStringList clearSeats = ConfirmStaleSeats(data::StaleSeatsOf(sRepairPath), this);
    {
        // The repair of a large, much damaged file takes a while: the window says what it reads
        // and keeps repainting. Nothing the clerk types reaches it meanwhile.
        data::SetMaintenanceProgressHook([this](const QString& doing) {
            LblDbObj->setText(doing);
            ui::TurnEventLoop(QEventLoop::ExcludeUserInputEvents);
        });
        const dao::WorkHook before =
            dao::SetWorkHook([] { ui::TurnEventLoop(QEventLoop::ExcludeUserInputEvents); });
        const auto restore = qScopeGuard([&] {
            data::SetMaintenanceProgressHook({});
            dao::SetWorkHook(before);
        });
        m_repair = data::RepairDataFileInPlace(sRepairPath, clearSeats);
        // Objects the program does not make are left out only when the user agrees to each.
        if (!m_repair.ok && !m_repair.objects.isEmpty() && ConfirmRebuildWithout(sRepairPath, m_repair.objects, this))
            m_repair = data::RepairDataFileInPlace(sRepairPath, clearSeats, m_repair.objects);
    }

    Prb->setValue(0);
    Prb->show();
    ui::TurnEventLoop();

    try {
        auto db = data::OpenWithDataKey(sRepairPath, true);
        const QStringList tables = db->tableNames();
        const double step = tables.isEmpty() ? 0.0 : double(ProgressMax) / tables.size();
        for (int n = 1; n <= tables.size(); ++n) {
            const QString& table = tables.at(n - 1);
            for (const dao::FieldInfo& field : db->columns(table))
                showName(field.name);
            for (const dao::IndexInfo& index : db->indexes(table))
                for (const QString& column : index.columns)
                    showName(column);
            Prb->setValue(qRound(step * n));
        }
    } catch (const dao::EngineError&) {
        // What cannot be read is left to the check below, which names it.
    }

    return data::CheckDataFile(sRepairPath);
}

} // namespace qz::exchange
