#include "platform/ErrorReport.h"

#include "platform/AppInfo.h"
#include "platform/Dialogs.h"

QString ErrorReportText(const QString& description, const QString& label, int line)
{
    return description + QStringLiteral("\r\n") + QStringLiteral("in ") + label + QLatin1Char(' ') +
           QStringLiteral("at line ") + QString::number(line) + QStringLiteral("\r\r") +
           QStringLiteral("Please email screenshot of this message to ") + AppInfo::SupportEmail();
}

void ShowErrorReport(const QString& description, const QString& label, int line)
{
    CurrentDialogs().MsgBox(ErrorReportText(description, label, line), vb::OKOnly | vb::Exclamation,
                            QStringLiteral("Application Error"));
}

void StepRunner::Report(const QString& description)
{
    ++failures;
    ShowErrorReport(description, label, lastLine);
}
