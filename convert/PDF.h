// The page-image stage: a PDF becomes numbered JPG images through the installation's ps script.
#pragma once

#include "platform/ErrorReport.h"
#include "platform/Installation.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <sys/types.h>

// What became of one book's pages.
struct PageImages {
    int Written = 0;
    // "" when every page image was placed; otherwise why not, for the run's final message.
    QString Failure;
};

// How the page images are made, and who hears of the stage's progress.
struct PageSettings {
    int Dpi = 150;
    int Quality = 85;
    // Page `page` of `pageCount` (0 while the renderer has not said) has been rendered.
    std::function<void(int page, int pageCount)> PageRendered;
    // The destination folder is held by another run; the stage waits for it.
    std::function<void(const QString& folder)> WaitingForFolder;
    // Where the ps script comes from, and how long and how often the stage waits for it.
    Installation Install;
};

// Renders `pdfPath` through the run folder's copy of the ps script (copied from the installation on
// the first call of a run), with the resolution and quality of `settings` in the script's
// environment, and places the images in `destinationFolder` (ending in "/") as `prefix` +
// "-001.jpg", "-002.jpg", ... in one transaction (PlacePages): all of them, or the folder stays
// as it was. Deletes the script's images and the PDF afterwards.
PageImages PDF_To_JPG(const QString& pdfPath, const QString& runFolder, const QString& destinationFolder,
                      const QString& prefix, const PageSettings& settings = {});

// The page-image stage of one book in two halves, so that a run can work on other books while the
// script renders this one: Start, then Poll while the script runs, then Finish with its exit
// status. PDF_To_JPG is the three in a row, with the same numbered steps.
class PageImageStage {
public:
    PageImageStage(const QString& pdfPath, const QString& runFolder, const QString& destinationFolder,
                   const QString& prefix, const PageSettings& settings);
    ~PageImageStage();
    PageImageStage(const PageImageStage&) = delete;
    PageImageStage& operator=(const PageImageStage&) = delete;

    // Copies the PDF in and starts the script. Answers its process, or 0 when there is nothing to
    // wait for (no PDF to render, or a script that could not be started: Finish says why).
    pid_t Start();
    // Tells settings.PageRendered of the pages rendered since the last poll.
    void Poll();
    // Once the script has ended with `exitCode` (or Start answered 0): places the images and
    // clears the run folder's ps of this book, the PDF too.
    PageImages Finish(int32_t exitCode);

private:
    StepRunner r;
    QString pdfPath, runFolder, destinationFolder, prefix;
    PageSettings settings;
    QString work, current, errors;
    std::unique_ptr<class PageWatch> watch;
    bool rendered = false;
    bool started = false;
    int32_t exitCode = 0;
};

// Puts the image at `from` at `to`: on the same file system it is renamed there, otherwise copied
// to a temporary name beside `to`, renamed, and `from` deleted. Either way a file standing at `to`
// is replaced only by a whole new one. Answers "" or the system's reason.
QString PlaceImage(const QString& from, const QString& to);

// The image name of page `page` of `pageCount`: prefix, "-", the number with at least three digits
// (as many as the page count has from 1,000 pages on, so that name order is page order), ".jpg".
QString PageImageName(const QString& prefix, int page, int pageCount);

// The longest byte length of a name prefix: room is left for "-", five digits and ".jpg" within
// the platform's 255-byte name limit.
constexpr int LongestPrefixBytes = 255 - 1 - 5 - 4;
