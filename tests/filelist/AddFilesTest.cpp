// "Add MOBI File(s)": the open dialog's answer becomes list items.
#include "platform/AppInfo.h"
#include "support/FormFixture.h"

#include <QPushButton>

namespace {
// Each ClickAdd presses PushButton1, the button that opens the "Add File(s)" dialog.
class AddFiles : public FormFixture {
protected:
    void ClickAdd() { QTest::mouseClick(form.PushButton1, Qt::LeftButton); }
};
} // namespace

TEST_F(AddFiles, TheDialogIsAskedForMobiFilesSeveralAtOnce)
{
    ClickAdd();
    // No answer is queued, so the fake dialog acts as cancelled: one dialog, no items and no
    // message.
    ASSERT_EQ(dialogs.OpenTitles.size(), 1);
    EXPECT_EQ(dialogs.OpenTitles[0], QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"));
    EXPECT_EQ(dialogs.OpenFilters[0], QStringLiteral("MOBI (*.mobi)|*.mobi|"));
    // The flags are compared as one exact value, so any change to them fails here.
    EXPECT_EQ(dialogs.OpenFlags[0], 2621953);
    EXPECT_EQ(List().Count(), 0) << "cancelled";
    EXPECT_TRUE(dialogs.MsgBoxes.isEmpty());
}

TEST_F(AddFiles, ChosenFilesAreAppendedInTheDialogsOrder)
{
    // One queued answer per click. Within an answer the dialog's order is kept (c, a, b), repeats
    // across clicks are kept, and a non-MOBI file chosen in the dialog is taken as it is.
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
    // 3000 long names make a selection too large to add.
    QStringList many;
    for (int i = 0; i < 3000; ++i)
        many << QStringLiteral("/books/a rather long book name %1.mobi").arg(i);
    dialogs.OpenAnswers = {many};
    // The item already listed must survive the refusal, which shows the whole selection is dropped
    // rather than part of it.
    List().Append(QStringLiteral("/kept.mobi"));
    ClickAdd();
    EXPECT_EQ(Items(), QStringList{QStringLiteral("/kept.mobi")});
    ASSERT_EQ(dialogs.MsgBoxes.size(), 1);
    // The two carriage returns give the blank line between the message's two sentences.
    EXPECT_EQ(dialogs.MsgBoxes[0].Prompt,
              QStringLiteral("You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button."));
    EXPECT_EQ(dialogs.MsgBoxes[0].Buttons, vb::OKOnly);
    EXPECT_EQ(dialogs.MsgBoxes[0].Title, AppInfo::Title());
}
