// The Qt dialogs themselves (what the user sees of a prompt), and the file chooser's answer.
#include "platform/Dialogs.h"
#include "platform/VbError.h"
#include "support/ExpectRaised.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

// Real dialogs run modally; a zero-delay timer fires once the modal loop is running, reads what
// the dialog shows and closes it, so nothing waits for a user.
TEST(QtDialogs, CarriageReturnsInPromptsAreLineBreaks)
{
    QString shown;
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            shown = d->labelText();
            // Rejecting the box is a cancel, so InputBox answers the empty string and not the
            // default "mobi".
            d->reject();
        }
    });
    EXPECT_EQ(InputBox(QtDialogs(), QStringLiteral("Enter:\r\r(* for all)"), QStringLiteral("mobi")), QString());
    EXPECT_EQ(shown, QStringLiteral("Enter:\n\n(* for all)"));

    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = d->text();
            d->accept();
        }
    });
    // A lone CR and a CRLF each become one line break, so "\r\r" leaves an empty line and "\r\n"
    // is not doubled.
    MsgBox(QtDialogs(), QStringLiteral("Too many.\r\rTry again.\r\nOr not."));
    EXPECT_EQ(shown, QStringLiteral("Too many.\n\nTry again.\nOr not."));
}

// One file is answered as its full path; with more, the answer is the folder they share, then each
// path relative to it, all separated by NUL characters.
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
    // "/ab" and "/abc" share the text "/ab" but no folder, so the shared folder is the root.
    EXPECT_EQ(OpenFilesAnswer({QStringLiteral("/ab/x.mobi"), QStringLiteral("/abc/y.mobi")}),
              QStringLiteral("/") + nul + QStringLiteral("ab/x.mobi") + nul + QStringLiteral("abc/y.mobi"))
        << "folders are shared by whole names";

    // 1 + 29999 = 30000 characters still fit; one character more raises FileNameBufferTooSmall.
    const QString exact = QStringLiteral("/") + QString(29999, QLatin1Char('x'));
    EXPECT_EQ(OpenFilesAnswer({exact}), exact) << "30000 characters fit";
    ExpectRaised(vbErr::FileNameBufferTooSmall, {}, [&] { OpenFilesAnswer({exact + QLatin1Char('x')}); });
}
