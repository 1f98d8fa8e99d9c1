// The sample books of the installation: recorded once at start-up ("Snapshot"), loaded on request.
#pragma once

#include <QString>

class Dialogs;
class ListView;

// The key of the record's encoding.
inline const QString SnapshotKey = QStringLiteral("fennwise");

// Shifts every byte of the text's UTF-8 form up by the key's character codes in turn (wrapping
// within 1 to 255). The result holds one character per byte, with that byte as its code.
QString EncodeSetting(const QString& text, const QString& key);
// The inverse of EncodeSetting.
QString DecodeSetting(const QString& text, const QString& key);

// Records the full paths of the files in the program folder's Samples folder, joined with "|",
// under "Snapshot".
void BuildSampleList(const QString& programFolder);

// Appends every recorded sample that still exists and is not listed yet, then offers to open the
// Samples folder through `dialogs`. When no recorded sample exists any more, the record is made
// again first.
void LoadSampleFiles(ListView& list, const QString& programFolder, Dialogs& dialogs);
