// The work folder: TEMP, then TMPDIR, each only when it is a private folder; else the cache folder.
#include "convert/WorkFolder.h"
#include "support/TestFolder.h"

#include <QFile>

#include <optional>
#include <sys/stat.h>
#include <gtest/gtest.h>

namespace {

// Sets an environment variable for one test, or unsets it (nullopt), and puts back what was there.
class ScopedVariable {
public:
    // Whether the variable was set, and its old bytes, are read before any change. An empty
    // QString sets the variable to empty, which differs from nullopt, which unsets it.
    ScopedVariable(const char* name, const std::optional<QString>& value)
        : name(name), had(qEnvironmentVariableIsSet(name)), old(qgetenv(name))
    {
        if (value)
            qputenv(name, QFile::encodeName(*value));
        else
            qunsetenv(name);
    }
    // An unset variable is unset again, not left empty, so later cases see the environment as it
    // was.
    ~ScopedVariable()
    {
        if (had)
            qputenv(name, old);
        else
            qunsetenv(name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; here every name is a string
    // literal.
    const char* name;
    bool had;
    QByteArray old;
};

} // namespace

TEST(WorkFolder, TempThenTmpdirWhenPrivateOtherwiseTheCacheFolder)
{
    const TestFolder root;
    const QString cache = root.MakeFolder(QStringLiteral("cache"));
    const QString temp = root.MakeFolder(QStringLiteral("temp"));
    const QString tmpdir = root.MakeFolder(QStringLiteral("tmpdir"));
    // Everyone may write here, as in /tmp (with its sticky bit).
    const QString shared = root.MakeFolder(QStringLiteral("shared"));
    // World-writable with the sticky bit is the shared case that the cases expect WorkFolder to
    // refuse.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    // Owner-only access makes temp and tmpdir count as private.
    for (const QString& own : {temp, tmpdir})
        ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0700), 0);
    // The fallback is the cache folder given by XDG_CACHE_HOME, set below, plus "/brindlework".
    const QString fallback = cache + QStringLiteral("/brindlework");

    struct Case {
        const char* what;
        std::optional<QString> temp, tmpdir;
        QString expected;
    } cases[] = {
        {"TEMP alone", temp, std::nullopt, temp},
        {"TEMP before TMPDIR", temp, tmpdir, temp},
        {"TMPDIR when TEMP is unset", std::nullopt, tmpdir, tmpdir},
        {"TMPDIR when TEMP is empty", QString(), tmpdir, tmpdir},
        {"TMPDIR when TEMP is shared", shared, tmpdir, tmpdir},
        {"TMPDIR when TEMP is missing", root / QStringLiteral("gone"), tmpdir, tmpdir},
        {"a shared TMPDIR is not used", std::nullopt, shared, fallback},
        {"a relative TMPDIR is not used", std::nullopt, QStringLiteral("tmpdir"), fallback},
        {"a relative TEMP is not used", QStringLiteral("relative/work"), std::nullopt, fallback},
        {"a file is not a folder", std::nullopt, root.WriteFile(QStringLiteral("file")), fallback},
        {"neither set", std::nullopt, std::nullopt, fallback},
    };
    // Set once for every case, so each fallback lands under the test root and not the user's
    // cache.
    const ScopedVariable cacheHome("XDG_CACHE_HOME", cache);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both variables are set per case, and are put back at the end of each iteration in
        // reverse order.
        const ScopedVariable t("TEMP", c.temp);
        const ScopedVariable d("TMPDIR", c.tmpdir);
        EXPECT_EQ(WorkFolder(), c.expected);
    }
}
