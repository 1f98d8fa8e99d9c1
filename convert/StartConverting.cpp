// "Start Converting": the window's checks, then the conversion run over the file list, then the
// final message.
#include "app/Form1.h"

#include "controls/OptionButton.h"
#include "controls/ProgressBar.h"
#include "convert/ConversionRun.h"
#include "controls/ListView.h"
#include "convert/ImageOptions.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Events.h"
#include "platform/Pointer.h"

#include <QLineEdit>

namespace {

// The run as the window drives it: books from the list, read when their turn comes.
class WindowRun final : public RunHost {
public:
    explicit WindowRun(Form1& form) : form(form) {}
    int32_t BookCount() override { return form.ListView1->Count(); }
    QString Book(int32_t i) override { return form.ListView1->ItemText(i); }
    void KeepAlive() override
    {
        DoEvents();
        form.SetMousePointer(pointer::Busy);
    }
    ProgressBar* Bar() override { return form.ProgressBar1; }

private:
    Form1& form;
};

} // namespace

void Form1::PushButton2_Click()
{
    StepRunner r(QStringLiteral("Form1"), QStringLiteral("PushButton2_Click"));
    RunDestination destination;
    RunOutcome outcome;

    if (!r.Test(100, [&] { return !IsConverting; }))
        return;
    IsConverting = true;
    if (!r.Test(102, [&] { return ListView1->Count() > 0; })) {
        MsgBox(QStringLiteral("No files added."));
        IsConverting = false;
        return;
    }
    // The folder is made absolute once, here; editing the box during the run changes nothing for it.
    // With neither option selected the results go to the chosen folder, as with Option1.
    if (!r.Test(104, [&] {
            destination.BesideEachBook = Option2->isChecked();
            destination.Folder = AbsoluteOutputFolder(Text1->text());
            return destination.BesideEachBook || IsWritableFolder(destination.Folder);
        })) {
        MsgBox(QStringLiteral("Folder does not exist. Please select another folder."));
        IsConverting = false;
        return;
    }
    r.Step(106, [&] {
        SetMousePointer(pointer::Busy);
        DoEvents();
        ProgressBar1->SetText(QStringLiteral("Processing.. please wait patiently.."));
        UseImageSettings();
    });
    WindowRun host(*this);
    outcome = ConvertBooks(host, destination, r);
    r.Step(144, [&] {
        SetMousePointer(pointer::Default);
        ProgressBar1->SetValue(0);
        ProgressBar1->SetText(QStringLiteral("Progress Bar"));
    });
    r.Step(146, [&] { ShowRunOutcome(outcome); });
    IsConverting = false;
}
