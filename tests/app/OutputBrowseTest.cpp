// The output folder's browse button: the chosen folder goes into the box with a trailing "/".
#include "support/FormFixture.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// ClickBrowse queues the answer the fake folder dialog will give, then clicks "...". An empty
// answer acts as Cancel.
class Browse : public FormFixture {
protected:
    void ClickBrowse(const QString& answer)
    {
        dialogs.BrowseAnswers << answer;
        QTest::mouseClick(form.PushButton9, Qt::LeftButton);
    }
};

} // namespace

// "/srv/Books" gets a trailing "/" in the box and in the stored Text1. LastFolderDot keeps it
// without one, and the next dialog starts there: BrowseStarts is first empty, then "/srv/Books".
TEST_F(Browse, ChosenFolderGetsTheSeparatorAndIsRemembered)
{
    ClickBrowse(QStringLiteral("/srv/Books"));
    EXPECT_EQ(form.Text1->text(), QStringLiteral("/srv/Books/"));
    EXPECT_EQ(GetSetting(QStringLiteral("Text1")), QStringLiteral("/srv/Books/"));
    EXPECT_EQ(GetSetting(QStringLiteral("LastFolderDot")), QStringLiteral("/srv/Books"));

    // "/" already ends in a separator, so nothing is appended.
    ClickBrowse(QStringLiteral("/"));
    EXPECT_EQ(form.Text1->text(), QStringLiteral("/")) << "the root keeps its one separator";
    EXPECT_EQ(dialogs.BrowseTitles, (QStringList{QStringLiteral("Please select folder:"), QStringLiteral("Please select folder:")}));
    EXPECT_EQ(dialogs.BrowseStarts, (QStringList{QString(), QStringLiteral("/srv/Books")}));
    EXPECT_TRUE(dialogs.MsgBoxes.isEmpty());
}

TEST_F(Browse, CancelChangesNothing)
{
    ClickBrowse(QStringLiteral("/srv/Books"));
    // The empty answer leaves the box and both stored values as the first click left them.
    ClickBrowse(QString());
    EXPECT_EQ(form.Text1->text(), QStringLiteral("/srv/Books/"));
    EXPECT_EQ(GetSetting(QStringLiteral("Text1")), QStringLiteral("/srv/Books/"));
    EXPECT_EQ(GetSetting(QStringLiteral("LastFolderDot")), QStringLiteral("/srv/Books"));
}
