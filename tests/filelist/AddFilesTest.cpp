// "Add MOBI File(s)": the open dialog's answer becomes list items.
#include "platform/AppInfo.h"
#include "support/FormFixture.h"

#include "platform/VbError.h"
#include "support/ExpectRaised.h"

#include <QPushButton>

namespace {
class AddFiles : public FormFixture {
protected:
    void ClickAdd() { QTest::mouseClick(form.PushButton1, Qt::LeftButton); }
};
} // namespace

TEST_F(AddFiles, TheDialogIsAskedForMobiFilesSeveralAtOnce)
{
    ClickAdd();
    ASSERT_EQ(dialogs.OpenTitles.size(), 1);
    EXPECT_EQ(dialogs.OpenTitles[0], QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"));
    EXPECT_EQ(dialogs.OpenFilters[0], QStringLiteral("MOBI (*.mobi)|*.mobi|"));
    EXPECT_EQ(dialogs.OpenFlags[0], 2621953);
    EXPECT_EQ(List().Count(), 0) << "cancelled";
    EXPECT_TRUE(dialogs.MsgBoxes.isEmpty());
}

TEST_F(AddFiles, ChosenFilesAreAppendedInTheDialogsOrder)
{
    dialogs.OpenAnswers = {
        {QStringLiteral("/books/One Book.mobi")},
        {QStringLiteral("/books/c.mobi"), QStringLiteral("/books/a.mobi"), QStringLiteral("/books/b.mobi")},
        {QStringLiteral("/a.mobi"), QStringLiteral("/b.mobi")},
        {QStringLiteral("/books/One Book.mobi")},
        // Several folders at once (typed paths, "Recent", search): each file keeps its own folder.
        {QStringLiteral("/t/tree/a.mobi"), QStringLiteral("/t/dropA/notes.txt"), QStringLiteral("/t/tree/x/b.mobi")},
        {QStringLiteral("/books/a.mobi"), QStringLiteral("/other.mobi")},
    };
    for (int i = 0; i < 6; ++i)
        ClickAdd();
    EXPECT_EQ(Items(), (QStringList{QStringLiteral("/books/One Book.mobi"), QStringLiteral("/books/c.mobi"),
                                    QStringLiteral("/books/a.mobi"), QStringLiteral("/books/b.mobi"),
                                    QStringLiteral("/a.mobi"), QStringLiteral("/b.mobi"),
                                    QStringLiteral("/books/One Book.mobi"), QStringLiteral("/t/tree/a.mobi"),
                                    QStringLiteral("/t/dropA/notes.txt"), QStringLiteral("/t/tree/x/b.mobi"),
                                    QStringLiteral("/books/a.mobi"), QStringLiteral("/other.mobi")}));
}

TEST_F(AddFiles, TooManyFilesAreRefusedWithAMessage)
{
    QStringList many;
    for (int i = 0; i < 3000; ++i)
        many << QStringLiteral("/books/a rather long book name %1.mobi").arg(i);
    dialogs.OpenAnswers = {many};
    List().Append(QStringLiteral("/kept.mobi"));
    ClickAdd();
    EXPECT_EQ(Items(), QStringList{QStringLiteral("/kept.mobi")});
    ASSERT_EQ(dialogs.MsgBoxes.size(), 1);
    EXPECT_EQ(dialogs.MsgBoxes[0].Prompt,
              QStringLiteral("You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button."));
    EXPECT_EQ(dialogs.MsgBoxes[0].Buttons, vb::OKOnly);
    EXPECT_EQ(dialogs.MsgBoxes[0].Title, AppInfo::Title());
}

TEST(OpenFilesAnswer, TheDialogsAnswerForm)
{
    const QChar nul(0);
    EXPECT_EQ(OpenFilesAnswer({}), QString());
    EXPECT_EQ(OpenFilesAnswer({QStringLiteral("/b/x.mobi")}), QStringLiteral("/b/x.mobi"));
    EXPECT_EQ(OpenFilesAnswer({QStringLiteral("/b/x.mobi"), QStringLiteral("/b/y.mobi")}),
              QStringLiteral("/b") + nul + QStringLiteral("x.mobi") + nul + QStringLiteral("y.mobi"));
    EXPECT_EQ(OpenFilesAnswer({QStringLiteral("/x.mobi"), QStringLiteral("/y.mobi")}),
              QStringLiteral("/") + nul + QStringLiteral("x.mobi") + nul + QStringLiteral("y.mobi"));
    EXPECT_EQ(OpenFilesAnswer({QStringLiteral("/t/tree/a.mobi"), QStringLiteral("/t/dropA/notes.txt")}),
              QStringLiteral("/t") + nul + QStringLiteral("tree/a.mobi") + nul + QStringLiteral("dropA/notes.txt"))
        << "the folder the files share, never the first file's folder";
    EXPECT_EQ(OpenFilesAnswer({QStringLiteral("/ab/x.mobi"), QStringLiteral("/abc/y.mobi")}),
              QStringLiteral("/") + nul + QStringLiteral("ab/x.mobi") + nul + QStringLiteral("abc/y.mobi"))
        << "folders are shared by whole names";

    const QString exact = QStringLiteral("/") + QString(29999, QLatin1Char('x'));
    EXPECT_EQ(OpenFilesAnswer({exact}), exact) << "30000 characters fit";
    ExpectRaised(vbErr::FileNameBufferTooSmall, {}, [&] { OpenFilesAnswer({exact + QLatin1Char('x')}); });
}
