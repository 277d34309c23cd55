#pragma once

#include <QTreeWidget>

// The directory list: the open directory with the chain of directories above it, and its
// sub-directories below it. A click only highlights an entry; a double click (or Enter) opens it.
//
// Entries are numbered as the program's lists expect: List(-1) is the open path, List(-2) the
// directory above it and so on up to "/"; List(0) to List(ListCount() - 1) are the sub-directories,
// sorted without regard to case, names beginning with "." left out. Paths are absolute and
// normalised: no trailing "/" except "/" itself.
class DirListBox : public QTreeWidget {
    Q_OBJECT
public:
    // Starts on the current working directory.
    explicit DirListBox(QWidget* parent = nullptr);

    QString Path() const { return m_path; }
    // Opens `path` (relative paths from the working directory) and reads it; Change when it differs
    // from the open path. Raises 68 "Device unavailable" when the directory is missing or cannot be
    // read; the list then stays as it was.
    void setPath(const QString& path);

    // Number of sub-directories of the open path.
    int ListCount() const { return int(m_subDirectories.size()); }
    // Full path of an entry (numbering above); raises 9 for an index outside the list.
    QString List(int index) const;

    // The highlighted entry, kept apart from the open path: -1 (the open path) until the user or the
    // program highlights another; every open highlights the open path again.
    int ListIndex() const;
    void setListIndex(int index);

    // Reads the open directory again. Raises 68 when it vanished.
    void Refresh();

Q_SIGNALS:
    // The open path changed, by the user or by the program.
    void Change();
    // The list lost the keyboard focus.
    void LostFocus();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void fill();
    void openHighlighted();
    QTreeWidgetItem* itemAt(int index) const;

    QString m_path;
    QStringList m_chain; // "/" down to the open path
    QStringList m_subDirectories;
    QTreeWidgetItem* m_openItem = nullptr;
};
