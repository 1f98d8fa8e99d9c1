// Files and folders dropped on the list from other programs.
#include "FormFixture.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>

namespace {

class Drop : public FormFixture {
protected:
    static QMimeData* Files(const QStringList& paths)
    {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
        return data;
    }
    static QMimeData* Text(const QString& text)
    {
        auto* data = new QMimeData;
        data->setText(text);
        return data;
    }
    // Drags `data` onto the list: true when the list shows that it may be dropped.
    bool DragOver(QMimeData* data)
    {
        const QPoint at = List().viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(List().viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(List().viewport(), &move);
        EXPECT_EQ(enter.isAccepted(), move.isAccepted());
        return move.isAccepted();
    }
    void DropOn(QMimeData* data)
    {
        DragOver(data);
        QDropEvent drop(QPointF(List().viewport()->rect().center()), Qt::CopyAction, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(List().viewport(), &drop);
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
    std::unique_ptr<QMimeData> files(Files({t / QStringLiteral("missing.mobi")}));
    EXPECT_TRUE(DragOver(files.get()));

    DropOn(Text(QStringLiteral("/some/path.mobi")));
    EXPECT_EQ(List().Count(), 0);
}

TEST_F(Drop, FilesAreAppendedAsDroppedWhateverTheyAre)
{
    const QString txt = t.WriteFile(QStringLiteral("notes.txt"));
    const QString missing = t / QStringLiteral("gone.mobi");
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
    DropOn(Files({t / QStringLiteral("A"), t / QStringLiteral("B/"), single}));
    EXPECT_EQ(Items(), (QStringList{t / QStringLiteral("A/a.mobi"), t / QStringLiteral("A/notes.txt"),
                                    t / QStringLiteral("A/sub/deeper.mobi"), t / QStringLiteral("B/b.mobi"), single}));
    EXPECT_TRUE(dialogs.MsgBoxes.isEmpty());
}
