// The conversion run: every book becomes a PDF through the converter, then numbered page images
// through the page-image stage. The window's "Start Converting" drives it, and so can any other
// caller through the small RunHost interface.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class ProgressBar;
class StepRunner;

// What a run needs of whoever drives it.
class RunHost {
public:
    virtual ~RunHost() = default;
    // The number of books, read once when the loop starts.
    virtual int32_t BookCount() = 0;
    // Book `i` (from 1), read when its turn comes; an error skips that position.
    virtual QString Book(int32_t i) = 0;
    // Lets the window work and shows the busy pointer, between books.
    virtual void KeepAlive() = 0;
    // The bar that shows the run's progress and the converter's waiting count; nullptr for none.
    virtual ProgressBar* Bar() = 0;
    // The run folder has been made (a caller may watch the page script's work in it).
    virtual void RunFolderMade(const QString& path) { (void)path; }
    // Book `source` is done: `pages` page images were placed, or `reason` says why it was not converted.
    virtual void BookEnded(const QString& source, int pages, const QString& reason)
    {
        (void)source, (void)pages, (void)reason;
    }
};

// Where the images go: into one absolute folder, or beside each book.
struct RunDestination {
    bool BesideEachBook = false;
    QString Folder; // absolute, used when not beside each book
    // Each book's images go into a folder of their own, named as the images are, inside the above.
    bool FolderPerBook = false;
    // Each book's images are packed, in page order, into "<name>.cbz" instead of placed one by one.
    bool Cbz = false;
};

// One "<path> - <reason>" line per book that was not converted.
struct RunOutcome {
    int32_t Books = 0;
    QStringList Failures;
};

// The run's steps 108 to 142, numbered in `steps`: a private run folder in W, the converter
// unpacked into it, then each book in turn; the run folder goes at the end. Termination signals
// from now on end the children and remove the run folder before the program ends.
RunOutcome ConvertBooks(RunHost& host, const RunDestination& destination, StepRunner& steps);

// The folder a typed output folder means: relative to the folder the program was started from.
QString AbsoluteOutputFolder(const QString& typed);

// True when `folder` exists and this user can make files in it.
bool IsWritableFolder(const QString& folder);

// The run's final message: "Done." alone when every book was converted; otherwise "Done.", a
// blank line, "Not converted (F of N):" and one line per book, at most 20 of them, then
// "... and K more". `details` gets the whole list when it was cut, otherwise "".
QString NotConvertedMessage(const QStringList& failures, int total, QString* details = nullptr);

// Shows the final message, with the whole list in the box's details when the message was cut.
void ShowRunOutcome(const RunOutcome& outcome);
