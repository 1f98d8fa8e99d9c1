// The window's progress bar: a value on a 0 to 100 scale that accepts fractions (any value is
// accepted; the bar shows it clamped) and a text drawn on the bar.
#pragma once

#include <QWidget>

class ProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);

    double Value() const { return value; }
    void SetValue(double v);

    QString Text() const { return text; }
    void SetText(const QString& t);

signals:
    // The value or the text changed.
    void Changed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Repaints, tells screen readers and emits Changed.
    void ShowChange();

    double value = 0;
    QString text;
};
