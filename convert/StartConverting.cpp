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
#include "util/Main.h"

#include <QLineEdit>

namespace {

// The run as the window drives it: the books the list held when Start was pressed, and the bar
// following the book and its pages.
class WindowRun final : public RunHost {
public:
    WindowRun(Form1& form, const QStringList& books) : form(form), books(books) {}
    QStringList Books() override { return books; }
    void KeepAlive() override
    {
        DoEvents();
        form.SetMousePointer(pointer::Busy);
    }
    ProgressBar* Bar() override { return form.ProgressBar1; }
    // The next book's converter runs while this book's pages render; the bar follows one book.
    int32_t Jobs() override { return 2; }
    bool RendersAhead() override { return false; }
    void BookStarted(int32_t, int32_t, const QString& source) override { name = GetFileName(source); }
    void PageRendered(int page, int pageCount) override
    {
        const QString pages = pageCount > 0 ? QStringLiteral("page %1 of %2").arg(page).arg(pageCount)
                                            : QStringLiteral("page %1").arg(page);
        form.ProgressBar1->SetText(QStringLiteral("Processing: ") + name + QStringLiteral(", ") + pages);
    }
    void WaitingFor(const QString& folder) override
    {
        form.ProgressBar1->SetText(QStringLiteral("Waiting for another run to finish with ") + folder + QStringLiteral(".."));
    }

private:
    Form1& form;
    QStringList books;
    QString name;
};

QStringList ListedBooks(const ListView& list)
{
    QStringList books;
    for (int32_t i = 1; i <= list.Count(); ++i)
        books.append(list.ItemText(i));
    return books;
}

} // namespace

void Form1::PushButton2_Click()
{
    StepRunner r(QStringLiteral("Form1"), QStringLiteral("PushButton2_Click"), install.Dialogs);
    RunDestination destination;
    RunOutcome outcome;
    DestinationCheck check;
    QStringList books;

    if (!r.Test(100, [&] { return !IsConverting; }))
        return;
    IsConverting = true;
    if (!r.Test(102, [&] { return ListView1->Count() > 0; })) {
        MsgBox(*install.Dialogs, QStringLiteral("No files added."));
        IsConverting = false;
        return;
    }
    // The run converts the list as it stands now; reordering, adding and dropping during the run
    // are for the next one.
    books = ListedBooks(*ListView1);
    // The folder is made absolute once, here; editing the box during the run changes nothing for it.
    // With neither option selected the results go to the chosen folder, as with Option1.
    if (!r.Test(104, [&] {
            destination.BesideEachBook = Option2->isChecked();
            destination.Folder = AbsoluteOutputFolder(Text1->text());
            if (destination.BesideEachBook)
                return true;
            check = CheckDestination(destination.Folder);
            return check.Usable();
        })) {
        MsgBox(*install.Dialogs, check.Exists ? QStringLiteral("Folder cannot be written: ") + check.CannotWrite +
                                                    QStringLiteral(". Please select another folder.")
                                              : QStringLiteral("Folder does not exist. Please select another folder."));
        IsConverting = false;
        return;
    }
    r.Step(106, [&] {
        SetMousePointer(pointer::Busy);
        DoEvents();
        ProgressBar1->SetText(QStringLiteral("Processing.. please wait patiently.."));
        // Read at every Start, so that a changed or removed key takes effect.
        const ImageSettings images = ReadImageSettings();
        destination.Dpi = images.Dpi;
        destination.Quality = images.Quality;
    });
    WindowRun host(*this, books);
    outcome = ConvertBooks(host, destination, r, install);
    r.Step(144, [&] {
        SetMousePointer(pointer::Default);
        ProgressBar1->SetValue(0);
        ProgressBar1->SetText(QStringLiteral("Progress Bar"));
    });
    r.Step(146, [&] { ShowRunOutcome(outcome, *install.Dialogs); });
    IsConverting = false;
}
