/*
 * Builds the converter's main window as a fixed-size form of absolutely placed controls, each of
 * whose signals is wired to a handler named after the control. The constructor creates, describes
 * and connects the controls in that order; Form_Load then applies an optional skin and custom
 * pointer, builds the sample list when no snapshot is saved, sets the title and icon, and restores
 * the saved folder and save option. The pointer shown is held in mousePointer: a busy pointer
 * holds until EndBusyPointer, while mouse moves, seen through eventFilter and mouseMoveEvent,
 * switch between the custom hand over enabled buttons and the default elsewhere. Closing the
 * window ends the program through Form_Unload.
 */
#include "app/Form1.h"

#include "app/Accessibility.h"
#include "controls/OptionButton.h"
#include "controls/ProgressBar.h"
#include "app/SampleFiles.h"
#include "controls/ListView.h"
#include "platform/AppInfo.h"
#include "platform/ErrorReport.h"
#include "platform/Events.h"
#include "platform/Pointer.h"
#include "platform/Settings.h"
#include "platform/SpecialFolders.h"
#include "util/Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include <utility>

namespace {

// Layout positions are in twips, 15 to a pixel.
QRect Twips(int left, int top, int width, int height)
{
    // Rounds to the nearest pixel: 7800 gives 520, 8 rounds up to 1 and 7 down to 0.
    auto px = [](int twips) { return (twips + 7) / 15; };
    return {px(left), px(top), px(width), px(height)};
}

QFont ArialBold(double points)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

} // namespace

// The program's icon: its pictures are compiled (app.qrc) into the static library, whose objects
// the linker takes into a program only when something refers to them. This call is that reference,
// so every program with the window carries the icon, and it registers the pictures once.
static QIcon ProgramIcon()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(app);
        return true;
    }();
    (void)registered;
    QIcon icon;
    // The sizes give ":/icons/brindlework-32.png", "-48" and "-128", and the empty size gives
    // ":/icons/brindlework.png".
    for (const char* size : {"32", "48", "128", ""})
        icon.addFile(QStringLiteral(":/icons/brindlework%1%2.png").arg(*size ? "-" : "", size));
    return icon;
}

// The installation is moved in before the controls are built, and Form_Load later reads its
// program folder and dialogs from it.
Form1::Form1(Installation install, QWidget* parent) : QWidget(parent), install(std::move(install))
{
    setObjectName(QStringLiteral("Form1"));
    BuildControls();
}

void Form1::BuildControls()
{
    // Describing and connecting both use the control pointers that CreateControls sets, so it must
    // run first.
    CreateControls();
    DescribeControls();
    ConnectControls();
}

// The controls, styled and placed as the layout table puts them.
void Form1::CreateControls()
{
    // Before any control exists: a control's accessible interface is made once, at its first event.
    InstallAccessibleControls();
    // No maximize button, and with the fixed size below the window cannot be resized.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(536, 446);
    setFont(ArialBold(9));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    // Tracking reports moves with no button held, which the pointer handling needs.
    setMouseTracking(true);

    const QFont buttonFont = ArialBold(11.25);
    // NoMousePropagation keeps the button's moves from also reaching the form, whose handling
    // would reset the pointer to the default; the event filter sees them instead.
    auto button = [&](QWidget* parent, const char* name, const QString& caption, QRect where) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(where);
        b->setFont(buttonFont);
        b->setMouseTracking(true);
        b->setAttribute(Qt::WA_NoMousePropagation);
        b->installEventFilter(this);
        return b;
    };
    auto frame = [&](QWidget* parent, const char* name, const QString& caption, QRect where) {
        auto* f = new QGroupBox(caption, parent);
        f->setObjectName(QLatin1String(name));
        f->setGeometry(where);
        f->setAutoFillBackground(true);
        f->setPalette(white);
        f->setMouseTracking(true);
        f->setAttribute(Qt::WA_NoMousePropagation);
        f->installEventFilter(this);
        return f;
    };
    // Not auto-exclusive: keeping one option selected is left to the click handlers, which also
    // lets both be unselected at once.
    auto option = [&](const char* name, const QString& caption, QRect where) {
        auto* o = new OptionButton(caption, Frame1);
        o->setObjectName(QLatin1String(name));
        o->setGeometry(where);
        o->setAutoExclusive(false);
        o->setAutoFillBackground(true);
        o->setPalette(white);
        // Option buttons have no hover handling of their own and pass none on to the frame.
        o->setAttribute(Qt::WA_NoMousePropagation);
        return o;
    };

    ListView1 = new ListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(Twips(120, 120, 7800, 2535));
    ListView1->setFont(ArialBold(9));
    ListView1->setAttribute(Qt::WA_NoMousePropagation);
    ListView1->setToolTip(QStringLiteral("Drag and drop files here. Double-click item to remove it. "
                                         "Move | line to right and out of window to reveal full names."));

    ProgressBar1 = new ProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(Twips(120, 6160, 7800, 405));
    ProgressBar1->SetText(QStringLiteral("Progress Bar"));
    ProgressBar1->setAttribute(Qt::WA_NoMousePropagation);

    PushButton1 = button(this, "PushButton1", QStringLiteral("Add MOBI File(s)"), Twips(120, 2750, 3840, 405));
    PushButton4 = button(this, "PushButton4", QStringLiteral("Add All MOBI File(s) In Folder"),
                         Twips(4080, 2750, 3840, 405));
    PushButton2 = button(this, "PushButton2", QStringLiteral("Start Converting"), Twips(120, 5640, 7800, 405));
    PushButton6 = button(this, "PushButton6", QStringLiteral("Clear List"), Twips(120, 3260, 3840, 405));
    PushButton7 = button(this, "PushButton7", QStringLiteral("Load Sample/Example Files"),
                         Twips(4080, 3260, 3840, 405));

    Frame1 = frame(this, "Frame1", QStringLiteral("Save Option"), Twips(120, 3710, 7800, 1815));
    // Frame3 sits inside Frame1, so its twips are measured from Frame1's corner.
    Frame3 = frame(Frame1, "Frame3", QString(), Twips(480, 510, 6840, 810));

    Text1 = new QLineEdit(Frame3);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(Twips(240, 300, 5670, 345));
    Text1->setAttribute(Qt::WA_NoMousePropagation);
    PushButton9 = button(Frame3, "PushButton9", QStringLiteral("..."), Twips(6000, 300, 600, 345));

    Option1 = option("Option1", QStringLiteral("Save results to this folder:"), Twips(240, 300, 3615, 255));
    Option2 = option("Option2", QStringLiteral("Save results in folder of original file"),
                     Twips(240, 1410, 3615, 255));
    Option1->setChecked(true); // selected in the layout
}

void Form1::DescribeControls()
{
    // What screen readers call the controls whose captions do not say it.
    ListView1->setAccessibleName(QStringLiteral("MOBI files to convert"));
    Frame3->setAccessibleName(QStringLiteral("Chosen folder"));
    Text1->setAccessibleName(QStringLiteral("Output folder"));
    Text1->setAccessibleDescription(QStringLiteral("The folder the page images are saved to"));
    PushButton9->setAccessibleName(QStringLiteral("Choose output folder"));
    ProgressBar1->setAccessibleName(QStringLiteral("Progress"));

    // Keyboard focus follows the layout's order.
    QWidget* order[] = {ListView1, PushButton1, PushButton4, PushButton2, PushButton6, PushButton7,
                        Text1,     PushButton9, Option1,     Option2};
    // Each control tabs to the next in the array, from the list down to Option2.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// Every control's events reach their handlers here, the one place the window is wired.
void Form1::ConnectControls()
{
    // Only selecting runs the handler; being deselected runs nothing.
    connect(Option1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Option1_Click();
    });
    connect(Option2, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Option2_Click();
    });
    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Click(); });
    connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Click(); });
    connect(PushButton6, &QPushButton::clicked, this, [this] { PushButton6_Click(); });
    connect(PushButton7, &QPushButton::clicked, this, [this] { PushButton7_Click(); });
    connect(PushButton9, &QPushButton::clicked, this, [this] { PushButton9_Click(); });
    connect(ListView1, &ListView::KeyDown, this, &Form1::ListView1_KeyDown);
    connect(ListView1, &ListView::DblClick, this, &Form1::ListView1_DblClick);
    connect(ListView1, &ListView::ItemClick, this, &Form1::ListView1_ItemClick);
    connect(ListView1, &ListView::MouseDown, this, &Form1::ListView1_MouseDown);
    connect(ListView1, &ListView::MouseMove, this, &Form1::ListView1_MouseMove);
    connect(ListView1, &ListView::MouseUp, this, &Form1::ListView1_MouseUp);
    // The signal carries the effect as a pointer; the handler takes it as a reference it can
    // change.
    connect(ListView1, &ListView::OLEDragOver, this,
            [this](const QMimeData& data, int* effect) { ListView1_OLEDragOver(data, *effect); });
    connect(ListView1, &ListView::OLEDragDrop, this, &Form1::ListView1_OLEDragDrop);
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Click(); });
}

void Form1::Form_Load()
{
    StepRunner r(QStringLiteral("Form1"), QStringLiteral("Form_Load"), install.Dialogs);
    const QString folder = install.ProgramFolder;

    r.Step(100, [&] { ApplySkin(); });
    // The custom pointer is loaded only when HAND-M.CUR exists in the program folder; a file that
    // cannot be loaded raises InvalidPicture.
    if (r.Test(102, [&] { return PathExists(folder + QStringLiteral("/HAND-M.CUR")); })) {
        r.Step(104, [&] {
            customPointer = LoadPointerPicture(folder + QStringLiteral("/HAND-M.CUR"));
            if (!customPointer)
                RaiseError(vbErr::InvalidPicture);
        });
    }
    // The sample list is built only while no "Snapshot" setting is stored.
    if (r.Test(108, [] { return GetSetting(QStringLiteral("Snapshot")).isEmpty(); }))
        r.Step(108, [&] { BuildSampleList(folder); });
    if (r.Test(128, [] { return GetSetting(QStringLiteral("Snapshot")).isEmpty(); }))
        r.Step(128, [&] { BuildSampleList(folder); });
    r.Step(130, [&] {
        setWindowTitle(AppInfo::ProductName());
        setWindowIcon(ProgramIcon());
        SetAppTitle();
    });
    r.Step(132, [&] { ListView1->AddColumn(QStringLiteral("MOBI File(s)")); });
    r.Step(134, [&] { ListView1->SetColumnWidth(1, 7300); });
    r.Step(136, [&] {
        const QString desktop = GetDesktopFolder();
        // The saved folder, or the desktop folder with its trailing separator when none was saved.
        Text1->setText(GetSetting(QStringLiteral("Text1"), desktop));
    });
    // Selecting an option runs its click handling (through its toggled signal), which deselects
    // the other; deselecting runs nothing.
    r.Step(138, [&] { Option1->setChecked(SettingToBoolean(GetSetting(QStringLiteral("Option1"), "1"))); });
    // Option2 defaults to unselected; when both saved values are false, Option1 is deselected too
    // and neither option stays selected.
    r.Step(140, [&] { Option2->setChecked(SettingToBoolean(GetSetting(QStringLiteral("Option2"), "0"))); });
    // The folder box is usable only while Option1 is selected.
    if (r.Test(142, [&] { return Option1->isChecked(); }))
        r.Step(144, [&] { Frame3->setEnabled(true); });
    else
        r.Step(146, [&] { Frame3->setEnabled(false); });
}

void Form1::ApplySkin()
{
    const QString skin = install.ProgramFolder + QStringLiteral("/x/o.cjs");
    const QFileInfo info(skin);
    // Without the skin file the form keeps its white palette.
    if (!info.exists() || !info.isFile())
        return;
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    auto paint = [&](QWidget* w) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, buttonFace);
        w->setPalette(p);
    };
    paint(this);
    // Only radio buttons, group boxes, check boxes and labels take the button colour as their
    // background; buttons and the list are left to the skin.
    for (QWidget* control : findChildren<QWidget*>()) {
        if (qobject_cast<QRadioButton*>(control) || qobject_cast<QGroupBox*>(control) ||
            control->inherits("QCheckBox") || control->inherits("QLabel"))
            paint(control);
    }
    SkinFramework1.LoadSkin(skin, QString());
    // Sets the lowest bit and keeps every other option bit as it was.
    SkinFramework1.ApplyOptions = SkinFramework1.ApplyOptions | 1;
    SkinFramework1.SmoothFonts = true;
    SkinFramework1.HoverEffects = true;
    SkinFramework1.ApplyWindow(this);
}

QString DeriveAppTitle(const QString& productName)
{
    QString title = productName;
    // At least one word is dropped whenever there is a blank, then more while the title exceeds 40
    // characters: "Alpha Beta Gamma" gives "Alpha Beta", while a single word stays whole.
    do {
        const qsizetype blank = title.lastIndexOf(QLatin1Char(' '));
        if (blank < 0)
            break; // no blank: the whole name is the title
        title.truncate(blank);
    } while (title.size() > 40);
    return title;
}

void Form1::SetAppTitle() { AppInfo::SetTitle(DeriveAppTitle(AppInfo::ProductName())); }

QString Form1::GetSpecialFolderPath(int folderId)
{
    // Only folder id 0, the desktop, is answered; every other id gets an empty string.
    if (folderId != 0)
        return {};
    const QString path = DesktopFolderPath();
    if (path.isEmpty())
        return {};
    // The path, one NUL and blanks up to the buffer's length (longer paths get a longer buffer).
    QString text = path + QChar(0);
    // A 20-character path gives the path, one NUL and 491 blanks, 512 characters in all.
    return text.leftJustified(std::max<qsizetype>(512, text.size()), QLatin1Char(' '));
}

QString Form1::GetDesktopFolder()
{
    const QString text = GetSpecialFolderPath(0);
    // An empty answer has no NUL, so a missing desktop folder raises InvalidCall here.
    const qsizetype nul = text.lastIndexOf(QChar(0));
    if (nul < 0)
        RaiseError(vbErr::InvalidCall);
    QString folder = text.left(nul);
    // The root folder already ends with the separator.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

void Form1::SetMousePointer(int value)
{
    mousePointer = value;
    ShowPointer(this, value, customPointer);
}

int Form1::ShowBusyPointer()
{
    // The pointer before the busy one is returned for EndBusyPointer.
    const int before = mousePointer;
    SetMousePointer(pointer::Busy);
    return before;
}

void Form1::EndBusyPointer(int before)
{
    // A nested busy period stays busy; anything else comes back as the default, even a custom
    // hand, until the next mouse move sets it again.
    SetMousePointer(before == pointer::Busy ? pointer::Busy : pointer::Default);
}

void Form1::PushButton_MouseMove()
{
    // Mouse moves never replace the busy pointer.
    if (mousePointer != pointer::Busy)
        SetMousePointer(pointer::Custom);
}

void Form1::Form_MouseMove()
{
    if (mousePointer != pointer::Busy)
        SetMousePointer(pointer::Default);
}

void Form1::Frame1_MouseMove() { Form_MouseMove(); }

void Form1::Frame3_MouseMove() { Form_MouseMove(); }

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    // Enter and the keypad's Enter press the focused button, as Space does.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QPushButton*>(watched);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The keypad modifier is masked out so keypad Enter counts, while Shift or Ctrl with Enter
        // is left alone.
        if (button && enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (button->isEnabled() && !key->isAutoRepeat())
                button->click();
            // The key is consumed even on a disabled button or an auto-repeat, so a held Enter
            // clicks once.
            return true;
        }
    }
    if (event->type() == QEvent::MouseMove) {
        if (watched == Frame1)
            Frame1_MouseMove();
        else if (watched == Frame3)
            Frame3_MouseMove();
        else if (auto* button = qobject_cast<QPushButton*>(watched))
            // A disabled button belongs to its disabled frame: no hand over it.
            button->isEnabled() ? PushButton_MouseMove() : Form_MouseMove();
    }
    // Moves and other keys still go on to the watched control.
    return QWidget::eventFilter(watched, event);
}

void Form1::mouseMoveEvent(QMouseEvent* event)
{
    Form_MouseMove();
    QWidget::mouseMoveEvent(event);
}

void Form1::closeEvent(QCloseEvent* event)
{
    // Closing is never refused: the program ends as the window closes.
    event->accept();
    Form_Unload();
}

void Form1::Form_Unload() { EndProgram(); }
