// "Add All MOBI File(s) In Folder" and the recursive folder scan behind it.
#include "support/FormFixture.h"

#include "filelist/AddFolder.h"
#include "platform/Pointer.h"

#include <QDir>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test gets its own temporary tree. AddAllFrom queues the answers for the extension prompt
// and the folder browser before clicking PushButton4, because the fake dialogs take their answers
// from those queues in order.
class AddAll : public FormFixture {
protected:
    // Answers the prompt with `extension` and the browser with the tree's folder, then clicks.
    void AddAllFrom(const QString& folder, const QString& extension = QStringLiteral("mobi"))
    {
        dialogs.InputAnswers << extension;
        dialogs.BrowseAnswers << folder;
        QTest::mouseClick(form.PushButton4, Qt::LeftButton);
    }
    QStringList Names()
    {
        QStringList names;
        for (const QString& item : Items())
            names << item.mid(tree.Path().size() + 1);
        return names;
    }

    TestFolder tree;
};

// The scan of `folder`; its error reports go to `dialogs` (nullptr: the standard error).
QStringList Scanned(const QString& folder, Dialogs* dialogs = nullptr)
{
    // The list starts with the folder itself plus a trailing separator. GetSubDirectories2016
    // appends each subfolder it finds to that same list, as the FolderScan tests show.
    QStringList list{FolderWithSeparator(folder)};
    GetSubDirectories2016(list, true, dialogs);
    return list;
}

void MakeRawFolder(const QString& parent, const QByteArray& name)
{
    // mkdir takes the raw bytes, so a name that is not valid UTF-8 or holds a control character
    // reaches the disk unchanged.
    ASSERT_EQ(::mkdir((QFile::encodeName(parent) + '/' + name).constData(), 0755), 0);
}

} // namespace

TEST_F(AddAll, ListsLevelByLevelAndRemembersItsAnswers)
{
    // Files are written in mixed order, but the result follows depth: the top level first, then x
    // and y, then x/z. notes.txt does not match the extension.
    for (const char* f : {"x/z/d.mobi", "y/c.mobi", "x/b.mobi", "a.mobi", "x/notes.txt"})
        tree.WriteFile(QString::fromUtf8(f));
    AddAllFrom(tree.Path());
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("a.mobi"), QStringLiteral("x/b.mobi"), QStringLiteral("y/c.mobi"),
                                    QStringLiteral("x/z/d.mobi")}));
    ASSERT_EQ(dialogs.InputPrompts.size(), 1);
    EXPECT_EQ(dialogs.InputPrompts[0], QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all "
                                                      "txt files, doc for all doc files, etc.)"));
    // The first prompt offers "mobi" as its default, and the browser starts with no folder.
    EXPECT_EQ(dialogs.InputDefaults[0], QStringLiteral("mobi"));
    EXPECT_EQ(dialogs.BrowseTitles, QStringList{QStringLiteral("Please select folder:")});
    EXPECT_EQ(dialogs.BrowseStarts, QStringList{QString()});
    // The pointer is back to default once the scan ends.
    EXPECT_EQ(form.MousePointer(), pointer::Default);
    EXPECT_TRUE(dialogs.MsgBoxes.isEmpty()) << "nothing is reported";

    List().Clear();
    AddAllFrom(tree.Path(), QStringLiteral("txt"));
    EXPECT_EQ(Names(), QStringList{QStringLiteral("x/notes.txt")});
    // The second prompt still defaults to "mobi", the first run's answer. Its answer "txt" is then
    // saved as Extension, and the browser starts at the folder saved by the first run.
    EXPECT_EQ(dialogs.InputDefaults[1], QStringLiteral("mobi"));
    EXPECT_EQ(GetSetting(QStringLiteral("Extension")), QStringLiteral("txt"));
    EXPECT_EQ(dialogs.BrowseStarts[1], tree.Path());
    EXPECT_EQ(GetSetting(QStringLiteral("LastFolder")), tree.Path());
}

TEST_F(AddAll, WhichFilesAreTaken)
{
    // The expected lists show "~book.mobi" and ".hidden.mobi" left out, while ".readonly.mobi",
    // made read-only, is taken.
    tree.WriteFile(QStringLiteral("a.mobi"));
    tree.WriteFile(QStringLiteral("B.MOBI"));
    tree.WriteFile(QStringLiteral("~book.mobi"));
    tree.WriteFile(QStringLiteral(".hidden.mobi"));
    QFile::setPermissions(tree.WriteFile(QStringLiteral(".readonly.mobi")), QFile::ReadOwner);
    tree.WriteFile(QStringLiteral("noext"));
    // A name whose bytes are not valid UTF-8 cannot be named by the program, so it is not listed.
    QFile raw;
    // open is given the raw bytes, and AutoCloseHandle makes the QFile close the descriptor.
    ASSERT_TRUE(raw.open(::open((QFile::encodeName(tree.Path()) + "/bad\xff.mobi").constData(), O_CREAT | O_WRONLY, 0644),
                         QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
    raw.close();
    struct Case {
        const char* answer;
        QStringList names;
    } cases[] = {
        {"mobi", {QStringLiteral(".readonly.mobi"), QStringLiteral("a.mobi"), QStringLiteral("B.MOBI")}},
        {"MOBI", {QStringLiteral(".readonly.mobi"), QStringLiteral("a.mobi"), QStringLiteral("B.MOBI")}},
        {"*",
         {QStringLiteral(".readonly.mobi"), QStringLiteral("a.mobi"), QStringLiteral("B.MOBI"), QStringLiteral("noext")}},
        {".mobi", {}},
    };
    // The extension is matched without regard to case, "*" takes every file including one without
    // an extension, and an answer starting with a dot matches nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        List().Clear();
        AddAllFrom(tree.Path(), QString::fromUtf8(c.answer));
        EXPECT_EQ(Names(), c.names);
    }
}

TEST_F(AddAll, CancelAtThePromptOrInTheBrowser)
{
    tree.WriteFile(QStringLiteral("a.mobi"));
    SaveSetting(QStringLiteral("LastFolder"), QStringLiteral("/before"));
    // With no input answer queued the prompt is cancelled, so no browser is shown and no extension
    // is saved.
    QTest::mouseClick(form.PushButton4, Qt::LeftButton); // the prompt is cancelled
    EXPECT_TRUE(dialogs.BrowseTitles.isEmpty());
    EXPECT_EQ(GetSetting(QStringLiteral("Extension"), QStringLiteral("absent")), QStringLiteral("absent"));

    dialogs.InputAnswers << QStringLiteral("azw3"); // the browser is cancelled
    QTest::mouseClick(form.PushButton4, Qt::LeftButton);
    // The browser opens at the saved LastFolder. Cancelling it keeps the extension just answered,
    // leaves LastFolder and the list untouched, and restores the pointer.
    EXPECT_EQ(dialogs.BrowseStarts, QStringList{QStringLiteral("/before")});
    EXPECT_EQ(GetSetting(QStringLiteral("Extension")), QStringLiteral("azw3"));
    EXPECT_EQ(GetSetting(QStringLiteral("LastFolder")), QStringLiteral("/before"));
    EXPECT_EQ(List().Count(), 0);
    EXPECT_EQ(form.MousePointer(), pointer::Default);
}

TEST_F(AddAll, TheWindowWorksOnUnderTheBusyPointer)
{
    for (int i = 0; i < 20; ++i)
        tree.WriteFile(QStringLiteral("d%1/e/book.mobi").arg(i));
    List().Append(QStringLiteral("/listed.mobi"));
    List().Select(1);
    int pointerSeen = -1;
    // A zero-delay timer runs only when events are processed, so it fires during the scan. It
    // records the busy pointer, then tries Clear List and Delete on the selected item.
    QTimer::singleShot(0, &form, [&] {
        pointerSeen = form.MousePointer();
        form.PushButton6->click();                      // Clear List waits
        QTest::keyClick(&List(), Qt::Key_Delete);        // so does Delete
    });
    AddAllFrom(tree.Path());
    EXPECT_EQ(pointerSeen, pointer::Busy) << "events were handled during the scan";
    // 21 items, the 20 books plus "/listed.mobi", show that neither Clear List nor Delete took
    // effect while the scan ran.
    EXPECT_EQ(List().Count(), 21);
    EXPECT_EQ(form.MousePointer(), pointer::Default);
}

TEST_F(AddAll, ANestedAddAllLeavesTheBusyPointerToTheOuterScan)
{
    for (int i = 0; i < 20; ++i)
        tree.WriteFile(QStringLiteral("d%1/e/book.mobi").arg(i));
    TestFolder small;
    small.WriteFile(QStringLiteral("one.mobi"));
    List().Append(QStringLiteral("/listed.mobi"));
    int afterInner = -1;
    bool nested = false;
    // The inner Add All runs to its end inside the outer scan.
    QTimer::singleShot(0, &form, [&] {
        nested = true;
        AddAllFrom(small.Path()); // a second click while the first scan works
        afterInner = form.MousePointer();
        form.PushButton6->click(); // Clear List still waits for the outer scan
    });
    AddAllFrom(tree.Path());
    ASSERT_TRUE(nested);
    // The pointer stays busy after the inner scan ends because the outer one is still running.
    EXPECT_EQ(afterInner, pointer::Busy);
    // 22 is the 20 books from the outer tree, one.mobi from the inner one, and the item listed
    // before, so Clear List removed nothing.
    EXPECT_EQ(List().Count(), 22);
    EXPECT_EQ(form.MousePointer(), pointer::Default);
}

TEST_F(AddAll, AnEmptyTreeAddsNothingAndSaysNothing)
{
    // Folders holding no files give no items and no message.
    tree.MakeFolder(QStringLiteral("x/y"));
    AddAllFrom(tree.Path());
    EXPECT_EQ(List().Count(), 0);
    EXPECT_TRUE(dialogs.MsgBoxes.isEmpty());
}

TEST(FolderScan, BreadthFirstInListingOrder)
{
    TestFolder t;
    for (const char* f : {"B/2", "a/1/deep", "c", "a/0"})
        t.MakeFolder(QString::fromUtf8(f));
    const QString r = t.Path() + QLatin1Char('/');
    // Level by level: the three top folders in listing order a, B, c (case ignored), then a's
    // children 0 and 1, then B/2, then a/1/deep one level further down.
    EXPECT_EQ(Scanned(t.Path()), (QStringList{r, r + QStringLiteral("a/"), r + QStringLiteral("B/"), r + QStringLiteral("c/"),
                                              r + QStringLiteral("a/0/"), r + QStringLiteral("a/1/"),
                                              r + QStringLiteral("B/2/"), r + QStringLiteral("a/1/deep/")}));
}

TEST(FolderScan, UnsafeNamesAreLeftOutWithEverythingBelow)
{
    TestFolder t;
    t.WriteFile(QStringLiteral("ok/Bücher/a.mobi"));
    // These folder names hold a control character, an undecodable byte and a question mark.
    MakeRawFolder(t.Path(), "ctl\x01name");
    MakeRawFolder(t.Path(), "bad\xff");
    MakeRawFolder(t.Path(), "what?");
    t.WriteFile(QStringLiteral("what?/below/b.mobi"));
    const QString r = t.Path() + QLatin1Char('/');
    // Each unsafe folder is left out together with everything below it, so "what?/below" is never
    // reached. "Bücher" shows that plain non-ASCII letters pass.
    EXPECT_EQ(Scanned(t.Path()), (QStringList{r, r + QStringLiteral("ok/"), r + QStringLiteral("ok/Bücher/")}));
}

TEST(FolderScan, LinksToFoldersAreNotFollowed)
{
    TestFolder t;
    t.WriteFile(QStringLiteral("x/b.mobi"));
    TestFolder outside;
    outside.WriteFile(QStringLiteral("o.mobi"));
    // x/up loops back to the tree, y is a second way into x, z leads outside, and root leads to
    // "/".
    ASSERT_TRUE(QFile::link(t.Path(), t / QStringLiteral("x/up")));
    ASSERT_TRUE(QFile::link(t / QStringLiteral("x"), t / QStringLiteral("y")));
    ASSERT_TRUE(QFile::link(outside.Path(), t / QStringLiteral("z")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), t / QStringLiteral("root")));
    const QString r = t.Path() + QLatin1Char('/');
    EXPECT_EQ(Scanned(t.Path()), (QStringList{r, r + QStringLiteral("x/")}))
        << "neither a loop, nor a second way in, nor a way out of the tree is entered";

    // A link chosen as the folder itself is the folder chosen.
    TestFolder other;
    ASSERT_TRUE(QFile::link(t.Path(), other / QStringLiteral("chosen")));
    // The scan starts from the link's path, and the listed paths keep the name "chosen" rather
    // than the target's path.
    const QString c = other / QStringLiteral("chosen/");
    EXPECT_EQ(Scanned(other / QStringLiteral("chosen")), (QStringList{c, c + QStringLiteral("x/")}));
}

TEST_F(AddAll, LinksToFilesAreListedButTheTrashIsNotEntered)
{
    tree.WriteFile(QStringLiteral("book.mobi"));
    TestFolder outside;
    ASSERT_TRUE(QFile::link(outside.WriteFile(QStringLiteral("far.mobi")), tree / QStringLiteral("near.mobi")));
    // near.mobi is a link to a file outside and is listed. elsewhere is a link to a folder and is
    // not entered, so far.mobi is missing.
    ASSERT_TRUE(QFile::link(outside.Path(), tree / QStringLiteral("elsewhere")));
    // The home folder's trash, as the desktop keeps it.
    tree.WriteFile(QStringLiteral(".local/share/Trash/files/deleted.mobi"));
    tree.WriteFile(QStringLiteral(".local/share/kept/saved.mobi"));
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // XDG_DATA_HOME is pointed into the tree so that its Trash folder is the trash the scan skips.
    // The old value is restored right after the click.
    qputenv("XDG_DATA_HOME", QFile::encodeName(tree / QStringLiteral(".local/share")));
    AddAllFrom(tree.Path());
    qputenv("XDG_DATA_HOME", dataHome);
    // kept/saved.mobi is listed, so only the trash is skipped, not the whole hidden .local folder.
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("book.mobi"), QStringLiteral("near.mobi"),
                                    QStringLiteral(".local/share/kept/saved.mobi")}));
}

TEST(FolderScan, TheRootIsEnteredButNotProcOrSys)
{
    QStringList list{QStringLiteral("/")};
    // A scan of "/" must put the root first and contain /usr, but leave out /proc and /sys.
    GetSubDirectories2016(list, false, nullptr);
    ASSERT_GT(list.size(), 1);
    EXPECT_EQ(list[0], QStringLiteral("/"));
    EXPECT_TRUE(list.contains(QStringLiteral("/usr/")));
    EXPECT_FALSE(list.contains(QStringLiteral("/proc/")));
    EXPECT_FALSE(list.contains(QStringLiteral("/sys/")));
}

TEST(FolderScan, FoldersThatCannotBeListedGoSilently)
{
    // The superuser ignores folder permissions, so "shut" would be listed and the test could show
    // nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser can list every folder";
    TestFolder t;
    t.WriteFile(QStringLiteral("open/a.mobi"));
    t.WriteFile(QStringLiteral("shut/inner/b.mobi"));
    // Write-only for its owner, "shut" cannot be listed. It is left out of the scan of t, a scan
    // started at it gives an empty list, and neither scan reports a message.
    QFile::setPermissions(t / QStringLiteral("shut"), QFile::WriteOwner);
    FakeDialogs dialogs;
    const QString r = t.Path() + QLatin1Char('/');
    EXPECT_EQ(Scanned(t.Path(), &dialogs), (QStringList{r, r + QStringLiteral("open/")}));
    EXPECT_TRUE(Scanned(t / QStringLiteral("shut"), &dialogs).isEmpty());
    EXPECT_TRUE(dialogs.MsgBoxes.isEmpty());
}

TEST(HasUnsafeChars, ControlCharactersQuestionMarksAndUndecodableBytes)
{
    // Plain, accented and CJK names pass, and so does a character outside the first plane. A tab,
    // DEL, another control character, a question mark, undecodable bytes and a lone surrogate are
    // unsafe, while the empty name counts as safe.
    struct Case {
        QString name;
        bool unsafe;
    } cases[] = {
        {QString(), false},
        {QStringLiteral("Bücher"), false},
        {QStringLiteral("書籍 ~ #1"), false},
        {QString::fromUtf8("\xf0\x9f\x93\x9a"), false}, // a character outside the first plane
        {QStringLiteral("a\tb"), true},
        {QStringLiteral("del\x7f"), true},
        {QString(QChar(0x85)), true},
        {QStringLiteral("why?"), true},
        {QString::fromUtf8("bad\xff"), true},
        {QString(QChar(0xd800)), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasUnsafeChars(c.name), c.unsafe) << c.name.toStdString();
}
