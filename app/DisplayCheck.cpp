#include "app/DisplayCheck.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <unistd.h>

namespace {

const char* const ConvertHint = "brindlework --convert converts books without a window";

// A message of Qt's platform plugin, kept back while the plugin starts.
struct KeptMessage {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};

QtMessageHandler passOn = nullptr;
QList<KeptMessage> kept;

void Say(const QString& line)
{
    std::fputs(line.toLocal8Bit().append('\n').constData(), stderr);
    std::fflush(stderr);
}

void PassOn(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (passOn)
        passOn(type, context, text);
    else
        Say(text);
}

void KeepPlatformMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        // Qt's own last words ("Reinstalling the application may fix this problem") mislead: the
        // plugin's first complaint names the cause ("could not connect to display :5").
        QString cause = text.section(QLatin1Char('\n'), 0, 0);
        if (!kept.isEmpty())
            cause = kept.first().text.trimmed();
        Say(QStringLiteral("brindlework: cannot open the window: %1; %2").arg(cause, QLatin1String(ConvertHint)));
        // Qt would abort() once this returns; nothing of the half-made application may run.
        ::_exit(NoDisplayStatus);
    }
    if (context.category && qstrncmp(context.category, "qt.qpa", 6) == 0) {
        kept.append({type, context.file, context.function, context.category, context.line, text});
        return;
    }
    PassOn(type, context, text);
}

} // namespace

QString MissingDisplay()
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return {};
    return QStringLiteral("brindlework: cannot open the window: no display is set (DISPLAY and WAYLAND_DISPLAY "
                          "are empty); %1")
        .arg(QLatin1String(ConvertHint));
}

void HoldPlatformMessages() { passOn = qInstallMessageHandler(KeepPlatformMessages); }

void ReleasePlatformMessages()
{
    qInstallMessageHandler(passOn);
    for (const KeptMessage& m : std::as_const(kept)) {
        const QMessageLogContext context(m.file.constData(), m.line, m.function.constData(), m.category.constData());
        PassOn(m.type, context, m.text);
    }
    kept.clear();
}
