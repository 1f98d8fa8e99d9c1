// Listing: one ListEntry per member, in archive order, with every value the header documents.
#include "engine/EngineFixture.h"

#include <zip.h>

namespace {

class Listing : public EngineTest {
protected:
    // Every test here only lists, so nothing should be written to dest.
    void SetUp() override
    {
        EngineTest::SetUp();
        options.ListOnly = 1;
    }
};

TEST_F(Listing, ReportsEveryMemberInOrderWithItsValues)
{
    std::vector<ArchiveMember> members = TestArchive::Standard();
    WriteArchive(members);
    ASSERT_EQ(Run(), VBUZIP_OK);

    // One ListEntry per member, in the order the members were written.
    ASSERT_EQ(calls.listed.size(), members.size());
    for (size_t i = 0; i < members.size(); ++i)
        EXPECT_EQ(calls.listed[i].path, members[i].name);

    const ListedMember& folderMember = calls.listed[0];
    EXPECT_EQ(folderMember.kind, 'd');

    const ListedMember& deflated = calls.listed[1]; // 2000 bytes of "b"
    EXPECT_EQ(deflated.kind, '-');
    EXPECT_EQ(deflated.size, 2000u);
    EXPECT_EQ(deflated.method, "Defl:N");
    EXPECT_LT(deflated.packed, 100u);
    EXPECT_GT(deflated.ratio, 0);
    // The ratio is the packed size as a percentage of the size: for 2000 bytes, packed ≈ 20 ×
    // ratio, within 2000 / 200 + 1 = 11 bytes.
    EXPECT_NEAR(deflated.size * deflated.ratio / 100.0, deflated.packed, deflated.size / 200.0 + 1);

    const ListedMember& stored = calls.listed[2]; // "top\n"
    EXPECT_EQ(stored.method, "Stored");
    EXPECT_EQ(stored.size, 4u);
    EXPECT_EQ(stored.packed, 4u);
    // A stored member packs to its own size, so its ratio is 100.
    EXPECT_EQ(stored.ratio, 100);
    EXPECT_EQ(stored.crc, 0x4978f422u);
    EXPECT_EQ(stored.flags, 0);
    // The member's stored time arrives split into year, month, day, hour and minute fields.
    EXPECT_EQ(stored.year, 2021);
    EXPECT_EQ(stored.month, 8);
    EXPECT_EQ(stored.day, 31);
    EXPECT_EQ(stored.hour, 14);
    EXPECT_EQ(stored.minute, 25);

    EXPECT_EQ(calls.listed[4].crc, 0x363a3020u); // "hello\n" under a non-ASCII name
    EXPECT_EQ(calls.listed[6].kind, 'l');

    EXPECT_EQ(callbacks.MemberCount, static_cast<int32_t>(members.size()));
    // Summed in 64 bits so that adding the 32-bit sizes cannot overflow before comparing with the
    // engine's totals.
    int64_t total = 0, packed = 0;
    for (const ListedMember& m : calls.listed) {
        total += m.size;
        packed += m.packed;
    }
    EXPECT_EQ(callbacks.TotalSize, total);
    EXPECT_EQ(callbacks.TotalPackedSize, packed);
    EXPECT_FALSE(QFileInfo::exists(dest)) << "a listing writes nothing";
}

TEST_F(Listing, MarksEncryptedMembersInBitSix)
{
    // Skipped, not failed, when this libzip cannot write traditional encryption.
    if (!TestArchive::CanEncrypt(ZIP_EM_TRAD_PKWARE))
        GTEST_SKIP() << "libzip without traditional encryption";
    ArchiveMember secret = TestArchive::Encrypted("secret.txt", "hidden\n", "pw", ZIP_EM_TRAD_PKWARE);
    secret.stored = true;
    WriteArchive({{"plain.txt", "plain\n"}, secret});
    ASSERT_EQ(Run(), VBUZIP_OK);
    ASSERT_EQ(calls.listed.size(), 2u);
    EXPECT_EQ(calls.listed[0].flags, 0);
    // 64 is bit six, set only for the encrypted member. The 12-byte encryption header counts in
    // its packed size, 7 + 12.
    EXPECT_EQ(calls.listed[1].flags, 64);
    EXPECT_EQ(calls.listed[1].size, 7u);
    EXPECT_EQ(calls.listed[1].packed, 7u + 12u) << "the encryption header counts as packed";
    EXPECT_TRUE(calls.passwordMembers.empty()) << "listing needs no password";
}

TEST_F(Listing, EmptyMemberHasRatioZero)
{
    WriteArchive({{"empty.txt", ""}});
    ASSERT_EQ(Run(), VBUZIP_OK);
    ASSERT_EQ(calls.listed.size(), 1u);
    EXPECT_EQ(calls.listed[0].size, 0u);
    // An empty member has size 0, and its ratio is reported as 0 rather than computed from zero
    // sizes.
    EXPECT_EQ(calls.listed[0].ratio, 0);
}

TEST_F(Listing, IncludeAndExcludeNamesChooseTheMembers)
{
    WriteArchive(TestArchive::Standard());
    ASSERT_EQ(Run({"docs/*"}, {"*.txt"}), VBUZIP_OK);
    std::vector<std::string> paths;
    for (const ListedMember& m : calls.listed)
        paths.push_back(m.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"docs/", "docs/link"}));
}

} // namespace
