#pragma once
#include <QFont>

// 宋体 where it is installed, else the nearest Chinese face of the system.
inline QFont SongTiFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("NSimSun"),
                   QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
                   QStringLiteral("WenQuanYi Zen Hei")});
    return f;
}
inline QFont SongTiPixels(int pixels, bool bold = false)
{
    QFont f = SongTiFont();
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}
inline QFont SongTiPoints(qreal points, bool bold = false)
{
    QFont f = SongTiFont();
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}
