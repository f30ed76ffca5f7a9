/*
 * Helpers that build and style the fixed-position widgets of the wizard pages: labels 17 pixels
 * high, read-only unwrapped memos, palette changes, and filling a memo from a list of lines.
 * KeepEnabledColours copies whatever Active colours the widget has at that moment. A background
 * set by UseFaceBackground therefore has to come first if it should also show while the widget is
 * disabled.
 */
#include "app/pages/PageWidgets.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace shosei {

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(left, top, width, 17);
    return label;
}

QPlainTextEdit* MakeMemo(QWidget* parent, const char* name, const QRect& geometry, bool bordered) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setGeometry(geometry);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Lines longer than the box are cut, not scrolled sideways, unless the caller turns wrapping
    // back on.
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!bordered) {
        memo->setFrameShape(QFrame::NoFrame);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->document()->setDocumentMargin(2);
    }
    return memo;
}

void KeepEnabledColours(QWidget* widget) {
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::Base, QPalette::WindowText, QPalette::Window})
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    widget->setPalette(palette);
}

void UseFaceBackground(QPlainTextEdit* memo) {
    QPalette face = memo->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Window));
    memo->setPalette(face);
}

void SetLines(QPlainTextEdit* memo, const QStringList& lines) {
    memo->setPlainText(lines.join(QLatin1Char('\n')));
}

} // namespace shosei
