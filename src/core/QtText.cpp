/*
 * Converts between UTF-8 std::string and QString, passing the UTF-8 byte length explicitly.
 */
#include "core/QtText.h"

namespace shosei {

QString Q(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string Utf8(const QString& text) {
    return text.toStdString();
}

} // namespace shosei
