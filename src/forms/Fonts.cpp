/*
 * Builds fonts from an ordered family list at a fixed pixel size, with a style hint for the case
 * where no listed family is installed.
 */
#include "forms/Fonts.h"

#include <QStringList>

namespace shosei {
namespace {

QFont MakeFont(const QStringList& families, int pixelSize, bool fixedPitch) {
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    font.setFixedPitch(fixedPitch);
    font.setStyleHint(fixedPitch ? QFont::Monospace : QFont::SansSerif);
    return font;
}

} // namespace

QFont JapaneseUiFont(int pixelSize) {
    // The families are tried in order, so the plain gothic stands in when the proportional one is
    // missing.
    return MakeFont(QStringList() << QStringLiteral("IPAPGothic") << QStringLiteral("IPAGothic"), pixelSize,
                    false);
}

QFont JapaneseFixedFont(int pixelSize) {
    return MakeFont(QStringList() << QStringLiteral("IPAGothic"), pixelSize, true);
}

} // namespace shosei
