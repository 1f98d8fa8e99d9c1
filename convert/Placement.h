// Placing a book's page images into their folder as one transaction, and the record of the
// images placed there, which is what says which files of that folder are ours to remove.
//
// In the folder D, for the book's prefix P:
//   D/.brindlework-pages        the record: for each prefix, the names of the images we placed
//                               with a stamp of each file (serial number, size, time); a file is
//                               removed by a later conversion only when it is named there and is
//                               still the very file we placed
//   D/.brindlework-tx-XXXXXX/   one placement in progress: its journal (the new names), the new
//                               pages (new/), the files they replace or that go (old/), the
//                               record as it was, and the markers "committing" and "committed"
// Placements into one folder take turns (a lock on D). The new pages go in whole, or D is left as
// it was: a failure rolls back at once, a run killed half-way is rolled back by the next
// placement into D or by the next run's clearing of dead run folders (the run folder's file
// "placing" names D while a placement is in progress).
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Places `pages` (files in page order, in the run folder) into `folder` (ending in "/") as
// PageImageName(prefix, k, count), replacing files of those names, and removes the images of the
// same prefix that the record names as ours and that are not among the new names. While another
// run holds the folder, `waiting` is told the folder. Answers "" or the failure, naming the path
// and the system's reason; then the folder is as it was before.
QString PlacePages(const QStringList& pages, const QString& folder, const QString& prefix, const QString& runFolder,
                   const std::function<void(const QString&)>& waiting = {});

// A run folder that its run left behind (it died): the placement it had in progress, if any, is
// rolled back.
void RepairDeadRun(const QString& runFolder);

// Tests: `hook` is called with a growing count at each step of a placement that changes a file,
// so a test can end the process there (nullptr for none).
void SetPlacementStepHook(std::function<void(int)> hook);
