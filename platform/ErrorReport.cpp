#include "platform/ErrorReport.h"

#include "platform/AppInfo.h"
#include "platform/Dialogs.h"

#include <cstdio>

QString ErrorReportText(const QString& description, const QString& label, int line)
{
    return description + QStringLiteral("\r\n") + QStringLiteral("in ") + label + QLatin1Char(' ') +
           QStringLiteral("at line ") + QString::number(line) + QStringLiteral("\r\r") +
           QStringLiteral("Please email screenshot of this message to ") + AppInfo::SupportEmail();
}

void ShowErrorReport(Dialogs* dialogs, const QString& description, const QString& label, int line)
{
    if (!dialogs) {
        // The description's first line, as the report's first line would show it; a reader that
        // went away (EPIPE) loses the line, and the run goes on.
        const QString shown = ShownText(description.section(QStringLiteral("\r\n"), 0, 0));
        std::fputs((QStringLiteral("brindlework: ") + shown + QLatin1Char('\n')).toUtf8().constData(), stderr);
        std::fflush(stderr);
        return;
    }
    dialogs->MsgBox(ErrorReportText(description, label, line), vb::OKOnly | vb::Exclamation,
                    QStringLiteral("Application Error"));
}

void StepRunner::Report(const QString& description)
{
    ++failures;
    ShowErrorReport(dialogs, description, label, lastLine);
}
