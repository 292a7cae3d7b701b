#pragma once
// A picture of the program's resources with both of its sizes: "name.png" and
// "name@2x.png", drawn for twice the pixels. Qt looks for the @2x file only at
// the scale the program starts with; given both, a window keeps sharp pictures
// on any screen it is moved to.

#include <QIcon>
#include <QString>

inline QIcon ResourcePicture(const QString& pngPath)
{
    QIcon icon;
    icon.addFile(pngPath);
    QString doubled = pngPath;
    doubled.insert(doubled.size() - 4, QLatin1String("@2x"));
    icon.addFile(doubled);
    return icon;
}
