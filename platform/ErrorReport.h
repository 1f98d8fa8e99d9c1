// The common error report and the guarded step runner that handlers use to number their
// statements: a failed statement is reported, then the handler goes on with the next one.
#pragma once

#include "platform/VbError.h"

class Dialogs;

#include <QString>
#include <new>
#include <utility>

namespace ProjectLabel {
// The label every procedure's report names, except the folder scan's.
inline const QString Main = QStringLiteral("Quenlow2021/08/31");
// The folder scan's label.
inline const QString Scan = QStringLiteral("Tarnwick2021/08/31");
} // namespace ProjectLabel

// The report's text: description, CR LF, "in <label> ", "at line <n>", CR CR and the support line.
// `label` is project.module.procedure, e.g. "Quenlow2021/08/31.Form1.Form_Load".
QString ErrorReportText(const QString& description, const QString& label, int line);

// Shows the report in a message box of `dialogs`: titled "Application Error", exclamation icon,
// one OK button. Without dialogs (nullptr: no window) only the description is printed, as one line
// "brindlework: <description>" on the standard error.
void ShowErrorReport(Dialogs* dialogs, const QString& description, const QString& label, int line);

class StepRunner {
public:
    // Failed statements are reported through `dialogs` (nullptr: on the standard error).
    StepRunner(const QString& module, const QString& procedure, Dialogs* dialogs,
               const QString& project = ProjectLabel::Main)
        : label(project + QLatin1Char('.') + module + QLatin1Char('.') + procedure), dialogs(dialogs)
    {
    }

    // Runs numbered statement `line`; an error in it is reported and the handler goes on.
    template <class Statement> void Step(int line, Statement&& statement)
    {
        lastLine = line;
        Guard([&] { statement(); });
    }

    // Tests numbered condition `line`. An error in the test is reported and counts as true,
    // so the handler goes on with the first statement inside the condition.
    template <class Condition> bool Test(int line, Condition&& condition)
    {
        lastLine = line;
        bool result = true;
        Guard([&] { result = condition(); });
        return result;
    }

    // The number of the last statement reached (0 before the first).
    int Line() const { return lastLine; }
    // How many statements failed so far.
    int Failures() const { return failures; }

private:
    template <class Body> void Guard(Body&& body)
    {
        try {
            body();
        } catch (const VbError& e) {
            Report(e.Description);
        } catch (const std::bad_alloc&) {
            Report(ErrorDescription(vbErr::OutOfMemory));
        } catch (const std::exception& e) {
            Report(QString::fromUtf8(e.what()));
        }
    }
    void Report(const QString& description);

    QString label;
    Dialogs* dialogs;
    int lastLine = 0;
    int failures = 0;
};
