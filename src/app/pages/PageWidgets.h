#pragma once
// The small building blocks the wizard's pages share: labels and read-only memos at fixed places, and
// the UTF-8 text conversions of the page code.
#include "core/QtText.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <string>

class QLabel;
class QPlainTextEdit;
class QWidget;

namespace shosei {

// A one-line label of the given width at a fixed place.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width);

// A memo that shows lines of text and is never edited by the user; without a border it has no scroll
// bars and a small margin.
QPlainTextEdit* MakeMemo(QWidget* parent, const char* name, const QRect& geometry, bool bordered);

// A memo inside a disabled container keeps the colours of an enabled one: the container only keeps
// the user out, it doesn't grey the text.
void KeepEnabledColours(QWidget* widget);

// A memo whose background is the window face instead of the text background.
void UseFaceBackground(QPlainTextEdit* memo);

void SetLines(QPlainTextEdit* memo, const QStringList& lines);

} // namespace shosei
