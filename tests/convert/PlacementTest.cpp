// Placing a book's pages as one transaction: killed at any step it is rolled back, two placements
// of one name take turns, and only files the record names as ours are ever removed.
#include "FakeTools.h"
#include "convert/PDF.h"
#include "convert/Placement.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>

#include <sys/stat.h>
#include <gtest/gtest.h>

namespace {

struct Placed {
    bool killed = false;
    int steps = 0;
    QString failure;
};

// Runs the placement helper: COUNT pages of PREFIX into `folder`, killed at step `killAt` (0: not).
Placed Place(const QString& work, const QString& folder, const QString& prefix, int count, int killAt = 0)
{
    QProcess p;
    p.start(QStringLiteral(PLACE_PAGES),
            {work, folder, prefix, QString::number(count), QString::number(killAt)});
    EXPECT_TRUE(p.waitForFinished(30000));
    Placed placed;
    placed.killed = p.exitStatus() == QProcess::CrashExit;
    const QStringList lines = QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    if (!placed.killed && !lines.isEmpty()) {
        placed.steps = lines[0].section(QLatin1Char(' '), 1).toInt();
        placed.failure = lines.value(1);
    }
    return placed;
}

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The user's own files beside a book's pages: never ours, whatever their names.
void AddUsersFiles(const TestFolder& out)
{
    for (const char* name : {"x-1.jpg", "x-0001.jpg", "x-2019.jpg", "x-050.jpg", "x-cover.jpg", "notes.txt"})
        out.WriteFile(QLatin1String(name), QByteArray("the user's ") + name);
}

} // namespace

TEST(Placement, KilledAtAnyStepTheNextStartPutsTheFolderBackAsItWas)
{
    // An earlier conversion of `before` pages (0: none) under the new one of `after` pages, with
    // the user's files around them; killed at every step in turn, until a placement gets through
    // without reaching the step it was to be killed at. Fewer pages than before (some old ones
    // go), and a folder without a record yet.
    for (const auto& [before, after] : {std::pair{4, 2}, std::pair{0, 3}}) {
        TestFolder work, out;
        ASSERT_EQ(::chmod(QFile::encodeName(work.Path()).constData(), 0700), 0);
        for (int k = 1;; ++k) {
            ASSERT_LT(k, 100);
            SCOPED_TRACE(QStringLiteral("%1 pages over %2, killed at step %3").arg(after).arg(before).arg(k).toStdString());
            QDir(out.Path()).removeRecursively();
            QDir().mkpath(out.Path());
            if (before > 0) {
                ASSERT_EQ(Place(work.Path(), out.Path(), QStringLiteral("x"), before).failure, QString());
            }
            AddUsersFiles(out);
            const QMap<QString, QByteArray> was = FolderSnapshot(out.Path());

            if (!Place(work.Path(), out.Path(), QStringLiteral("x"), after, k).killed)
                break;
            // The next run's start (another process) clears the dead run's folder, putting its
            // placement right first.
            ASSERT_EQ(QProcess::execute(QStringLiteral(PLACE_PAGES), {work.Path(), QStringLiteral("repair")}), 0);
            EXPECT_EQ(QDir(work.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
            const QMap<QString, QByteArray> is = FolderSnapshot(out.Path());
            if (is == was)
                continue;
            // Otherwise only a committed placement may stand: the new book whole, nothing else changed.
            QStringList newPages;
            for (int page = 1; page <= after; ++page) {
                newPages << PageImageName(QStringLiteral("x"), page, after);
                EXPECT_EQ(Read(out / newPages.back()), QStringLiteral("%1 pages, page %2").arg(after).arg(page).toUtf8());
            }
            QStringList users = QDir(out.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QString& name : std::as_const(newPages))
                users.removeAll(name);
            users.removeAll(QStringLiteral(".brindlework-pages"));
            users.sort();
            EXPECT_EQ(users, (QStringList{QStringLiteral("notes.txt"), QStringLiteral("x-0001.jpg"), QStringLiteral("x-050.jpg"),
                                          QStringLiteral("x-1.jpg"), QStringLiteral("x-2019.jpg"), QStringLiteral("x-cover.jpg")}))
                << "half a placement was left";
            for (const QString& name : std::as_const(users))
                EXPECT_EQ(QByteArray("the user's ") + name.toUtf8(), Read(out / name));
        }
    }
}

TEST(Placement, APlacementIntoAFolderFirstRollsBackOneKilledThere)
{
    TestFolder work, out;
    ASSERT_EQ(Place(work.Path(), out.Path(), QStringLiteral("x"), 4).failure, QString());
    AddUsersFiles(out);
    ASSERT_TRUE(Place(work.Path(), out.Path(), QStringLiteral("x"), 2, 6).killed);
    ASSERT_EQ(Place(work.Path(), out.Path(), QStringLiteral("x"), 3).failure, QString());
    QStringList expected{QStringLiteral(".brindlework-pages"), QStringLiteral("notes.txt"), QStringLiteral("x-0001.jpg"),
                         QStringLiteral("x-001.jpg"), QStringLiteral("x-002.jpg"), QStringLiteral("x-003.jpg"),
                         QStringLiteral("x-050.jpg"), QStringLiteral("x-1.jpg"), QStringLiteral("x-2019.jpg"),
                         QStringLiteral("x-cover.jpg")};
    EXPECT_EQ(QDir(out.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), expected);
    EXPECT_EQ(Read(out / QStringLiteral("x-003.jpg")), QByteArray("3 pages, page 3"));
    EXPECT_EQ(Read(out / QStringLiteral("x-050.jpg")), QByteArray("the user's x-050.jpg"));
}

TEST(Placement, TwoPlacementsOfOneNameTakeTurnsAndTheLastWinsWhole)
{
    TestFolder work, out;
    for (int race = 0; race < 4; ++race) {
        QProcess a, b;
        a.start(QStringLiteral(PLACE_PAGES), {work.Path(), out.Path(), QStringLiteral("book"), QStringLiteral("400"), QStringLiteral("0")});
        b.start(QStringLiteral(PLACE_PAGES), {work.Path(), out.Path(), QStringLiteral("book"), QStringLiteral("6"), QStringLiteral("0")});
        ASSERT_TRUE(a.waitForFinished(60000));
        ASSERT_TRUE(b.waitForFinished(60000));
        QStringList names = QDir(out.Path()).entryList({QStringLiteral("book-*.jpg")}, QDir::Files, QDir::Name);
        ASSERT_TRUE(names.size() == 400 || names.size() == 6) << names.size();
        const int count = static_cast<int>(names.size());
        for (int page = 1; page <= count; ++page)
            ASSERT_EQ(Read(out / PageImageName(QStringLiteral("book"), page, count)),
                      QStringLiteral("%1 pages, page %2").arg(count).arg(page).toUtf8());
    }
}

TEST(Placement, OurOldPagesGoEvenReadOnlyAndAFileOfTheUsersUnderTheirNameStays)
{
    TestFolder work, out;
    ASSERT_EQ(Place(work.Path(), out.Path(), QStringLiteral("Dune"), 9).failure, QString());
    AddUsersFiles(out);
    ASSERT_EQ(::chmod(QFile::encodeName(out / QStringLiteral("Dune-009.jpg")).constData(), 0444), 0);
    // The user put a file of their own where one of our old pages was.
    QFile::remove(out / QStringLiteral("Dune-008.jpg"));
    out.WriteFile(QStringLiteral("Dune-008.jpg"), "the user's page");
    ASSERT_EQ(Place(work.Path(), out.Path(), QStringLiteral("Dune"), 6).failure, QString());
    EXPECT_EQ(QDir(out.Path()).entryList({QStringLiteral("Dune-*")}, QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Dune-001.jpg"), QStringLiteral("Dune-002.jpg"), QStringLiteral("Dune-003.jpg"),
                           QStringLiteral("Dune-004.jpg"), QStringLiteral("Dune-005.jpg"), QStringLiteral("Dune-006.jpg"),
                           QStringLiteral("Dune-008.jpg")}));
    EXPECT_EQ(Read(out / QStringLiteral("Dune-008.jpg")), QByteArray("the user's page"));
}

TEST(Placement, AFolderAtAnImageNameFailsTheBookAndTouchesNothing)
{
    TestFolder work, out;
    ASSERT_EQ(Place(work.Path(), out.Path(), QStringLiteral("x"), 3).failure, QString());
    QFile::remove(out / QStringLiteral("x-002.jpg"));
    out.MakeFolder(QStringLiteral("x-002.jpg/inside"));
    const QMap<QString, QByteArray> was = FolderSnapshot(out.Path());
    EXPECT_EQ(Place(work.Path(), out.Path(), QStringLiteral("x"), 5).failure,
              QStringLiteral("cannot write ") + out.Path() + QStringLiteral("/x-002.jpg: Is a directory"));
    EXPECT_EQ(FolderSnapshot(out.Path()), was);
}
