// Shared main() of the test programs: a private HOME and XDG folders for every process,
// so that no test reads or writes the user's own settings or work folder, then a
// QApplication on the offscreen platform unless a display was asked for.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/brindle-test-XXXXXX"));
    if (!home.isValid())
        return 2;
    const QByteArray root = QFile::encodeName(home.path());
    for (const char* sub : {"config", "cache", "data"})
        QDir(home.path()).mkpath(QString::fromLatin1(sub));
    QDir(home.path()).mkpath(QStringLiteral("Desktop"));
    setenv("HOME", root.constData(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
    // Neither names the work folder in a test: runs work in the private cache folder above.
    unsetenv("TEMP");
    unsetenv("TMPDIR");
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
