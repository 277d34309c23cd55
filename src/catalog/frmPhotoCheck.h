#pragma once

#include "database/Database.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTextEdit;

// "Check for photo": searches the photo catalogue by file name and lists where each match was found.
// It needs no connection. Create it through showPhotoCheck(), which refuses when there is no catalogue.
class frmPhotoCheck : public QWidget {
    Q_OBJECT
public:
    explicit frmPhotoCheck(QWidget* owner = nullptr);
    ~frmPhotoCheck() override;

    // True when photocat.mdb exists, the window's precondition.
    static bool catalogueExists();

    QLabel* Label1 = nullptr;
    QLineEdit* txtFName = nullptr;
    QRadioButton* optStartsWith = nullptr;
    QRadioButton* optContains = nullptr;
    QRadioButton* optExact = nullptr;
    QPushButton* cmdSearch = nullptr;
    QCheckBox* chkDefPeram = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lblLoc = nullptr;
    QWidget* pic2 = nullptr;
    QTextEdit* rtfs = nullptr;
    QTextEdit* rtf2 = nullptr;
    QWidget* pic = nullptr;
    QScrollBar* scrbr = nullptr;
    QWidget* pic3 = nullptr;
    QLabel* Label3 = nullptr;

    // Text lines in the panes, two per match.
    qint64 lineCount() const { return m_lines; }

public Q_SLOTS:
    void cmdSearchClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void FormLoad();
    void modeClick(QRadioButton* mode);
    void chkDefPeramMouseUp();
    void scrbrChange(int value);
    void layoutControls();
    void showLocationsWhole();
    void splitterEvent(QEvent* event);
    QRadioButton* selectedMode() const;

    Database m_catalogue;
    qint64 m_lines = 0;
    int m_scrollFactor = 0;
    bool m_dragging = false;
    bool m_sizing = false;
};

class QWidget;
template <typename W> class FormHolder;

// Opens the photo search without blocking; without a catalogue only the message that one must be
// made first, and the window is not loaded.
void showPhotoCheck(FormHolder<frmPhotoCheck>& holder);
// The same for the program's one photo search window.
void showPhotoCheck();
