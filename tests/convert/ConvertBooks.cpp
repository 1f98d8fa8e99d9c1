// Converts books with the program's real pieces the way "Start Converting" does, on the offscreen
// platform, and prints the final message. Usage: convert_books OUTPUT_FOLDER BOOK... (TEMP as set).
#include "app/Form1.h"
#include "controls/ListView.h"
#include "support/FakeDialogs.h"

#include <QApplication>
#include <QLineEdit>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Every message box is answered with OK, and its text printed.
    FakeDialogs answers;
    answers.WhileOpen = [](const QString& prompt) { std::printf("%s\n", qPrintable(prompt)); };
    Form1 form(Installation{.ProgramFolder = QStringLiteral(BRINDLE_APP_DIR), .Dialogs = &answers});
    form.ListView1->AddColumn(QStringLiteral("MOBI File(s)"));
    for (int i = 2; i < argc; ++i)
        form.ListView1->Append(QString::fromLocal8Bit(argv[i]));
    form.Text1->setText(QString::fromLocal8Bit(argv[1]));
    form.PushButton2_Click();
    return 0;
}
