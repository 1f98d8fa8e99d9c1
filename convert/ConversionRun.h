// What the conversion run tells the user at its end.
#pragma once

#include <QString>
#include <QStringList>

// "Done." alone when every book was converted; otherwise "Done.", a blank line,
// "Not converted (F of N):" and one "<path> - <reason>" line per book.
QString NotConvertedMessage(const QStringList& failures, int total);
