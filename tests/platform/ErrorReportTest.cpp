// The common error report and the numbered-statement runner.
#include "platform/ErrorReport.h"
#include "support/FakeDialogs.h"

#include <gtest/gtest.h>

// The report is the description, CRLF, the location with its line number, two CRs, then the
// closing request.
TEST(ErrorReport, TextIsExact)
{
    EXPECT_EQ(ErrorReportText(QStringLiteral("Type mismatch"), QStringLiteral("Quenlow2021/08/31.Form1.Form_Load"), 138),
              QStringLiteral("Type mismatch\r\nin Quenlow2021/08/31.Form1.Form_Load at line 138\r\r"
                             "Please email screenshot of this message to " BRINDLE_SUPPORT_EMAIL));
}

// Each Step records its line and then runs its body; a raise inside is caught, shown in one
// message box and counted, and the next step still runs.
TEST(StepRunner, ReportsAFailedStepAndGoesOn)
{
    FakeDialogs dialogs;
    StepRunner r(QStringLiteral("Form1"), QStringLiteral("PushButton9_Click"), &dialogs);
    QList<int> ran;
    r.Step(100, [&] { ran << 100; });
    // The prompt checked below shows the description the runner gives this number and the failing
    // step's line, 102.
    r.Step(102, [&] { RaiseError(76); });
    r.Step(104, [&] { ran << 104; });
    EXPECT_EQ(ran, (QList<int>{100, 104}));
    ASSERT_EQ(dialogs.MsgBoxes.size(), 1);
    EXPECT_EQ(dialogs.MsgBoxes[0].Title, QStringLiteral("Application Error"));
    // The error box has the OK button only and the exclamation icon.
    EXPECT_EQ(dialogs.MsgBoxes[0].Buttons, vb::OKOnly | vb::Exclamation);
    EXPECT_TRUE(dialogs.MsgBoxes[0].Prompt.startsWith(
        QStringLiteral("Path not found\r\nin Quenlow2021/08/31.Form1.PushButton9_Click at line 102\r\r")));
    // Line() is the line of the last step started, 104, and not the line of the one that failed.
    EXPECT_EQ(r.Line(), 104);
    EXPECT_EQ(r.Failures(), 1);
}

// Test() answers true when its condition raises, so a failed check enters the branch; a plain
// false stays false and shows no box.
TEST(StepRunner, AFailedTestEntersTheCondition)
{
    FakeDialogs dialogs;
    // ProjectLabel::Scan changes the project name in the location text, as the prompt checked
    // below shows.
    StepRunner r(QStringLiteral("AddFolder"), QStringLiteral("GetSubDirectories2016"), &dialogs, ProjectLabel::Scan);
    EXPECT_TRUE(r.Test(102, []() -> bool { RaiseError(13); }));
    EXPECT_FALSE(r.Test(104, [] { return false; }));
    ASSERT_EQ(dialogs.MsgBoxes.size(), 1);
    EXPECT_TRUE(dialogs.MsgBoxes[0].Prompt.contains(
        QStringLiteral("in Tarnwick2021/08/31.AddFolder.GetSubDirectories2016 at line 102")));
}

TEST(StepRunner, WithoutAWindowTheDescriptionAloneGoesToTheStandardError)
{
    // With no dialogs given, a failure writes only the program's name, a colon and the description
    // to standard error, with no location.
    StepRunner r(QStringLiteral("BatchConvert"), QStringLiteral("BatchConvert"), nullptr);
    testing::internal::CaptureStderr();
    r.Step(108, [] { RaiseError(vbErr::PathFileAccess, {}, QStringLiteral("cannot use /w: Permission denied")); });
    r.Step(110, [] {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "brindlework: cannot use /w: Permission denied\n");
    EXPECT_EQ(r.Failures(), 1);
    EXPECT_EQ(r.Line(), 110) << "the run goes on";
}

// Before any step has run, Line() answers 0.
TEST(StepRunner, LineIsZeroBeforeTheFirstStep)
{
    FakeDialogs dialogs;
    StepRunner r(QStringLiteral("Form1"), QStringLiteral("Form_Load"), &dialogs);
    EXPECT_EQ(r.Line(), 0);
}
