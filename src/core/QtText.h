#pragma once
// Our texts are UTF-8 std::string; Qt's are QString. The user interface converts at its edge with these.
#include <QString>

#include <string>
#include <string_view>

namespace shosei {

// UTF-8 text as a QString.
QString Q(std::string_view utf8);
// A QString as UTF-8 text.
std::string Utf8(const QString& text);

} // namespace shosei
