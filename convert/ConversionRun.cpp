// "Start Converting": every listed book becomes a PDF through the converter, then numbered page
// images through the page-image stage, in the chosen folder or beside its source.
#include "convert/ConversionRun.h"

#include "app/Form1.h"

#include "controls/OptionButton.h"
#include "controls/ProgressBar.h"
#include "convert/PDF.h"
#include "convert/Provisioning.h"
#include "convert/modProcess.h"
#include "controls/ListView.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Events.h"
#include "platform/Pointer.h"
#include "platform/WorkFolder.h"
#include "util/FolderBrowsing.h"
#include "util/Main.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSet>

#include <cmath>

namespace {

// The last non-empty line a program wrote to its error output file.
QString LastLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QByteArray line = it->trimmed();
        if (!line.isEmpty())
            return QString::fromUtf8(line);
    }
    return {};
}

// The image name prefix for a book: its stem, with " (2)", " (3)", ... when an earlier book of this
// run already wrote images under that stem into the same folder.
QString UniquePrefix(QSet<QString>& used, const QString& folder, const QString& stem)
{
    const QString base = QDir::cleanPath(folder) + QLatin1Char('/');
    QString prefix = stem;
    for (int k = 2; used.contains(base + prefix); ++k)
        prefix = stem + QStringLiteral(" (%1)").arg(k);
    used.insert(base + prefix);
    return prefix;
}

} // namespace

QString NotConvertedMessage(const QStringList& failures, int total)
{
    if (failures.isEmpty())
        return QStringLiteral("Done.");
    return QStringLiteral("Done.\n\nNot converted (%1 of %2):\n").arg(failures.size()).arg(total) +
           failures.join(QLatin1Char('\n'));
}

void Form1::PushButton2_Click()
{
    StepRunner r(QStringLiteral("Form1"), QStringLiteral("PushButton2_Click"));
    QString work;
    QStringList failures;
    QSet<QString> usedPrefixes;
    int32_t n = 0;

    if (!r.Test(100, [&] { return !IsConverting; }))
        return;
    IsConverting = true;
    if (!r.Test(102, [&] { return ListView1->Count() > 0; })) {
        MsgBox(QStringLiteral("No files added."));
        IsConverting = false;
        return;
    }
    if (!r.Test(104, [&] { return FolderExists(Text1->text()) || Option2->isChecked(); })) {
        MsgBox(QStringLiteral("Folder does not exist. Please select another folder."));
        IsConverting = false;
        return;
    }
    r.Step(106, [&] {
        SetMousePointer(pointer::Busy);
        DoEvents();
        ProgressBar1->SetText(QStringLiteral("Processing.. please wait patiently.."));
    });
    r.Step(108, [&] { work = WorkFolder(); });
    if (!work.isEmpty())
        ProvisionConverter(r, work);

    r.Step(122, [&] { n = ListView1->Count(); });
    for (int32_t i = 1; i <= n && work.isEmpty(); ++i)
        failures.append(ListView1->ItemText(i) + QStringLiteral(" - the work folder could not be made"));
    for (int32_t i = 1; i <= n && !work.isEmpty(); ++i) {
        QString source, destination, prefix, pdf;
        CommandLine command;
        int32_t exitCode = 0;
        bool haveSource = false;

        r.Step(124, [&] {
            DoEvents();
            SetMousePointer(pointer::Busy);
        });
        // A position the list no longer has is skipped; no other book is converted in its place.
        r.Step(126, [&] {
            source = ListView1->ItemText(i);
            haveSource = true;
        });
        if (!haveSource)
            continue;
        r.Step(128, [&] { ProgressBar1->SetValue(static_cast<double>(i) / n * 100); });
        r.Step(130, [&] { ProgressBar1->SetText(QStringLiteral("Processing: ") + GetFileName(source)); });
        r.Step(132, [&] { DoEvents(); });
        r.Step(134, [&] {
            // With neither option selected the results go to the chosen folder, as with Option1.
            destination = Option2->isChecked() ? GetFolderPath(source)
                                               : CollapseBackslashes(Text1->text() + QLatin1Char('/'));
            prefix = UniquePrefix(usedPrefixes, destination, StripExtension(GetFileName(source)));
            // The intermediate PDF stays in the work folder: a user's own PDF is never touched.
            pdf = work + QStringLiteral("/converted.pdf");
            DeleteFileQuiet(pdf);
        });
        r.Step(136, [&] {
            command = {ConverterProgram(work), {source, pdf}, work + QStringLiteral("/converter-errors.txt")};
        });
        r.Step(138, [&] {
            exitCode = ShellAndWait(command, 0, ProgressBar1, ProgressBar1->Text(),
                                    static_cast<int32_t>(std::nearbyint(ProgressBar1->Value())), n);
        });
        r.Step(140, [&] {
            QString reason;
            if (IsExistingFile(pdf)) {
                if (PDF_To_JPG(pdf, destination, prefix) == 0)
                    reason = QStringLiteral("no page images were made");
            } else if (exitCode != 0) {
                QString why = LastLine(command.ErrorOutput);
                if (why.isEmpty())
                    why = exitCode < 0 ? QStringLiteral("it could not be started")
                                       : QStringLiteral("exit status %1").arg(exitCode);
                reason = QStringLiteral("the converter failed: ") + why;
            } else {
                reason = QStringLiteral("no PDF was written");
            }
            DeleteFileQuiet(command.ErrorOutput);
            if (!reason.isEmpty())
                failures.append(source + QStringLiteral(" - ") + reason);
        });
    }
    r.Step(142, [&] {
        if (!work.isEmpty())
            DeleteFolderTree(ConverterFolder(work));
    });
    r.Step(144, [&] {
        SetMousePointer(pointer::Default);
        ProgressBar1->SetValue(0);
        ProgressBar1->SetText(QStringLiteral("Progress Bar"));
    });
    r.Step(146, [&] { MsgBox(NotConvertedMessage(failures, n)); });
    IsConverting = false;
}
