#pragma once

#include "platform/FilePattern.h"

#include <QListWidget>

class DirectoryWatch;

// The file list: the files of one directory that match a pattern, sorted without regard to case,
// names beginning with "." left out. The path is absolute and normalised.
class FileListBox : public QListWidget {
    Q_OBJECT
public:
    // Starts on the current working directory with the pattern "*.*".
    explicit FileListBox(QWidget* parent = nullptr);

    QString Path() const { return m_path; }
    // Lists `path`; PathChange when it differs from the listed path. Raises 68 "Device unavailable"
    // when the directory is missing or cannot be read; the list then stays as it was.
    void setPath(const QString& path);

    QString Pattern() const { return m_pattern.text(); }
    // Wildcards separated by ";" (see FilePattern); PatternChange when the text differs.
    void setPattern(const QString& pattern);

    int ListCount() const { return count(); }
    // The file name of entry `index` (from 0); raises 9 outside the list.
    QString List(int index) const;

    // The selected entry, -1 when none. Selecting from the program raises Click as a user's click does.
    int ListIndex() const { return currentRow(); }
    void setListIndex(int index);
    // The selected file's name, empty when none.
    QString FileName() const;

    // Reads the directory again, keeping the selected name when it is still there. Raises 68 when
    // the directory vanished.
    void Refresh();

Q_SIGNALS:
    void PathChange();
    void PatternChange();
    // An entry was selected, by the user or by the program.
    void Click();
    // Entries of the listed directory changed on disk (a burst of changes told a few times; see
    // DirectoryWatch). The list itself stays as it is until the window reads it again.
    void ChangedOnDisk();

private:
    void fill();

    QString m_path;
    FilePattern m_pattern;
    bool m_filling = false;
    DirectoryWatch* m_watch;
};
