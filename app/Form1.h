// The main window: its controls, start-up, pointer and hover handling, and the handlers of the
// user's actions. Each handler keeps the name of the control and event that runs it.
//
// Form1's handlers are defined beside the code of the feature they belong to: in app/ (start-up,
// hover, sample books, output destination), filelist/ (filling and reordering the file list) and
// convert/ (the conversion run). Of the program's code, only those handler files include this
// header from outside app/ (the tests and benchmark drivers that run the whole window include it as
// main.cpp does); every other file reaches the window's parts through controls/ or not at all. Each
// handler's declaration below names its control's caption and the file that defines it. All
// controls are connected to their handlers in one place, Form1::ConnectControls (app/Form1.cpp).
#pragma once

#include "app/SkinFramework.h"
#include "platform/Installation.h"

#include <QCursor>
#include <QPersistentModelIndex>
#include <QWidget>

#include <optional>

class ListView;
class ProgressBar;
class QGroupBox;
class QLineEdit;
class QMimeData;
class QPushButton;
class OptionButton;

class Form1 : public QWidget {
    Q_OBJECT
public:
    // The window takes its installation files, its waits and the converter from `install`.
    explicit Form1(Installation install = {}, QWidget* parent = nullptr);
    const Installation& Install() const { return install; }

    // Start-up: the numbered steps 100 to 146. Runs before the window is shown. app/Form1.cpp
    void Form_Load();

    // The window's pointer value (0 default, 11 busy, 99 the hand picture).
    int MousePointer() const { return mousePointer; }
    void SetMousePointer(int value);
    bool HasCustomPointer() const { return customPointer.has_value(); }
    // The busy pointer of a folder scan: ShowBusyPointer answers the pointer it replaced, and
    // EndBusyPointer with that value keeps the busy pointer when an outer scan or a run still
    // works, and shows the default otherwise.
    int ShowBusyPointer();
    void EndBusyPointer(int before);

    // Set while a conversion run is in progress.
    bool IsConverting = false;

    // Controls, named as the layout names them.
    ListView* ListView1 = nullptr;
    ProgressBar* ProgressBar1 = nullptr;
    QPushButton* PushButton1 = nullptr;
    QPushButton* PushButton4 = nullptr;
    QPushButton* PushButton2 = nullptr;
    QPushButton* PushButton6 = nullptr;
    QPushButton* PushButton7 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* PushButton9 = nullptr;
    OptionButton* Option1 = nullptr;
    OptionButton* Option2 = nullptr;
    SkinFramework SkinFramework1;

    // The file list and every way of filling it; the sample books; the output folder's browse button.
    void PushButton1_Click(); // "Add MOBI File(s)": filelist/AddFiles.cpp
    void PushButton4_Click(); // "Add All MOBI File(s) In Folder": filelist/AddAllFiles.cpp
    void PushButton6_Click(); // "Clear List": filelist/FileListHandlers.cpp
    void PushButton7_Click(); // "Load Sample/Example Files": app/SampleFiles.cpp
    void PushButton9_Click(); // "..." beside the output folder: app/OutputDestination.cpp
    // The file list has no caption: removal, the reorder drag, drops.
    void ListView1_KeyDown(int KeyCode, int Shift);                 // filelist/FileListHandlers.cpp
    void ListView1_DblClick();                                      // filelist/FileListHandlers.cpp
    void ListView1_ItemClick(int index);                            // filelist/FileListHandlers.cpp
    void ListView1_MouseDown(int Button, int Shift, QPoint at);     // filelist/FileListHandlers.cpp
    void ListView1_MouseMove(int Button, int Shift, QPoint at);     // filelist/FileListHandlers.cpp
    void ListView1_MouseUp(int Button, int Shift, QPoint at);       // filelist/FileListHandlers.cpp
    void ListView1_OLEDragOver(const QMimeData& Data, int& Effect); // filelist/DragDrop.cpp
    void ListView1_OLEDragDrop(const QMimeData& Data);              // filelist/DragDrop.cpp
    // Appends dropped paths (checked by DroppedPath) as a drop does: a file as it is, a folder
    // with every file of its tree. Files named on the command line come this way too.
    // filelist/DragDrop.cpp
    void AddDroppedPaths(const QStringList& paths);

    // The list's reorder drag: armed between a press and the next release on the list; the item
    // whose path the drag carries (none once that item is removed).
    bool ReorderActive = false;
    QPersistentModelIndex DragItem;

    // Start-up routines.
    void ApplySkin();
    void SetAppTitle();
    static QString GetSpecialFolderPath(int folderId);
    static QString GetDesktopFolder();

    // Hover rules: a hand over the buttons, the default pointer over the window and its frames;
    // neither replaces the busy pointer. All in app/Form1.cpp.
    void PushButton_MouseMove(); // any push button
    void Form_MouseMove();       // the window
    void Frame1_MouseMove();     // "Save Option"
    void Frame3_MouseMove();     // the frame of the output folder (no caption)

    // Output destination.
    void Option1_Click(); // "Save results to this folder:": app/OutputDestination.cpp
    void Option2_Click(); // "Save results in folder of original file": app/OutputDestination.cpp
    void Text1_Change();  // the output folder's text box (no caption): app/OutputDestination.cpp

    void PushButton2_Click(); // "Start Converting", the conversion run: convert/StartConverting.cpp

    // Closing the window ends the program at once. app/Form1.cpp
    void Form_Unload();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Installation install;

    // Creates, describes for screen readers, and connects the controls, in that order.
    void BuildControls();
    void CreateControls();
    void DescribeControls();
    void ConnectControls();
    void StoreOptionsAndFrame(const QString& handler);

    int mousePointer = 0;
    std::optional<QCursor> customPointer;

    void RemoveSelectedItem();
    // The start folder the output folder's browse button read last.
    QString lastFolderDotRead;
};

// The application title derived from a product name: cut at the last blank at least once and
// until the text has at most 40 characters; a name without a blank is kept whole.
QString DeriveAppTitle(const QString& productName);
