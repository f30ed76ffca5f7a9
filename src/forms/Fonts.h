#pragma once
// The Japanese fonts of the window. The proportional UI font and the fixed-pitch font map onto the
// installed IPA fonts, keeping the pixel sizes the layout was made for.
#include <QFont>

namespace shosei {

QFont JapaneseUiFont(int pixelSize);    // proportional gothic, for "ＭＳ Ｐゴシック"
QFont JapaneseFixedFont(int pixelSize); // fixed-pitch gothic, for "ＭＳ ゴシック"

} // namespace shosei
