// The converter archive carried by the program: LoadResData(101, "CUSTOM") gives a ZIP whose
// root holds an executable ebook-convert identical to the stripped copy of the one built,
// stored rather than compressed.
#include "platform/LoadResData.h"
#include "platform/VbError.h"

#include "support/TestFolder.h"
#include "support/ExpectRaised.h"

#include "ToolRunner.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

namespace {

TEST(ConverterArchive, HoldsTheStrippedConverterAtItsRootUncompressed)
{
    const QByteArray archive = LoadResData(101, QStringLiteral("CUSTOM"));
    ASSERT_GT(archive.size(), 1000);
    ASSERT_TRUE(archive.startsWith("PK\x03\x04"));

    zip_error_t error;
    zip_source_t* source = zip_source_buffer_create(archive.constData(), static_cast<zip_uint64_t>(archive.size()), 0, &error);
    ASSERT_NE(source, nullptr);
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(zip_get_num_entries(zip, 0), 1);
    EXPECT_STREQ(zip_get_name(zip, 0, 0), "ebook-convert");

    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    ASSERT_EQ(zip_file_get_external_attributes(zip, 0, 0, &system, &attributes), 0);
    EXPECT_EQ(system, ZIP_OPSYS_UNIX);
    const mode_t mode = attributes >> 16;
    EXPECT_TRUE(S_ISREG(mode));
    EXPECT_EQ(mode & 0111, 0111u);

    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(zip, 0, 0, &st), 0);
    EXPECT_EQ(st.comp_method, ZIP_CM_STORE);
    QFile built(QStringLiteral(BRINDLE_EBOOK_CONVERT_STRIPPED));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    const QByteArray expected = built.readAll();
    ASSERT_EQ(st.size, static_cast<zip_uint64_t>(expected.size()));
    QByteArray unpacked(expected.size(), '\0');
    zip_file_t* file = zip_fopen_index(zip, 0, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(zip_fread(file, unpacked.data(), st.size), static_cast<zip_int64_t>(st.size));
    zip_fclose(file);
    EXPECT_TRUE(unpacked == expected);
    zip_close(zip);
}

// The copy in the archive has no debugging information; it names the file in the build tree that
// keeps it, and that file holds it.
TEST(ConverterArchive, TheConverterItCarriesIsStrippedWithItsDebugInfoKeptApart)
{
    const ToolResult sections = RunTool(QStringLiteral("readelf"), {QStringLiteral("-S"), QStringLiteral(BRINDLE_EBOOK_CONVERT_STRIPPED)});
    ASSERT_EQ(sections.exitCode, 0);
    EXPECT_FALSE(sections.out.contains(".debug_info"));
    EXPECT_FALSE(sections.out.contains(".symtab"));
    EXPECT_TRUE(sections.out.contains(".gnu_debuglink"));
    const ToolResult debug = RunTool(QStringLiteral("readelf"), {QStringLiteral("-S"), QStringLiteral(BRINDLE_EBOOK_CONVERT_DEBUG)});
    ASSERT_EQ(debug.exitCode, 0);
    EXPECT_TRUE(debug.out.contains(".debug_info"));
}

TEST(ConverterArchive, OtherResourcesRaiseError326)
{
    for (const auto& [id, type] : {std::pair{102, "CUSTOM"}, std::pair{101, "ICON"}, std::pair{0, ""}}) {
        SCOPED_TRACE(type);
        ExpectRaised(vbErr::ResourceNotFound, {}, [&] { LoadResData(id, QString::fromLatin1(type)); });
    }
}

} // namespace
