// Files and folders dropped on the list from other programs.
#include "FormFixture.h"

#include "platform/Pointer.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace {

// Builds drag payloads and sends drag-enter, drag-move and drop events straight to the list's
// viewport, with a fresh folder `t` for the real files a test needs.
class Drop : public FormFixture {
protected:
    // Each path becomes a local file URL; the caller owns the returned object, which DropOn
    // deletes and the other tests hold in a unique_ptr.
    static QMimeData* Files(const QStringList& paths)
    {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
        return data;
    }
    // Text only, with no URLs, so the list must refuse it even when the text reads like a path.
    static QMimeData* Text(const QString& text)
    {
        auto* data = new QMimeData;
        data->setText(text);
        return data;
    }
    // Drags `data` onto the list: true when the list shows that it may be dropped.
    bool DragOver(QMimeData* data)
    {
        // Every event is aimed at the centre of the viewport, so it lands on the item area and not
        // on a header or scroll bar.
        const QPoint at = List().viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(List().viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(List().viewport(), &move);
        // The enter and the move must agree: a list that takes one and refuses the other fails
        // here.
        EXPECT_EQ(enter.isAccepted(), move.isAccepted());
        return move.isAccepted();
    }
    void DropOn(QMimeData* data)
    {
        // The drop is sent whether or not the drag was accepted, so refused data also shows that
        // the drop itself adds nothing.
        DragOver(data);
        QDropEvent drop(QPointF(List().viewport()->rect().center()), Qt::CopyAction, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(List().viewport(), &drop);
        // sendEvent handles the drop before it returns, so the data can be deleted here.
        delete data;
    }

    TestFolder t;
};

} // namespace

TEST_F(Drop, OnlyLocalFileListsMayBeDropped)
{
    std::unique_ptr<QMimeData> text(Text(QStringLiteral("/some/path.mobi")));
    EXPECT_FALSE(DragOver(text.get()));
    std::unique_ptr<QMimeData> web(new QMimeData);
    web->setUrls({QUrl(QStringLiteral("https://example.org/book.mobi"))});
    EXPECT_FALSE(DragOver(web.get()));
    // The file does not exist, yet the drag is accepted: at drag time only the local-file URL form
    // counts.
    std::unique_ptr<QMimeData> files(Files({t / QStringLiteral("missing.mobi")}));
    EXPECT_TRUE(DragOver(files.get()));

    DropOn(Text(QStringLiteral("/some/path.mobi")));
    EXPECT_EQ(List().Count(), 0);
}

TEST_F(Drop, FilesAreAppendedAsDroppedWhateverTheyAre)
{
    const QString txt = t.WriteFile(QStringLiteral("notes.txt"));
    const QString missing = t / QStringLiteral("gone.mobi");
    // A text file, a missing path and a duplicate are all appended in the dropped order, giving
    // three entries for two distinct paths.
    DropOn(Files({txt, missing, txt}));
    EXPECT_EQ(Items(), (QStringList{txt, missing, txt}));
}

TEST_F(Drop, AFolderBringsEveryFileOfItsTree)
{
    t.WriteFile(QStringLiteral("A/notes.txt"));
    t.WriteFile(QStringLiteral("A/a.mobi"));
    t.WriteFile(QStringLiteral("A/~tmp.mobi"));
    t.WriteFile(QStringLiteral("A/sub/deeper.mobi"));
    t.WriteFile(QStringLiteral("B/b.mobi"));
    const QString single = t.WriteFile(QStringLiteral("single.mobi"));
    // A folder counts with or without its trailing slash; the file whose name starts with a tilde
    // is absent from the expected list, and A's own files come before its subfolder's.
    DropOn(Files({t / QStringLiteral("A"), t / QStringLiteral("B/"), single}));
    EXPECT_EQ(Items(), (QStringList{t / QStringLiteral("A/a.mobi"), t / QStringLiteral("A/notes.txt"),
                                    t / QStringLiteral("A/sub/deeper.mobi"), t / QStringLiteral("B/b.mobi"), single}));
    EXPECT_TRUE(dialogs.MsgBoxes.isEmpty());
}

TEST_F(Drop, LinksToFoldersInADroppedFolderAreNotFollowed)
{
    t.WriteFile(QStringLiteral("A/a.mobi"));
    // A link to the root folder inside A: if links to folders were followed, the scan would take
    // in the whole file system.
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), t / QStringLiteral("A/root")));
    TestFolder outside;
    const QString far = outside.WriteFile(QStringLiteral("far.mobi"));
    ASSERT_TRUE(QFile::link(far, t / QStringLiteral("A/near.mobi")));
    DropOn(Files({t / QStringLiteral("A")}));
    EXPECT_EQ(Items(), (QStringList{t / QStringLiteral("A/a.mobi"), t / QStringLiteral("A/near.mobi")}))
        << "a link to a file is listed like a file";
}

TEST_F(Drop, ANameThatIsNotValidInTheEncodingIsRefused)
{
    const QString good = t.WriteFile(QStringLiteral("good.mobi"));
    // The bytes "bad\xff.mobi" as a file manager puts them in a file URL.
    auto* data = new QMimeData;
    // Only the folder part is percent-encoded here, and the bad byte is already encoded; the good
    // file in the same drop must still be added.
    data->setUrls({QUrl::fromEncoded("file://" + QUrl::toPercentEncoding(t.Path(), "/") + "/bad%FF.mobi"),
                   QUrl::fromLocalFile(good)});
    DropOn(data);
    EXPECT_EQ(Items(), QStringList{good});
}

TEST_F(Drop, AFolderDropShowsTheBusyPointerWhileItScans)
{
    // Twenty nested folders make the scan long enough to be seen while it runs.
    for (int i = 0; i < 20; ++i)
        t.WriteFile(QStringLiteral("A/d%1/e/book.mobi").arg(i));
    List().Append(QStringLiteral("/listed.mobi"));
    List().Select(1);
    int pointerSeen = -1;
    // A zero-delay timer can only fire while events are being processed during the drop, so
    // reading the busy pointer here shows that the scan lets events through.
    QTimer::singleShot(0, &form, [&] {
        pointerSeen = form.MousePointer();
        form.PushButton6->click(); // Clear List waits for the scan
    });
    DropOn(Files({t / QStringLiteral("A")}));
    EXPECT_EQ(pointerSeen, pointer::Busy);
    // 21 is the item appended before the drop plus the 20 books, so the Clear List click made
    // during the scan removed nothing.
    EXPECT_EQ(List().Count(), 21);
    EXPECT_EQ(form.MousePointer(), pointer::Default);
}
