/*
 * Tests drive the engine through its C interface, and its callbacks are plain functions with no
 * context argument. So they record into the running test's EngineCalls through a file-level
 * pointer that SetUp sets and TearDown clears. Run turns the include and exclude names into the
 * engine's name lists, points the options at the archive and destination, and makes one
 * Wiz_SingleEntryUnzip call. Tests then read what the callbacks recorded in calls and what landed
 * under dest.
 */
#include "engine/EngineFixture.h"

#include <cstring>

namespace {

// Set only between SetUp and TearDown, so a callback arriving outside a test would dereference
// null; one test runs at a time in this process.
EngineCalls* current = nullptr;

int32_t Print(const char* text, uint32_t length)
{
    current->messages.emplace_back(text, length);
    return 0;
}

int32_t Replace(const char* fileName)
{
    current->prompts.emplace_back(fileName);
    return current->replaceAnswer;
}

// Each call records the member asked about. With no answers left it returns 1 to refuse. Otherwise
// it takes the oldest queued answer and copies at most size - 1 bytes of it into the engine's
// buffer.
int32_t Password(char* buffer, int32_t size, const char*, const char* member)
{
    current->passwordMembers.emplace_back(member);
    if (current->passwords.empty())
        return 1;
    const std::string answer = current->passwords.front();
    current->passwords.erase(current->passwords.begin());
    std::strncpy(buffer, answer.c_str(), static_cast<size_t>(size) - 1);
    return 0;
}

void ListEntry(uint32_t packed, uint32_t size, int32_t ratio, int32_t month, int32_t day, int32_t year, int32_t hour,
               int32_t minute, int32_t kind, const char* path, const char* method, uint32_t crc, int32_t flags)
{
    current->listed.push_back({packed, size, ratio, month, day, year, hour, minute, kind, path, method, crc, flags});
}

// Checks that count includes the terminating NUL, then asks to stop only on the call whose 0-based
// index equals cancelAtService. With cancelAtService 1, the second call returns 1; the default -1
// never matches.
int32_t Service(const char* text, uint32_t count)
{
    EXPECT_EQ(count, std::strlen(text) + 1);
    current->serviced.emplace_back(text);
    return static_cast<int>(current->serviced.size()) - 1 == current->cancelAtService ? 1 : 0;
}

} // namespace

void EngineTest::SetUp()
{
    current = &calls;
    callbacks.Print = Print;
    callbacks.Replace = Replace;
    callbacks.Password = Password;
    callbacks.ListEntry = ListEntry;
    callbacks.Service = Service;
    // Folder names are on unless a test turns them off. dest is only a path here: nothing creates
    // it, so tests can check whether the engine did.
    options.UseFolderNames = 1;
    dest = folder / QStringLiteral("out");
}

void EngineTest::TearDown() { current = nullptr; }

// Each list ends with an empty string after its last name. The encoded paths are locals that
// outlive the engine call, because options keep only their raw pointers.
int32_t EngineTest::Run(const std::vector<std::string>& include, const std::vector<std::string>& exclude)
{
    NameList in{}, ex{};
    for (size_t i = 0; i < include.size(); ++i)
        in[i] = include[i].c_str();
    in[include.size()] = "";
    for (size_t i = 0; i < exclude.size(); ++i)
        ex[i] = exclude[i].c_str();
    ex[exclude.size()] = "";
    const QByteArray archivePath = QFile::encodeName(archive);
    const QByteArray destPath = QFile::encodeName(dest);
    options.ArchivePath = archivePath.constData();
    options.ExtractFolder = destPath.constData();
    return Wiz_SingleEntryUnzip(static_cast<int32_t>(include.size()), in, static_cast<int32_t>(exclude.size()), ex,
                                &options, &callbacks);
}

QString EngineTest::WriteArchive(const std::vector<ArchiveMember>& members)
{
    archive = TestArchive::Write(folder / QStringLiteral("test.zip"), members);
    return archive;
}

QByteArray EngineTest::ReadOut(const QString& relative) const
{
    QFile file(Out(relative));
    // A missing file reads as "<missing>", so a comparison fails with a readable value instead of
    // an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

std::string EngineTest::Messages() const
{
    std::string all;
    for (const std::string& m : calls.messages)
        all += m;
    return all;
}
