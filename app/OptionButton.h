// An option button of a two-button group that may also have neither button selected
// (possible only from stored settings). A click always selects the button clicked.
#pragma once

#include <QRadioButton>

class OptionButton : public QRadioButton {
    Q_OBJECT
public:
    using QRadioButton::QRadioButton;

protected:
    void nextCheckState() override { setChecked(true); }
};
