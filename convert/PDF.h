// The page-image stage: a PDF becomes numbered JPG images through the installation's ps script.
#pragma once

#include <QString>

// How long the stage waits for current.pdf to appear after the copy, and to go once the script has
// ended, in milliseconds (a few seconds; tests shorten it).
void SetPageWaitLimit(int milliseconds);

// Renders `pdfPath` through the ps script and copies the images to `destinationFolder` (ending in
// "/") as `prefix` + "-001.jpg", "-002.jpg", ... Deletes the script's images and the PDF afterwards.
// Answers the number of images written; 0 when the script failed or made none.
int PDF_To_JPG(const QString& pdfPath, const QString& destinationFolder, const QString& prefix);

// The image name of page `page`: prefix, "-" and at least three digits, ".jpg".
QString PageImageName(const QString& prefix, int page);
