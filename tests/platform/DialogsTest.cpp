// The Qt dialogs themselves: what the user sees of a prompt.
#include "platform/Dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

TEST(QtDialogs, CarriageReturnsInPromptsAreLineBreaks)
{
    QString shown;
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            shown = d->labelText();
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
    MsgBox(QtDialogs(), QStringLiteral("Too many.\r\rTry again.\r\nOr not."));
    EXPECT_EQ(shown, QStringLiteral("Too many.\n\nTry again.\nOr not."));
}
