// Existing files: kept, replaced, asked about, or replaced when older.
#include "engine/EngineFixture.h"

#include <QDateTime>

#include <utime.h>

namespace {

// One row per scenario: the three option flags go straight into the extraction options, `answer`
// is what the Replace callback returns, and `prompts` is how many times that callback must be
// asked.
struct OverwriteCase {
    const char* name;
    int32_t overwrite, prompt, onlyNewer;
    int32_t answer;           // Replace callback's answer
    time_t existingAge;       // existing files' time relative to the members' (seconds)
    const char* expectedA;    // content of a.txt and b.txt afterwards
    const char* expectedB;
    size_t prompts;
};

class Overwrite : public EngineTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(Overwrite, DecidesAsTheOptionsAndAnswersSay)
{
    const OverwriteCase& c = GetParam();
    WriteArchive({{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}});
    folder.WriteFile("out/a.txt", "old a");
    folder.WriteFile("out/b.txt", "old b");
    for (const char* name : {"out/a.txt", "out/b.txt"}) {
        // Both access and modification times are set to the archive's default member time plus
        // existingAge, so -3600 makes the existing files an hour older than the members and 3600
        // an hour newer; 0 gives equal times, which the "same time kept" row shows does not count
        // as older.
        const time_t when = TestArchive::DefaultTime() + c.existingAge;
        const struct utimbuf times {when, when};
        utime(QFile::encodeName(folder / name).constData(), &times);
    }
    // Row "overwrite replaces" sets both OverwriteExisting and PromptToOverwrite yet expects no
    // prompt, and "newer files kept" shows ExtractOnlyNewer keeps newer files even with
    // OverwriteExisting set.
    options.OverwriteExisting = c.overwrite;
    options.PromptToOverwrite = c.prompt;
    options.ExtractOnlyNewer = c.onlyNewer;
    calls.replaceAnswer = c.answer;

    EXPECT_EQ(Extract(), VBUZIP_OK);
    EXPECT_EQ(ReadOut("a.txt"), c.expectedA);
    EXPECT_EQ(ReadOut("b.txt"), c.expectedB);
    EXPECT_EQ(ReadOut("c.txt"), "new c") << "a new file is always written";
    // The count shows how far an answer reaches: "answer yes" and "answer no" are asked once per
    // file, two prompts, while "answer all" and "answer none" settle b.txt with the single prompt
    // for a.txt; an unknown value such as 7 acts as no.
    EXPECT_EQ(calls.prompts.size(), c.prompts);
    if (!calls.prompts.empty()) {
        // a.txt is the first member, so the first prompt carries its full encoded output path.
        EXPECT_EQ(calls.prompts[0], QFile::encodeName(Out("a.txt")).toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Overwrite,
    ::testing::Values(OverwriteCase{"neither keeps", 0, 0, 0, 102, 0, "old a", "old b", 0},
                      OverwriteCase{"overwrite replaces", 1, 1, 0, 100, 0, "new a", "new b", 0},
                      OverwriteCase{"answer no", 0, 1, 0, 100, 0, "old a", "old b", 2},
                      OverwriteCase{"unknown answer is no", 0, 1, 0, 7, 0, "old a", "old b", 2},
                      OverwriteCase{"answer yes", 0, 1, 0, 102, 0, "new a", "new b", 2},
                      OverwriteCase{"answer all", 0, 1, 0, 103, 0, "new a", "new b", 1},
                      OverwriteCase{"answer none", 0, 1, 0, 104, 0, "old a", "old b", 1},
                      OverwriteCase{"older files updated", 0, 1, 1, 100, -3600, "new a", "new b", 0},
                      OverwriteCase{"newer files kept", 1, 0, 1, 100, 3600, "old a", "old b", 0},
                      OverwriteCase{"same time kept", 0, 0, 1, 100, 0, "old a", "old b", 0}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "answer no" becomes
        // "answer_no".
        std::string name = info.param.name;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(EngineTest, ReplacingAReadOnlyFileWorks)
{
    WriteArchive({{"a.txt", "new"}});
    folder.WriteFile("out/a.txt", "old");
    // The existing file is readable by its owner only, and replacing it must still succeed.
    QFile::setPermissions(Out("a.txt"), QFile::ReadOwner);
    options.OverwriteExisting = 1;
    EXPECT_EQ(Extract(), VBUZIP_OK);
    EXPECT_EQ(ReadOut("a.txt"), "new");
}

TEST_F(EngineTest, AFolderInTheWayOfAFileIsAnError)
{
    WriteArchive({{"a.txt", "new"}, {"b.txt", "b"}});
    // A folder stands where a.txt would go: the run reports an error and leaves the folder as it
    // is, yet still extracts b.txt.
    folder.MakeFolder("out/a.txt");
    options.OverwriteExisting = 1;
    EXPECT_EQ(Extract(), VBUZIP_ERROR);
    EXPECT_TRUE(QFileInfo(Out("a.txt")).isDir());
    EXPECT_EQ(ReadOut("b.txt"), "b");
}

} // namespace
