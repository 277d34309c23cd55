#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// One image of the shown directory: its path, its index in the file list and its index among the
// directory's images.
struct ImageRow {
    QString FullPath;
    qsizetype FileIndex = 0;
    qsizetype Seq = 0;
};

// The images of a directory for one view pattern, in file-list order.
class ImageTable {
public:
    // Tells whether a file opens as a picture; asked only under "*.*".
    using PictureCheck = std::function<bool(const QString& fullPath)>;

    // Builds the table from the file list's names. Under a specific pattern every file is an image;
    // under "*.*" files with the endings of programs, texts and databases are skipped and the others
    // are taken only when `opensAsPicture` says so.
    static ImageTable build(const QString& directory, const QStringList& fileNames, const QString& pattern,
                            const PictureCheck& opensAsPicture);

    // True when "*.*" leaves a file out by its last three characters.
    static bool skippedByEnding(const QString& fullPath);

    qsizetype ImagesTotal() const { return m_rows.size(); }
    const ImageRow& row(qsizetype k) const { return m_rows.at(k); }
    const QList<ImageRow>& rows() const { return m_rows; }
    // The row of a path, or -1.
    qsizetype findPath(const QString& fullPath) const;

private:
    QList<ImageRow> m_rows;
};
