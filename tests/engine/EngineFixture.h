// Drives the engine through its C interface and records every callback.
#pragma once

#include "support/TestArchive.h"
#include "engine/vbuzip10.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <string>
#include <vector>

struct ListedMember {
    uint32_t packed = 0;
    uint32_t size = 0;
    int32_t ratio = 0;
    int32_t month = 0, day = 0, year = 0, hour = 0, minute = 0;
    int32_t kind = 0;
    std::string path;
    std::string method;
    uint32_t crc = 0;
    int32_t flags = 0;
};

struct EngineCalls {
    std::vector<std::string> messages;
    std::vector<std::string> serviced;
    std::vector<std::string> prompts;
    std::vector<std::string> passwordMembers;
    std::vector<ListedMember> listed;
    std::vector<std::string> passwords; // answers in turn; none left: refuse
    int32_t replaceAnswer = VBUZIP_REPLACE_NO;
    int cancelAtService = -1;           // 0-based service call that asks to stop
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // One engine call with the fixture's options and the given names.
    int32_t Run(const std::vector<std::string>& include = {}, const std::vector<std::string>& exclude = {});
    int32_t Extract() { return Run(); }

    QString WriteArchive(const std::vector<ArchiveMember>& members);
    QString Out(const QString& relative) const { return dest + QLatin1Char('/') + relative; }
    QByteArray ReadOut(const QString& relative) const;
    bool ExistsOut(const QString& relative) const { return QFileInfo(Out(relative)).exists() || QFileInfo(Out(relative)).isSymLink(); }
    std::string Messages() const;

    TestFolder folder;
    EngineCalls calls;
    UnzipOptions options{};
    UnzipCallbacks callbacks{};
    QString archive;
    QString dest;
};
