/*
 * Makes Qt describe OptionButton as a radio button and ProgressBar as a value-bearing progress
 * bar, through a factory that Qt consults, by class name, whenever it needs an accessible
 * interface for an object. The option button's interface takes its name from the caption, reports
 * a checkable state that follows the button, and offers a press action that clicks it. The
 * progress bar's interface answers Qt's value-interface query with itself, giving a fixed 0 to 100
 * range and the bar's own text as its value.
 */
#include "app/Accessibility.h"

#include "controls/OptionButton.h"
#include "controls/ProgressBar.h"

#include <QAccessibleWidget>

namespace {

class OptionButtonAccessible : public QAccessibleWidget {
public:
    explicit OptionButtonAccessible(OptionButton* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QString text(QAccessible::Text t) const override
    {
        // Only when no accessible name was set: the caption "&Save" is announced as "Save", with
        // every '&' removed.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return Button()->text().remove(QLatin1Char('&'));
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Checkable is set outright, so a reader announces checked or unchecked even while neither
        // button of the group is selected.
        s.checkable = true;
        s.checked = Button()->isChecked();
        return s;
    }

    // Press comes first, ahead of whatever actions the base class offers.
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString& name) override
    {
        if (name == pressAction())
            Button()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    OptionButton* Button() const { return static_cast<OptionButton*>(widget()); }
};

class ProgressBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ProgressBarAccessible(ProgressBar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // The cast picks the value-interface base of this object; returning plain this would give
        // the wrong address under multiple inheritance.
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Bar()->Text();
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return Bar()->Value(); }
    void setCurrentValue(const QVariant&) override {} // the user does not set it
    // A fixed range: the bar's value is read as a percentage of 100.
    QVariant maximumValue() const override { return 100.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 0.0; }

private:
    ProgressBar* Bar() const { return static_cast<ProgressBar*>(widget()); }
};

QAccessibleInterface* AccessibleControl(const QString& className, QObject* object)
{
    // Any other class gets nullptr, which leaves the object to Qt's other factories and its
    // defaults.
    if (className == QLatin1String("OptionButton"))
        return new OptionButtonAccessible(static_cast<OptionButton*>(object));
    if (className == QLatin1String("ProgressBar"))
        return new ProgressBarAccessible(static_cast<ProgressBar*>(object));
    return nullptr;
}

} // namespace

void InstallAccessibleControls() { QAccessible::installFactory(AccessibleControl); }
