// "Start Converting" with stand-ins for the converter and the page script.
#include "FakeTools.h"
#include "app/Form1.h"
#include "controls/OptionButton.h"
#include "controls/ProgressBar.h"
#include "convert/ConversionRun.h"
#include "convert/PDF.h"
#include "convert/modProcess.h"
#include "controls/ListView.h"
#include "platform/AppInfo.h"
#include "platform/Pointer.h"
#include "support/FakeDialogs.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace {

class Run : public StandInInstallation {
protected:
    void SetUp() override
    {
        StandInInstallation::SetUp();
        form.ListView1->AddColumn(QStringLiteral("MOBI File(s)"));
        form.Text1->setText(out.Path() + QLatin1Char('/'));
    }
    QString Book(const QString& relative, const QByteArray& behaviour)
    {
        const QString path = WriteBook(books, relative, behaviour);
        form.ListView1->Append(path);
        return path;
    }
    QStringList Images(const QString& folder) const
    {
        return QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    }
    QStringList ConverterStarts() const
    {
        QFile log(root / QStringLiteral("order.log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Runs `action` once, when the bar first shows `text` (while that book converts).
    void WhenBarShows(const QString& text, std::function<void()> action)
    {
        auto done = std::make_shared<bool>(false);
        QObject::connect(form.ProgressBar1, &ProgressBar::Changed, &form, [this, text, action, done] {
            if (!*done && form.ProgressBar1->Text() == text) {
                *done = true;
                action();
            }
        });
    }
    QStringList Messages() const
    {
        QStringList texts;
        for (const MsgBoxCall& m : dialogs.MsgBoxes)
            texts << m.Prompt;
        return texts;
    }

    TestFolder books, out;
    FakeDialogs dialogs;
    Form1 form;
};

} // namespace

TEST_F(Run, ConvertsEveryBookIntoTheChosenFolder)
{
    Book(QStringLiteral("Vol.1 X.mobi"), "pages 2");
    Book(QStringLiteral("b.mobi"), "pages 1");
    form.PushButton2_Click();
    EXPECT_EQ(Images(out.Path()), (QStringList{QStringLiteral("Vol.1 X-001.jpg"), QStringLiteral("Vol.1 X-002.jpg"),
                                               QStringLiteral("b-001.jpg")}));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Done.")});
    EXPECT_EQ(dialogs.MsgBoxes[0].Title, QStringLiteral("Brindlework"));
    EXPECT_EQ(dialogs.MsgBoxes[0].Buttons, vb::OKOnly);
    EXPECT_FALSE(form.IsConverting);
    EXPECT_EQ(form.MousePointer(), pointer::Default);
    EXPECT_EQ(form.ProgressBar1->Value(), 0.0);
    EXPECT_EQ(form.ProgressBar1->Text(), QStringLiteral("Progress Bar"));
    EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{QStringLiteral("ps")});
}

TEST_F(Run, BesideTheSourceLeavesAUsersOwnPdfAlone)
{
    const QString book = Book(QStringLiteral("shelf/novel.mobi"), "pages 1");
    const QString ownPdf = books.WriteFile(QStringLiteral("shelf/novel.pdf"), "mine");
    form.Option2->setChecked(true);
    form.Text1->setText(QStringLiteral("/no/such/folder"));
    form.PushButton2_Click();
    EXPECT_EQ(Images(QFileInfo(book).path()), QStringList{QStringLiteral("novel-001.jpg")});
    QFile pdf(ownPdf);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.readAll(), QByteArray("mine"));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Done.")});
}

TEST_F(Run, EarlyChecks)
{
    form.PushButton2_Click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("No files added.")});
    EXPECT_EQ(form.ProgressBar1->Text(), QStringLiteral("Progress Bar"));

    Book(QStringLiteral("a.mobi"), "pages 1");
    form.Text1->setText(out / QStringLiteral("missing"));
    form.PushButton2_Click();
    EXPECT_EQ(Messages().last(), QStringLiteral("Folder does not exist. Please select another folder."));
    EXPECT_FALSE(form.IsConverting);
    EXPECT_TRUE(ConverterStarts().isEmpty());
    EXPECT_EQ(form.MousePointer(), pointer::Default);

    // With neither option selected the chosen folder is used, as with Option1.
    form.Option1->setChecked(false);
    form.PushButton2_Click();
    EXPECT_EQ(Messages().last(), QStringLiteral("Folder does not exist. Please select another folder."));
    form.Text1->setText(out.Path());
    form.PushButton2_Click();
    EXPECT_EQ(Images(out.Path()), QStringList{QStringLiteral("a-001.jpg")});
}

TEST_F(Run, FailedBooksAreNamedWithTheirReasons)
{
    const QString a = Book(QStringLiteral("a.mobi"), "pages 1");
    const QString bad = Book(QStringLiteral("bad.mobi"), "fail");
    const QString silent = Book(QStringLiteral("silent.mobi"), "silent");
    const QString broken = Book(QStringLiteral("broken.mobi"), "broken");
    const QString c = Book(QStringLiteral("c.mobi"), "pages 2");
    form.PushButton2_Click();
    EXPECT_EQ(Images(out.Path()),
              (QStringList{QStringLiteral("a-001.jpg"), QStringLiteral("c-001.jpg"), QStringLiteral("c-002.jpg")}));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Done.\n\nNot converted (3 of 5):\n") + bad +
                                      QStringLiteral(" - the converter failed: not a MOBI book: ") + bad + QLatin1Char('\n') +
                                      silent + QStringLiteral(" - no PDF was written\n") + broken +
                                      QStringLiteral(" - no page images were made")});
    EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{QStringLiteral("ps")});
}

TEST_F(Run, SameStemInOneFolderGetsANumber)
{
    Book(QStringLiteral("a/x.mobi"), "pages 1");
    Book(QStringLiteral("b/x.mobi"), "pages 2");
    Book(QStringLiteral("c/x.mobi"), "pages 1");
    form.PushButton2_Click();
    EXPECT_EQ(Images(out.Path()), (QStringList{QStringLiteral("x (2)-001.jpg"), QStringLiteral("x (2)-002.jpg"),
                                               QStringLiteral("x (3)-001.jpg"), QStringLiteral("x-001.jpg")}));
    // A later run replaces its own earlier images rather than numbering around them.
    dialogs.MsgBoxes.clear();
    form.ListView1->clear();
    Book(QStringLiteral("a/x.mobi"), "pages 1");
    form.PushButton2_Click();
    EXPECT_EQ(Images(out.Path()).size(), 4);
}

TEST_F(Run, SecondClickDuringARunDoesNothing)
{
    Book(QStringLiteral("a.mobi"), "pages 1");
    bool wasConverting = false;
    WhenBarShows(QStringLiteral("Processing: a.mobi"), [&] {
        wasConverting = form.IsConverting;
        form.PushButton2_Click();
    });
    form.PushButton2_Click();
    EXPECT_TRUE(wasConverting);
    EXPECT_EQ(ConverterStarts().size(), 1);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Done.")});
    // After "Done." a new run is possible.
    form.PushButton2_Click();
    EXPECT_EQ(ConverterStarts().size(), 2);
}

TEST_F(Run, ItemsAreReadWhenTheirTurnComes)
{
    const QString a = Book(QStringLiteral("a.mobi"), "pages 1");
    const QString b = Book(QStringLiteral("b.mobi"), "pages 1");
    const QString c = Book(QStringLiteral("c.mobi"), "pages 1");
    WhenBarShows(QStringLiteral("Processing: a.mobi"), [&] {
        // Reordered while the first book converts, and an item added that this run leaves alone.
        form.ListView1->topLevelItem(1)->setText(0, c);
        form.ListView1->topLevelItem(2)->setText(0, b);
        form.ListView1->Append(a);
    });
    form.PushButton2_Click();
    EXPECT_EQ(ConverterStarts(), (QStringList{a, c, b}));
}

TEST_F(Run, AListThatBecameShorterSkipsTheMissingPositions)
{
    const QString a = Book(QStringLiteral("a.mobi"), "pages 1");
    const QString b = Book(QStringLiteral("b.mobi"), "pages 1");
    Book(QStringLiteral("c.mobi"), "pages 1");
    WhenBarShows(QStringLiteral("Processing: a.mobi"), [&] { delete form.ListView1->topLevelItem(2); });
    form.PushButton2_Click();
    EXPECT_EQ(ConverterStarts(), (QStringList{a, b}));
    EXPECT_EQ(Messages().last(), QStringLiteral("Done."));
    ASSERT_EQ(Messages().size(), 2);
    EXPECT_TRUE(Messages()[0].contains(QStringLiteral("Form1.PushButton2_Click at line 126")));
}

TEST_F(Run, DamagedLeftoverArchiveIsWrittenAgain)
{
    QFile leftover(work + QStringLiteral("/calibre.zip"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("PK\3\4 damaged");
    leftover.close();
    root.WriteFile(QStringLiteral("work/calibre/stale.txt"), "from an interrupted run");
    Book(QStringLiteral("a.mobi"), "pages 1");
    form.PushButton2_Click();
    EXPECT_EQ(Images(out.Path()), QStringList{QStringLiteral("a-001.jpg")});
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("/calibre.zip")));
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("/calibre")));
}

TEST_F(Run, BarShowsTheShareAndTheBookWhileConverting)
{
    Book(QStringLiteral("a.mobi"), "pages 1");
    Book(QStringLiteral("dir/b.mobi"), "pages 1");
    Book(QStringLiteral("c.mobi"), "pages 1");
    QList<QPair<double, QString>> seen;
    QObject::connect(form.ProgressBar1, &ProgressBar::Changed,
                     [&] { seen << qMakePair(form.ProgressBar1->Value(), form.ProgressBar1->Text()); });
    form.PushButton2_Click();
    EXPECT_TRUE(seen.contains(qMakePair(0.0, QStringLiteral("Processing.. please wait patiently.."))));
    EXPECT_TRUE(seen.contains(qMakePair(1.0 / 3 * 100, QStringLiteral("Processing: a.mobi"))));
    EXPECT_TRUE(seen.contains(qMakePair(2.0 / 3 * 100, QStringLiteral("Processing: b.mobi"))));
    EXPECT_TRUE(seen.contains(qMakePair(100.0, QStringLiteral("Processing: c.mobi"))));
}

TEST(RunMessage, DoneAloneOrWithTheFailures)
{
    EXPECT_EQ(NotConvertedMessage({}, 3), QStringLiteral("Done."));
    EXPECT_EQ(NotConvertedMessage({QStringLiteral("/b/x.mobi - no PDF was written")}, 3),
              QStringLiteral("Done.\n\nNot converted (1 of 3):\n/b/x.mobi - no PDF was written"));
}

namespace {

// Whether a process is still running (a zombie waiting for its parent counts as ended).
bool IsRunning(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.size() > close + 2 && text[close + 2] != 'Z';
}

} // namespace

TEST(Closing, MidRunEndsTheProcessAndTheConverter)
{
    TestFolder folder;
    QProcess p;
    QElapsedTimer whole;
    whole.start();
    p.start(QStringLiteral(CLOSE_MID_RUN), {folder.Path()});
    ASSERT_TRUE(p.waitForFinished(15000));
    EXPECT_LT(whole.elapsed(), 10000) << "the program did not wait for the sleeping converter";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
    QFile pidFile(folder / QStringLiteral("a.mobi.pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t converter = pidFile.readAll().trimmed().toInt();
    ASSERT_GT(converter, 0);
    QElapsedTimer t;
    t.start();
    while (IsRunning(converter) && t.elapsed() < 1000)
        QThread::msleep(10);
    EXPECT_FALSE(IsRunning(converter)) << "the converter went with the program";
}
