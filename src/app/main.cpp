// qzgsp: the program. Opens the data file beside the program and says what it found.
#include "data/passwords.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/os/fileexists.h"
#include "platform/os/programfolder.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>

namespace {

QString describeDataFile(const QString& path)
{
    if (!qz::os::FileExists(path))
        return QStringLiteral("找不到数据文件：%1").arg(QDir::toNativeSeparators(path));
    try {
        std::unique_ptr<qz::dao::Database> db;
        try {
            db = qz::dao::Database::open(path, qz::data::MainPassword());
        } catch (const qz::dao::EngineError& e) {
            if (e.number() != qz::dao::ErrorNumber::WrongPassword)
                throw;
            db = qz::dao::Database::open(path, qz::data::FallbackPassword());
        }
        const QString ver = db->scalar(QStringLiteral("SELECT \"Ver\" FROM \"System\"")).toString();
        return QStringLiteral("已打开数据文件：%1\n数据版本：%2").arg(QDir::toNativeSeparators(path), ver);
    } catch (const qz::dao::EngineError& e) {
        return QStringLiteral("错误号：%1\n%2").arg(e.number()).arg(e.text());
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString title = QStringLiteral("瑞远医药进销存及GSP达标软件");
    QApplication::setApplicationDisplayName(title);

    QMainWindow window;
    window.setWindowTitle(title);
    auto* label = new QLabel(describeDataFile(qz::os::ProgramFolder() + QStringLiteral("/qzData.dat")));
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(24);
    window.setCentralWidget(label);
    window.resize(640, 240);
    window.show();
    return app.exec();
}
