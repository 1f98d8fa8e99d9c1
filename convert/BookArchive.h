// A book's page images packed into one comic book archive (CBZ): a ZIP of the JPG pages, stored
// as they are (JPEG does not compress further), named so that name order is page order.
#pragma once

#include "convert/PDF.h"

#include <QString>
#include <QStringList>

// The page-image stage with an archive as its result: renders `pdfPath` as PDF_To_JPG does, into
// the run folder, packs the images in page order into `prefix` + ".cbz" and places that in
// `destinationFolder` (ending in "/"), replacing a file of that name only by a whole new one.
// No loose image is left anywhere. Written counts the pages packed; 0 with Failure on failure.
PageImages PDF_To_CBZ(const QString& pdfPath, const QString& runFolder, const QString& destinationFolder,
                      const QString& prefix, const PageSettings& settings = {});

// The two ends of PDF_To_CBZ, for a run that renders the pages itself (PageImageStage): the
// folder in the run folder the pages are rendered into (made here), and the packing of the pages
// `rendered` placed there into `destinationFolder` + `prefix` + ".cbz", which also clears them.
QString BookArchivePages(const QString& runFolder);
PageImages PackBookArchive(const PageImages& rendered, const QString& pagesFolder, const QString& destinationFolder,
                           const QString& prefix);

// Writes a new ZIP at `archive` holding the files `images`, in that order, as stored members named
// by their file names. Answers "" or why not; a failure leaves no file at `archive`.
QString WriteBookArchive(const QStringList& images, const QString& archive);
