// Converts books with the program's real pieces the way "Start Converting" does, on the offscreen
// platform, and prints the final message. Usage: convert_books OUTPUT_FOLDER BOOK... (TEMP as set).
#include "app/Form1.h"
#include "controls/ListView.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QLineEdit>

#include <cstdio>

namespace {

// Answers every message box with OK and prints its text.
class PrintAndOk : public Dialogs {
public:
    int MsgBox(const QString& prompt, int, const QString&) override
    {
        std::printf("%s\n", qPrintable(prompt));
        return vb::OK;
    }
    QString InputBox(const QString&, const QString&, const QString&) override { return {}; }
    QString BrowseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    QString OpenFiles(QWidget*, const QString&, const QString&, int) override { return {}; }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PrintAndOk answers;
    SetDialogs(&answers);
    Form1 form(Installation{.ProgramFolder = QStringLiteral(BRINDLE_APP_DIR)});
    form.ListView1->AddColumn(QStringLiteral("MOBI File(s)"));
    for (int i = 2; i < argc; ++i)
        form.ListView1->Append(QString::fromLocal8Bit(argv[i]));
    form.Text1->setText(QString::fromLocal8Bit(argv[1]));
    form.PushButton2_Click();
    SetDialogs(nullptr);
    return 0;
}
