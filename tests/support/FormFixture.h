// A shown main window on a program folder of its own, with dialogs answered by the test.
#pragma once

#include "app/Form1.h"
#include "controls/ListView.h"
#include "platform/Settings.h"
#include "support/FakeDialogs.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

class FormFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(SettingsFilePath());
        Install();
        form.Form_Load();
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // Puts installation files into the program folder before start-up.
    virtual void Install() {}

    ListView& List() { return *form.ListView1; }
    QStringList Items()
    {
        QStringList texts;
        for (int i = 1; i <= List().Count(); ++i)
            texts << List().ItemText(i);
        return texts;
    }
    void Fill(const QStringList& texts)
    {
        for (const QString& t : texts)
            List().Append(t);
    }

    TestFolder programFolder;
    FakeDialogs dialogs;
    Form1 form{Installation{.ProgramFolder = programFolder.Path(), .Dialogs = &dialogs}};
};
