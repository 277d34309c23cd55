#pragma once

#include <QObject>

class FilePattern;
class Operation;
class OperationSlot;
class frmPicViewer;

// The viewer's search through all sub-directories: Search walks the open directory and every
// directory below it and lists the path of every file that matches the search pattern; Stop ends
// the walk with what it found so far; a click on a found path shows the image, a double click
// shows the path. The walk is an operation on the viewer's own slot: a second search is refused
// while one runs, and closing the viewer stops the walk before the window goes.
class SubdirSearch : public QObject {
    Q_OBJECT
public:
    SubdirSearch(frmPicViewer& form, OperationSlot& operations);

    void cmdSearchClick();
    void cmdStopSearchClick();
    void lisFilesFoundClick();
    void lisFilesFoundDblClick();
    // true: the normal look (lists shown); false: the look while a search runs.
    void ToggleSearchVisibles(bool normal);

    // The walk lets window events run when it enters a directory at least this long after it last
    // let them run (20 ms: Stop answers at once, and a large tree is not slowed down); 0 lets them
    // run in every directory.
    void setEventInterval(int milliseconds) { m_eventInterval = milliseconds; }

private:
    // Walks from `start`; true when the walk was stopped or ended by an error.
    bool DirDiver(const QString& start, const FilePattern& pattern, Operation& operation);
    void listFound(const QString& directory, const QStringList& names);

    frmPicViewer& m_form;
    OperationSlot& m_operations;
    int m_eventInterval = 20;
};
