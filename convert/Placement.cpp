#include "convert/Placement.h"

#include "convert/PDF.h"
#include "platform/FolderLock.h"
#include "util/FileWrite.h"
#include "util/Main.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QUrl>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char RecordName[] = ".brindlework-pages";
constexpr char TransactionPrefix[] = ".brindlework-tx-";
constexpr char JournalMagic[] = "brindlework placement 1\n";
constexpr char Pointer[] = "/placing"; // in the run folder: the folder it is placing pages into

std::function<void(int)> stepHook;
int stepCount = 0;

void Step()
{
    if (stepHook)
        stepHook(++stepCount);
}

QString Reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

bool Exists(const QString& path)
{
    struct stat st {};
    return ::lstat(Native(path).constData(), &st) == 0;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The record: for each prefix, the names placed and a stamp of each file as placed (serial number,
// size and time of last change), so that a file put under such a name later is not taken for ours.
using PlacedPages = QList<QPair<QString, QString>>;

QString Stamp(const struct stat& st)
{
    return QStringLiteral("%1:%2:%3.%4")
        .arg(st.st_ino)
        .arg(st.st_size)
        .arg(st.st_mtim.tv_sec)
        .arg(st.st_mtim.tv_nsec, 9, 10, QLatin1Char('0'));
}

QMap<QString, PlacedPages> ReadRecord(const QString& folder)
{
    QMap<QString, PlacedPages> record;
    const QJsonObject books = QJsonDocument::fromJson(ReadAll(folder + QLatin1Char('/') + QLatin1String(RecordName)))
                                  .object()
                                  .value(QStringLiteral("books"))
                                  .toObject();
    for (auto book = books.begin(); book != books.end(); ++book) {
        PlacedPages pages;
        for (const QJsonValue& page : book.value().toArray()) {
            const QJsonArray entry = page.toArray();
            pages.append({entry.at(0).toString(), entry.at(1).toString()});
        }
        record.insert(book.key(), pages);
    }
    return record;
}

QByteArray RecordBytes(const QMap<QString, PlacedPages>& record)
{
    QJsonObject books;
    for (auto book = record.begin(); book != record.end(); ++book) {
        QJsonArray pages;
        for (const auto& [name, stamp] : book.value())
            pages.append(QJsonArray{name, stamp});
        books.insert(book.key(), pages);
    }
    QJsonObject whole{{QStringLiteral("format"), 1}, {QStringLiteral("books"), books}};
    return QJsonDocument(whole).toJson(QJsonDocument::Compact);
}

// The journal's names, or nothing when `tx` holds no journal of ours.
std::optional<QStringList> JournalNames(const QString& tx)
{
    const QByteArray journal = ReadAll(tx + QStringLiteral("/journal"));
    if (!journal.startsWith(JournalMagic))
        return std::nullopt;
    QStringList names;
    for (const QByteArray& line : journal.mid(static_cast<qsizetype>(std::strlen(JournalMagic))).split('\n'))
        if (!line.isEmpty())
            names.append(QUrl::fromPercentEncoding(line));
    return names;
}

// Puts `folder` back as it was before the transaction `tx`, or finishes one that was committed.
void RollBack(const QString& tx, const QString& folder)
{
    const std::optional<QStringList> names = JournalNames(tx);
    if (!names) {
        // Made, but killed before its journal was written: nothing was touched yet.
        QDir().rmdir(tx);
        return;
    }
    if (Exists(tx + QStringLiteral("/committing")) && !Exists(tx + QStringLiteral("/committed"))) {
        for (const QString& name : *names)
            if (!Exists(tx + QStringLiteral("/new/") + name))
                ::unlink(Native(folder + QLatin1Char('/') + name).constData());
        for (const QString& name : QDir(tx + QStringLiteral("/old")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                                               QDir::Hidden | QDir::System))
            ::rename(Native(tx + QStringLiteral("/old/") + name).constData(),
                     Native(folder + QLatin1Char('/') + name).constData());
        const QString record = folder + QLatin1Char('/') + QLatin1String(RecordName);
        if (Exists(tx + QStringLiteral("/record.old")))
            ::rename(Native(tx + QStringLiteral("/record.old")).constData(), Native(record).constData());
        else
            ::unlink(Native(record).constData());
    }
    DeleteFolderTree(tx);
}

// Rolls back every transaction left in `folder`. Only under the folder's lock: every live
// placement holds it, so what is found here was left by a run that died.
void RepairLocked(const QString& folder)
{
    const QStringList left = QDir(folder).entryList({QLatin1String(TransactionPrefix) + QLatin1Char('*')},
                                                    QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : left)
        RollBack(folder + QLatin1Char('/') + name, folder);
}

// One placement, under the folder's lock.
class Transaction {
public:
    Transaction(const QString& folder, const QString& prefix, const QString& runFolder)
        : folder(folder), prefix(prefix), pointer(runFolder + QLatin1String(Pointer))
    {
    }

    QString Place(const QStringList& pages)
    {
        const int count = static_cast<int>(pages.size());
        for (int page = 1; page <= count; ++page)
            names.append(PageImageName(prefix, page, count));
        // A folder standing at an image name is the user's: the book fails before anything moves.
        for (const QString& name : std::as_const(names)) {
            struct stat st {};
            if (::lstat(Native(Target(name)).constData(), &st) == 0 && S_ISDIR(st.st_mode))
                return CannotWrite(Target(name), EISDIR);
        }
        if (const QString failure = Begin(); !failure.isEmpty())
            return failure;
        for (int k = 0; k < count; ++k) {
            const QString reason = PlaceImage(pages[k], tx + QStringLiteral("/new/") + names[k]);
            Step();
            if (!reason.isEmpty())
                return Abandon(QStringLiteral("cannot write ") + Target(names[k]) + QStringLiteral(": ") + reason);
        }
        return Commit();
    }

private:
    QString Target(const QString& name) const { return folder + QLatin1Char('/') + name; }
    QString CannotWrite(const QString& path, int error) const
    {
        return QStringLiteral("cannot write ") + path + QStringLiteral(": ") + Reason(error);
    }

    // The transaction folder with its journal and the record as it was; nothing in the folder
    // has changed yet.
    QString Begin()
    {
        // The run folder names the folder first, so that whatever happens from here a dead run
        // leads the next start to it.
        DeleteFileQuiet(pointer);
        if (const int error = WriteNewFile(pointer, Native(folder)).Error; error != 0)
            return CannotWrite(pointer, error);
        QByteArray path = Native(folder + QLatin1Char('/') + QLatin1String(TransactionPrefix)) + "XXXXXX";
        if (::mkdtemp(path.data()) == nullptr) {
            const int error = errno;
            DeleteFileQuiet(pointer);
            return CannotWrite(folder, error);
        }
        tx = QFile::decodeName(path);
        Step();
        QByteArray journal = JournalMagic;
        for (const QString& name : std::as_const(names))
            journal += QUrl::toPercentEncoding(name) + '\n';
        int error = WriteNewFile(tx + QStringLiteral("/journal"), journal).Error;
        const QString record = folder + QLatin1Char('/') + QLatin1String(RecordName);
        if (error == 0 && Exists(record)) {
            QFile::copy(record, tx + QStringLiteral("/record.old"));
            if (!Exists(tx + QStringLiteral("/record.old")))
                error = EIO;
        }
        if (error == 0 && ::mkdir(Native(tx + QStringLiteral("/new")).constData(), 0700) != 0)
            error = errno;
        if (error == 0 && ::mkdir(Native(tx + QStringLiteral("/old")).constData(), 0700) != 0)
            error = errno;
        Step();
        if (error != 0)
            return Abandon(CannotWrite(folder, error));
        return {};
    }

    // Nothing was placed yet: the transaction just goes.
    QString Abandon(const QString& failure)
    {
        DeleteFolderTree(tx);
        DeleteFileQuiet(pointer);
        return failure;
    }

    QString Commit()
    {
        QString failure;
        auto moveAside = [&](const QString& name) {
            if (!Exists(Target(name)))
                return true;
            if (::rename(Native(Target(name)).constData(), Native(tx + QStringLiteral("/old/") + name).constData()) != 0) {
                failure = CannotWrite(Target(name), errno);
                return false;
            }
            Step();
            return true;
        };
        if (const int error = WriteNewFile(tx + QStringLiteral("/committing"), {}).Error; error != 0)
            return Abandon(CannotWrite(folder, error));
        Step();
        PlacedPages placed;
        for (const QString& name : std::as_const(names)) {
            if (!moveAside(name))
                return Fail(failure);
            if (::rename(Native(tx + QStringLiteral("/new/") + name).constData(), Native(Target(name)).constData()) != 0)
                return Fail(CannotWrite(Target(name), errno));
            Step();
            struct stat st {};
            ::lstat(Native(Target(name)).constData(), &st);
            placed.append({name, Stamp(st)});
        }
        // Images of this prefix placed by an earlier conversion and not replaced now go, but only
        // those still the very files we placed: a file of the user's under such a name stays.
        QMap<QString, PlacedPages> record = ReadRecord(folder);
        const QSet<QString> mine(names.cbegin(), names.cend());
        for (const auto& [name, stamp] : record.value(prefix)) {
            struct stat st {};
            if (mine.contains(name) || ::lstat(Native(Target(name)).constData(), &st) != 0 || Stamp(st) != stamp ||
                !S_ISREG(st.st_mode))
                continue;
            if (!moveAside(name))
                return Fail(failure);
        }
        record.insert(prefix, placed);
        const QString next = tx + QStringLiteral("/record.new");
        int error = WriteNewFile(next, RecordBytes(record)).Error;
        if (error == 0 && ::rename(Native(next).constData(),
                                   Native(folder + QLatin1Char('/') + QLatin1String(RecordName)).constData()) != 0)
            error = errno;
        if (error != 0)
            return Fail(CannotWrite(folder + QLatin1Char('/') + QLatin1String(RecordName), error));
        Step();
        // From here the new pages stand: what is left is clearing up.
        WriteNewFile(tx + QStringLiteral("/committed"), {});
        Step();
        DeleteFolderTree(tx);
        DeleteFileQuiet(pointer);
        return {};
    }

    // Something failed half-way: the folder is put back as it was.
    QString Fail(const QString& failure)
    {
        RollBack(tx, folder);
        DeleteFileQuiet(pointer);
        return failure;
    }

    QString folder, prefix, pointer, tx;
    QStringList names;
};

} // namespace

QString PlacePages(const QStringList& pages, const QString& folder, const QString& prefix, const QString& runFolder,
                   const std::function<void(const QString&)>& waiting)
{
    QString dir = folder;
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    const FolderLock lock(dir, waiting);
    if (!lock.Failure().isEmpty())
        return QStringLiteral("cannot write ") + lock.Failure();
    RepairLocked(dir);
    return Transaction(dir, prefix, runFolder).Place(pages);
}

void RepairDeadRun(const QString& runFolder)
{
    const QString folder = QFile::decodeName(ReadAll(runFolder + QLatin1String(Pointer)));
    if (folder.isEmpty() || !FolderExists(folder))
        return;
    const FolderLock lock(folder);
    if (lock.Failure().isEmpty())
        RepairLocked(folder);
}

void SetPlacementStepHook(std::function<void(int)> hook)
{
    stepHook = std::move(hook);
    stepCount = 0;
}
