// Extraction: what lands where, with the main options.
#include "engine/EngineFixture.h"

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Extraction = EngineTest;

// lstat reports the link itself, not its target. If the call fails, the zeroed struct gives mode
// 0.
mode_t ModeOf(const QString& path)
{
    struct stat st {};
    lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode;
}

TEST_F(Extraction, WritesTheTreeWithFolderNames)
{
    WriteArchive(TestArchive::Standard());
    const int32_t status = Extract();

    // The engine refuses "../evil" yet extracts the rest, and the overall result is a warning, not
    // an error.
    EXPECT_EQ(status, VBUZIP_WARNING) << "../evil is refused with a warning";
    EXPECT_EQ(ReadOut("docs/a/b.txt"), QByteArray(2000, 'b'));
    EXPECT_EQ(ReadOut("top.txt"), "top\n");
    EXPECT_EQ(ReadOut("docs/a/deep/c.txt"), "deep\n");
    EXPECT_EQ(ReadOut(QStringLiteral("Grüße/ü.txt")), "hello\n");
    // The symlink member is created as a link whose target resolves to the extracted b.txt.
    EXPECT_EQ(QFileInfo(Out("docs/link")).symLinkTarget(), QFileInfo(Out("docs/a/b.txt")).absoluteFilePath());
    EXPECT_FALSE(QFileInfo::exists(folder / "evil"));
    EXPECT_FALSE(QFileInfo::exists(Out("evil")));
    EXPECT_NE(Messages().find("../evil"), std::string::npos);
    // The engine fills MemberCount in the callbacks struct: 7 for the standard archive.
    EXPECT_EQ(callbacks.MemberCount, 7);
    // No temporary file is left behind.
    EXPECT_TRUE(QDir(Out("docs/a")).entryList(QDir::Hidden | QDir::Files).filter(".vbuzip").isEmpty());
}

TEST_F(Extraction, RestoresPermissionBitsAndTime)
{
    ArchiveMember tool{"tool", "#!/bin/sh\n"};
    // The stored mode 06755 is expected back as 0755.
    tool.mode = 06755; // setuid and setgid are never restored
    ArchiveMember readOnly{"ro.txt", "r\n"};
    readOnly.mode = 0444;
    ArchiveMember shared{"shared.txt", "s\n"};
    shared.mode = 0664; // as stored, whatever the umask
    WriteArchive({tool, readOnly, shared});
    ASSERT_EQ(Extract(), VBUZIP_OK);
    EXPECT_EQ(ModeOf(Out("tool")) & 07777, 0755u);
    EXPECT_EQ(ModeOf(Out("ro.txt")) & 07777, 0444u);
    EXPECT_EQ(ModeOf(Out("shared.txt")) & 07777, 0664u);
    EXPECT_EQ(QFileInfo(Out("tool")).lastModified().toSecsSinceEpoch(), TestArchive::DefaultTime());
}

TEST_F(Extraction, WithoutFolderNamesWritesEveryFileIntoTheDestination)
{
    // Without folder names the "docs/" member makes no folder, and each file lands directly in
    // dest under its last name part.
    WriteArchive({{"docs/", "", ArchiveMember::Folder}, {"docs/a/b.txt", "b\n"}, {"x/c.txt", "c\n"}});
    options.UseFolderNames = 0;
    ASSERT_EQ(Extract(), VBUZIP_OK);
    EXPECT_EQ(QDir(dest).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"b.txt", "c.txt"}));
}

TEST_F(Extraction, MakesAMissingDestinationWithItsParents)
{
    WriteArchive({{"a.txt", "a\n"}});
    // Three missing levels are all created before the member is written.
    dest = folder / "one/two/three";
    ASSERT_EQ(Extract(), VBUZIP_OK);
    EXPECT_EQ(ReadOut("a.txt"), "a\n");
}

TEST_F(Extraction, SpaceToUnderScoreRenamesEveryPart)
{
    WriteArchive({{"my docs/a file.txt", "x"}});
    options.SpaceToUnderScore = 1;
    ASSERT_EQ(Extract(), VBUZIP_OK);
    EXPECT_EQ(ReadOut("my_docs/a_file.txt"), "x");
}

TEST_F(Extraction, ConvertsLineEndsOfTextMembersOnly)
{
    // The NUL byte makes data.bin binary, so its CRLFs stay. In text.txt both CRLF and a lone CR
    // become LF: "one\r\ntwo\rthree\r\n\r" gives "one\ntwo\nthree\n\n".
    QByteArray binary("a\r\nb\0c\r\n", 8);
    WriteArchive({{"text.txt", "one\r\ntwo\rthree\r\n\r"}, {"data.bin", binary}});
    options.ConvertCRToCRLF = 1;
    ASSERT_EQ(Extract(), VBUZIP_OK);
    EXPECT_EQ(ReadOut("text.txt"), "one\ntwo\nthree\n\n");
    EXPECT_EQ(ReadOut("data.bin"), binary);
}

TEST_F(Extraction, KeepsLineEndsWithoutTheOption)
{
    WriteArchive({{"text.txt", "one\r\n"}});
    ASSERT_EQ(Extract(), VBUZIP_OK);
    EXPECT_EQ(ReadOut("text.txt"), "one\r\n");
}

TEST_F(Extraction, LineEndsConvertAcrossLargeMembers)
{
    QByteArray text;
    // 40000 CRLF-ended lines. The expected output is the same text with every CRLF replaced by LF,
    // wherever the pairs fall in the member.
    for (int i = 0; i < 40000; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    WriteArchive({{"big.txt", text}});
    options.ConvertCRToCRLF = 1;
    ASSERT_EQ(Extract(), VBUZIP_OK);
    EXPECT_EQ(ReadOut("big.txt"), QByteArray(text).replace("\r\n", "\n"));
}

TEST_F(Extraction, TestZipChecksEveryMemberAndWritesNothing)
{
    WriteArchive(TestArchive::Standard());
    options.TestZip = 1;
    EXPECT_EQ(Extract(), VBUZIP_OK);
    // Testing writes nothing, so even the destination folder is not made.
    EXPECT_FALSE(QFileInfo::exists(dest));
    EXPECT_NE(Messages().find("testing: docs/a/b.txt   OK"), std::string::npos);
    EXPECT_NE(Messages().find("No errors detected"), std::string::npos);
}

TEST_F(Extraction, TestZipFindsABadCrc)
{
    WriteArchive({{"good.txt", "good\n", ArchiveMember::File, true}, {"bad.txt", "Original\n", ArchiveMember::File, true}});
    // The archive is changed where "Original" is found, so bad.txt fails its CRC check while
    // good.txt still passes.
    TestArchive::Damage(archive, TestArchive::Find(archive, "Original"), "Damaged!");
    options.TestZip = 1;
    EXPECT_EQ(Extract(), VBUZIP_ERROR);
    EXPECT_NE(Messages().find("bad.txt  bad CRC"), std::string::npos);
    EXPECT_NE(Messages().find("At least one error was detected"), std::string::npos);
}

TEST_F(Extraction, ABadMemberLeavesNoFileAndTheRestIsExtracted)
{
    WriteArchive({{"bad.txt", "Original\n", ArchiveMember::File, true}, {"good.txt", "good\n"}});
    TestArchive::Damage(archive, TestArchive::Find(archive, "Original"), "Damaged!");
    // A failed member leaves no partial file behind, and extraction goes on to the next member.
    // The overall result is VBUZIP_ERROR.
    EXPECT_EQ(Extract(), VBUZIP_ERROR);
    EXPECT_FALSE(QFileInfo::exists(Out("bad.txt")));
    EXPECT_EQ(ReadOut("good.txt"), "good\n");
}

TEST_F(Extraction, NothingMatchedAndUnmatchedNames)
{
    WriteArchive({{"a.txt", "a"}, {"b.txt", "b"}});
    // When no name matches, the result is VBUZIP_NOTHING_MATCHED and nothing is written. One
    // matched name plus one unmatched name extracts the match and gives VBUZIP_WARNING, naming the
    // unmatched one.
    EXPECT_EQ(Run({"zzz*"}), VBUZIP_NOTHING_MATCHED);
    EXPECT_FALSE(QFileInfo::exists(Out("a.txt")));
    EXPECT_EQ(Run({"a.txt", "zzz"}), VBUZIP_WARNING);
    EXPECT_EQ(ReadOut("a.txt"), "a");
    EXPECT_NE(Messages().find("filename not matched:  zzz"), std::string::npos);
}

struct MatchCase {
    const char* pattern;
    bool caseSensitive;
    std::vector<std::string> expected;
};

class Matching : public EngineTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(Matching, SelectsTheMembersThePatternNames)
{
    // With ListOnly set, matched members reach ListEntry and nothing is written, so calls.listed
    // holds exactly the selection.
    options.ListOnly = 1;
    WriteArchive({{"Docs/Read Me.TXT", "1"}, {"docs/a[1].txt", "2"}, {"docs/sub/x.md", "3"}, {"Ünï.txt", "4"}});
    options.CaseSensitiveFileNames = GetParam().caseSensitive ? 1 : 0;
    Run({GetParam().pattern});
    std::vector<std::string> paths;
    for (const ListedMember& m : calls.listed)
        paths.push_back(m.path);
    EXPECT_EQ(paths, GetParam().expected) << GetParam().pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, Matching,
    ::testing::Values(MatchCase{"docs/*", false, {"Docs/Read Me.TXT", "docs/a[1].txt", "docs/sub/x.md"}},
                      MatchCase{"docs/*", true, {"docs/a[1].txt", "docs/sub/x.md"}},
                      MatchCase{"*.txt", false, {"Docs/Read Me.TXT", "docs/a[1].txt", "Ünï.txt"}},
                      MatchCase{"*.txt", true, {"docs/a[1].txt", "Ünï.txt"}},
                      MatchCase{"docs/a[1].txt", true, {"docs/a[1].txt"}},
                      MatchCase{"docs/[a-c]?1?.txt", true, {"docs/a[1].txt"}},
                      MatchCase{"docs/[!a]*", true, {"docs/sub/x.md"}},
                      MatchCase{"ünï.TXT", false, {"Ünï.txt"}},
                      MatchCase{"ünï.TXT", true, {}},
                      MatchCase{"*/*/*", true, {"docs/sub/x.md"}}));

TEST_F(Extraction, ServiceIsAskedOncePerMemberAndCanCancel)
{
    WriteArchive({{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}});
    ASSERT_EQ(Extract(), VBUZIP_OK);
    EXPECT_EQ(calls.serviced, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));

    // Resetting calls also puts cancelAtService back to -1 before it is set to 1, and removing
    // dest lets the second run start empty.
    calls = {};
    calls.cancelAtService = 1;
    QDir(dest).removeRecursively();
    // The second Service call asks to stop: a.txt is already written, while b.txt and c.txt are
    // never written.
    EXPECT_EQ(Extract(), VBUZIP_CANCELLED);
    EXPECT_EQ(calls.serviced.size(), 2u);
    EXPECT_TRUE(QFileInfo::exists(Out("a.txt")));
    EXPECT_FALSE(QFileInfo::exists(Out("b.txt")));
    EXPECT_FALSE(QFileInfo::exists(Out("c.txt")));
}

struct LevelCase {
    int32_t level;
    bool info;
    bool warning;
};

class MessageLevels : public EngineTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(MessageLevels, ChooseWhichMessagesArrive)
{
    WriteArchive({{"a.txt", "a"}, {"../evil", "e"}});
    // Level 0 and -1 pass both information and warnings, 1 passes warnings only, and 2 passes
    // neither. The loop below checks that every message arrives ending in a newline.
    options.MessageLevel = GetParam().level;
    Extract();
    const std::string all = Messages();
    // The "inflating:" message names the full output path, encoded the same way as the file name.
    EXPECT_EQ(all.find("inflating: " + QFile::encodeName(Out("a.txt")).toStdString()) != std::string::npos,
              GetParam().info)
        << all;
    EXPECT_EQ(all.find("../evil") != std::string::npos, GetParam().warning) << all;
    for (const std::string& m : calls.messages)
        EXPECT_EQ(m.back(), '\n');
}

INSTANTIATE_TEST_SUITE_P(Levels, MessageLevels,
                         ::testing::Values(LevelCase{0, true, true}, LevelCase{1, false, true},
                                           LevelCase{2, false, false}, LevelCase{-1, true, true}));

} // namespace
