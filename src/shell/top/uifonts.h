// The fonts the windows were drawn with (黑体, 宋体) are not found on Linux; both are mapped
// to WenQuanYi Micro Hei, the Chinese font the program installs.
#pragma once

#include <QFont>

namespace qz::shell {

inline QFont ChineseFont(double pointSize, bool bold)
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

} // namespace qz::shell
