// The conversion run: every book becomes a PDF through the converter, then numbered page images
// through the page-image stage. The window's "Start Converting" drives it, and so can any other
// caller through the small RunHost interface.
#pragma once

#include "platform/Installation.h"

#include "convert/ImageOptions.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class ProgressBar;
class StepRunner;

// What a run needs of whoever drives it, and how it tells of its progress: the window and the
// batch command both follow a run through these calls alone.
class RunHost {
public:
    virtual ~RunHost() = default;
    // The books of the run, asked once as it starts: what the list holds at that moment. Changes
    // made to the list during the run are for the next run.
    virtual QStringList Books() = 0;
    // Lets the window work and shows the busy pointer, between books.
    virtual void KeepAlive() = 0;
    // The bar that shows the run's progress and the converter's waiting count; nullptr for none.
    virtual ProgressBar* Bar() = 0;
    // How many books the run works on at once, each in a slot of its own (1: one after the
    // other), and whether a later book may render its pages while an earlier one is still shown
    // (otherwise only its converter runs ahead). Asked once as the run starts.
    virtual int32_t Jobs() { return 1; }
    virtual bool RendersAhead() { return true; }

    // Book `i` of `n` (from 1), `source`, is being converted. Books are shown one at a time, in
    // list order, each once every book before it has ended; the calls below concern it.
    virtual void BookStarted(int32_t i, int32_t n, const QString& source) { (void)i, (void)n, (void)source; }
    // The converter has run for `polls` poll intervals.
    virtual void Waiting(int32_t polls) { (void)polls; }
    // Page `page` of `pageCount` (0 while the count is unknown) has been rendered.
    virtual void PageRendered(int page, int pageCount) { (void)page, (void)pageCount; }
    // The run waits for `folder`, which another run holds.
    virtual void WaitingFor(const QString& folder) { (void)folder; }
    // Book `source` is done: `pages` page images were placed, or `reason` says why it was not converted.
    virtual void BookEnded(const QString& source, int pages, const QString& reason)
    {
        (void)source, (void)pages, (void)reason;
    }
};

// Where the images go: into one absolute folder, or beside each book; and what they are like.
struct RunDestination {
    bool BesideEachBook = false;
    QString Folder; // absolute, used when not beside each book
    // Each book's images go into a folder of their own, named as the images are, inside the above.
    bool FolderPerBook = false;
    // Each book's images are packed, in page order, into "<name>.cbz" instead of placed one by one.
    bool Cbz = false;
    // The page images' resolution and JPEG quality.
    int Dpi = DefaultPageDpi;
    int Quality = DefaultJpegQuality;
};

// One "<path> - <reason>" line per book that was not converted.
struct RunOutcome {
    int32_t Books = 0;
    QStringList Failures;
};

// The run's steps 108 to 142, numbered in `steps`: a private run folder in W, the converter
// unpacked into it, then the books, up to host.Jobs() at once, shown and ended in list order; the
// run folder goes at the end. Termination signals
// from now on end the children and remove the run folder before the program ends. The converter,
// the engine and the page script come from `install`, and so does W when it names one.
RunOutcome ConvertBooks(RunHost& host, const RunDestination& destination, StepRunner& steps,
                        const Installation& install = {});

// The folder a typed output folder means: relative to the folder the program was started from.
QString AbsoluteOutputFolder(const QString& typed);

// The destination check that the window and the batch command share.
struct DestinationCheck {
    bool Exists = false;
    // "" when a file can be made in the folder; otherwise the system's reason why not.
    QString CannotWrite;
    bool Usable() const { return Exists && CannotWrite.isEmpty(); }
};
// Checks `folder` by making (and removing) a file in it, so that a read-only file system or
// missing rights count whoever runs the program.
DestinationCheck CheckDestination(const QString& folder);

// The run's final message: "Done." alone when every book was converted; otherwise "Done.", a
// blank line, "Not converted (F of N):" and one line per book, at most 20 of them, then
// "... and K more". `details` gets the whole list when it was cut, otherwise "".
QString NotConvertedMessage(const QStringList& failures, int total, QString* details = nullptr);

// Shows the final message through `dialogs`, with the whole list in the box's details when the
// message was cut.
void ShowRunOutcome(const RunOutcome& outcome, Dialogs& dialogs);
