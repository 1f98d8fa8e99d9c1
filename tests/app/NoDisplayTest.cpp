// Without a display the window cannot open: the program says so in one line on standard error and
// exits with 1, instead of Qt's plugin message and abort() (status 134).
#include "app/DisplayCheck.h"

#include <QProcess>
#include <gtest/gtest.h>

// Each case starts the program with no arguments, so it tries to open the window, in an
// environment built for that case.
TEST(NoDisplay, TheProgramSaysSoInOneLineAndExitsWithOne)
{
    struct Case {
        const char* what;
        // Each entry is split at its first '='. "WAYLAND_DISPLAY=" therefore sets the variable to
        // the empty text rather than leaving it out.
        QStringList set; // NAME=VALUE
        QString says;
    } cases[] = {
        {"nothing names a display", {}, QStringLiteral("no display is set (DISPLAY and WAYLAND_DISPLAY are empty)")},
        {"a display no server answers", {QStringLiteral("DISPLAY=:54321")},
         QStringLiteral("could not connect to display :54321")},
        {"an empty Wayland display and an unknown platform", {QStringLiteral("WAYLAND_DISPLAY="), QStringLiteral("QT_QPA_PLATFORM=nosuch")},
         QStringLiteral("Could not find the Qt platform plugin \"nosuch\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removes the inherited display variables, so only the case's own settings decide what the
        // program finds.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        for (const QString& setting : c.set)
            env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(BRINDLEWORK), {});
        ASSERT_TRUE(p.waitForFinished(30000));
        // A normal exit rules out abort(), which would end the process by a signal.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "not ended by a signal (abort)";
        EXPECT_EQ(p.exitCode(), NoDisplayStatus);
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        // The message must be exactly one line, ending in a newline, carrying the program prefix
        // and the case's reason, and mentioning --convert.
        EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
        EXPECT_TRUE(err.endsWith(QLatin1Char('\n'))) << err.toStdString();
        EXPECT_TRUE(err.startsWith(QStringLiteral("brindlework: cannot open the window: ") + c.says)) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("--convert"))) << err.toStdString();
    }
}
