// Encrypted members: traditional and AES, passwords through the callback.
#include "engine/EngineFixture.h"

#include <zip.h>

namespace {

// Runs each test once for each libzip encryption method in the parameter, and Secret builds
// members with that method.
class Passwords : public EngineTest, public ::testing::WithParamInterface<uint16_t> {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Skipping in SetUp stops the test before its body runs when this libzip build cannot
        // encrypt with the method.
        if (!TestArchive::CanEncrypt(GetParam()))
            GTEST_SKIP() << "libzip cannot encrypt with method " << GetParam();
    }
    ArchiveMember Secret(const std::string& name, const QByteArray& data, const std::string& password) const
    {
        return TestArchive::Encrypted(name, data, password, GetParam());
    }
};

TEST_P(Passwords, TheRightPasswordExtractsAndIsReusedForLaterMembers)
{
    WriteArchive({Secret("one.txt", "first\n", "pässwörd"), Secret("two.txt", "second\n", "pässwörd")});
    calls.passwords = {"pässwörd"};
    EXPECT_EQ(Extract(), VBUZIP_OK);
    EXPECT_EQ(ReadOut("one.txt"), "first\n");
    EXPECT_EQ(ReadOut("two.txt"), "second\n");
    // Only one.txt was asked for, so the password accepted there also opens two.txt without a
    // second call; the non-ASCII password checks that it passes through unchanged.
    EXPECT_EQ(calls.passwordMembers, (std::vector<std::string>{"one.txt"}));
}

TEST_P(Passwords, ARefusedPasswordSkipsOnlyTheEncryptedMembers)
{
    // No password is queued, so the encrypted member is skipped. With a plain member extracted the
    // run is a warning, and with only the encrypted member it becomes VBUZIP_BAD_PASSWORD.
    WriteArchive({Secret("one.txt", "first\n", "pw"), {"plain.txt", "plain\n"}});
    EXPECT_EQ(Extract(), VBUZIP_WARNING) << "another member was extracted";
    EXPECT_EQ(ReadOut("plain.txt"), "plain\n");
    EXPECT_FALSE(QFileInfo::exists(Out("one.txt")));

    WriteArchive({Secret("one.txt", "first\n", "pw")});
    EXPECT_EQ(Extract(), VBUZIP_BAD_PASSWORD);
}

TEST_P(Passwords, TestZipNeedsThePasswordToo)
{
    WriteArchive({Secret("one.txt", "first\n", "pw")});
    options.TestZip = 1;
    calls.passwords = {"pw"};
    EXPECT_EQ(Extract(), VBUZIP_OK);
    // TestZip writes nothing, yet the member is still decrypted and the callback is asked once.
    EXPECT_EQ(calls.passwordMembers.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Methods, Passwords, ::testing::Values(ZIP_EM_TRAD_PKWARE, ZIP_EM_AES_256),
                         [](const auto& info) { return info.param == ZIP_EM_TRAD_PKWARE ? "Traditional" : "Aes256"; });

// AES only: a wrong traditional password passes its one-byte check in 1 of 256 archives.
TEST_F(EngineTest, AWrongPasswordIsAskedAgainThreeTimes)
{
    if (!TestArchive::CanEncrypt(ZIP_EM_AES_256))
        GTEST_SKIP() << "libzip without AES";
    WriteArchive({TestArchive::Encrypted("one.txt", "first\n", "right")});
    // Four passwords are queued but only three are used: after three wrong answers the member is
    // given up, and "right" is never reached.
    calls.passwords = {"wrong", "also wrong", "still wrong", "right"};
    EXPECT_EQ(Extract(), VBUZIP_BAD_PASSWORD);
    EXPECT_EQ(calls.passwordMembers.size(), 3u);
    EXPECT_FALSE(QFileInfo::exists(Out("one.txt")));
    EXPECT_NE(Messages().find("incorrect password"), std::string::npos);

    // Resetting the recorder clears the queue and the recorded members, so the second run starts
    // from zero and succeeds on its second try.
    calls = {};
    calls.passwords = {"wrong", "right"};
    EXPECT_EQ(Extract(), VBUZIP_OK);
    EXPECT_EQ(ReadOut("one.txt"), "first\n");
}

} // namespace
