#include "shell/core/programapplication.h"

#include "data/errorreport.h"

#include <QByteArray>
#include <QEvent>
#include <QMetaEnum>

#include <cstdio>

namespace qz::shell {

ProgramApplication::ProgramApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool ProgramApplication::notify(QObject* receiver, QEvent* event)
{
    // Taken before the handler runs: it may delete its receiver before it throws.
    const char* receiverClass = receiver ? receiver->metaObject()->className() : "no receiver";
    const int eventType = event ? int(event->type()) : 0;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const data::ErrorInfo error = data::CurrentError();
        const char* typeName = QMetaEnum::fromType<QEvent::Type>().valueToKey(eventType);
        const QByteArray detail = QStringLiteral("qzgsp: an exception escaped the handler of a %1 event to a %2: %3 %4\n")
                                      .arg(typeName ? QString::fromLatin1(typeName) : QString::number(eventType))
                                      .arg(QString::fromLatin1(receiverClass))
                                      .arg(error.number)
                                      .arg(error.description)
                                      .toUtf8();
        std::fputs(detail.constData(), stderr);
        std::fflush(stderr);
        // A close whose handler failed has not been through what the window does before it goes
        // (saving what it holds, or refusing): the window stays, as it would after a refusal.
        if (eventType == QEvent::Close && event)
            event->ignore();
        data::ShowError(0, error);
        return false;
    }
}

} // namespace qz::shell
