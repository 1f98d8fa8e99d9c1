#include "controls/ProgressBar.h"

#include <QAccessible>
#include <QPainter>
#include <QStyleOption>

#include <algorithm>

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void ProgressBar::SetValue(double v)
{
    if (v == value)
        return;
    value = v;
    ShowChange();
}

void ProgressBar::SetText(const QString& t)
{
    if (t == text)
        return;
    text = t;
    ShowChange();
}

void ProgressBar::ShowChange()
{
    update();
    // The text is what a screen reader reads as the bar's value: a new text is a new value too.
    QAccessibleValueChangeEvent event(this, value);
    QAccessible::updateAccessibility(&event);
    emit Changed();
}

void ProgressBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    p.fillRect(rect(), palette().color(QPalette::Base));
    const double fraction = std::clamp(value, 0.0, 100.0) / 100.0;
    QRect filled = frame.adjusted(1, 1, 0, 0);
    filled.setWidth(static_cast<int>(filled.width() * fraction + 0.5));
    p.fillRect(filled, palette().color(QPalette::Highlight));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(frame);

    // The text reads on both parts of the bar: dark over the empty part, light over the filled part.
    p.setPen(palette().color(QPalette::Text));
    p.drawText(frame, Qt::AlignCenter, text);
    p.setClipRect(filled);
    p.setPen(palette().color(QPalette::HighlightedText));
    p.drawText(frame, Qt::AlignCenter, text);
}
