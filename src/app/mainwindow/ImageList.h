#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

// Pictures addressed by key, as the toolbar and the list take them. Keys ignore case.
class ImageList {
public:
    void add(const QString& key, const QIcon& icon) { m_icons.insert(key.toLower(), icon); }
    QIcon icon(const QString& key) const { return m_icons.value(key.toLower()); }
    bool contains(const QString& key) const { return m_icons.contains(key.toLower()); }

    // The toolbar pictures and the list pictures of the main window.
    static ImageList toolbarImages();
    static ImageList listImages();

private:
    QHash<QString, QIcon> m_icons;
};
