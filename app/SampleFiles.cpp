/*
 * Stores the paths of the Samples folder's files under "Snapshot" as one "|"-joined string with
 * its bytes shifted by a repeating key, and reads that record back to fill the file list.
 * DecodeSetting undoes EncodeSetting. LoadSampleFiles rebuilds the record from the current program
 * folder when none of its paths exists.
 */
#include "app/SampleFiles.h"

#include "app/Form1.h"

#include "controls/ListView.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Events.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "util/FolderBrowsing.h"
#include "util/Main.h"

#include <algorithm>

namespace {

QByteArray KeyCodes(const QString& key) { return key.toUtf8(); }

// Applies `shift` to every byte of `bytes` with the key's codes in turn.
template <class Shift> QByteArray ShiftBytes(const QByteArray& bytes, const QString& key, Shift shift)
{
    const QByteArray k = KeyCodes(key);
    QByteArray out(bytes.size(), Qt::Uninitialized);
    qsizetype keyPos = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Pending events are processed once for each byte while the loop runs.
        DoEvents();
        // Bytes are read as unsigned, so the shift works on values 0 to 255 rather than on
        // negative chars.
        const int c = static_cast<uchar>(bytes[i]);
        const int kc = k.isEmpty() ? 0 : static_cast<uchar>(k[keyPos]);
        // The key position advances once per byte and wraps, so a three-byte key is applied as k0
        // k1 k2 k0 and so on.
        if (!k.isEmpty())
            keyPos = (keyPos + 1) % k.size();
        out[i] = static_cast<char>(shift(c, kc));
    }
    return out;
}

} // namespace

QString EncodeSetting(const QString& text, const QString& key)
{
    // For example, byte 200 with key code 100 gives 300, which is stored as 45. Each result byte
    // becomes one Latin-1 character.
    return QString::fromLatin1(ShiftBytes(text.toUtf8(), key, [](int c, int k) {
        const int v = c + k;
        return v > 255 ? v - 255 : v;
    }));
}

QString DecodeSetting(const QString& text, const QString& key)
{
    // Decoding 45 with key code 100 gives -55, which is raised to 200, the original byte. Latin-1
    // returns the stored bytes before the UTF-8 text is rebuilt.
    return QString::fromUtf8(ShiftBytes(text.toLatin1(), key, [](int c, int k) {
        const int v = c - k;
        return v < 1 ? v + 255 : v;
    }));
}

void BuildSampleList(const QString& programFolder)
{
    const QString& folder = programFolder;
    const QStringList names = ListFolderFiles(folder + QStringLiteral("/Samples"), QStringLiteral("*.*"));
    QStringList paths;
    for (const QString& name : names)
        paths.append(folder + QStringLiteral("/Samples/") + name);
    SaveSetting(QStringLiteral("Snapshot"), EncodeSetting(paths.join(QLatin1Char('|')), SnapshotKey));
}

namespace {

// The recorded sample paths.
QStringList RecordedSamples()
{
    const QString record = DecodeSetting(GetSetting(QStringLiteral("Snapshot"), BooleanSetting(false)), SnapshotKey);
    // Splitting an empty string would give one empty path, so an empty record yields no paths.
    return record.isEmpty() ? QStringList() : record.split(QLatin1Char('|'));
}

} // namespace

void LoadSampleFiles(ListView& list, const QString& programFolder, Dialogs& dialogs)
{
    QStringList parts = RecordedSamples();
    // A record none of whose files is left was made where the program used to be (it was moved or
    // installed elsewhere since): record the Samples folder where it is now.
    if (std::none_of(parts.begin(), parts.end(), [](const QString& p) { return PathExists(p); })) {
        // none_of is true for an empty list, so an empty record is rebuilt as well.
        BuildSampleList(programFolder);
        parts = RecordedSamples();
    }
    for (const QString& part : parts) {
        // Missing files are skipped, and a path that is already listed is not added again.
        if (PathExists(part) && !ListContainsText(list, part))
            list.Append(part);
    }
    const int answer = MsgBox(dialogs,
                              QStringLiteral("Would you like this software to open the folder where these sample "
                                             "files are stored (so that you can view them before working with "
                                             "them)?"),
                              vb::YesNo);
    if (answer == vb::Yes)
        OpenWithDesktop(programFolder + QStringLiteral("/Samples/"));
}

void Form1::PushButton7_Click()
{
    StepRunner r(QStringLiteral("Form1"), QStringLiteral("PushButton7_Click"), install.Dialogs);
    r.Step(100, [&] { LoadSampleFiles(*ListView1, install.ProgramFolder, *install.Dialogs); });
}
