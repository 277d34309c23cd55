#pragma once

#include <QMainWindow>

class QAction;
class QComboBox;
class QMenu;
class QTextEdit;
class QToolBar;

// The report viewer: shows a text in a rich text box; opens a text or rich text file into it,
// changes the font size of the selection, prints it and saves it as plain text.
class frmReport : public QMainWindow {
    Q_OBJECT
public:
    explicit frmReport(QWidget* parent = nullptr);
    ~frmReport() override;

    // Replaces the text with a plain text.
    void setReportText(const QString& text);
    // The largest rich text file shown: formatting one costs the document many times its size.
    static constexpr qint64 MaxRichTextBytes = 1024 * 1024;

    // Replaces the text with a file's: formatted when its name ends in ".rtf", else as plain text.
    // Raises 53 when the file is missing, 75 when it cannot be read, 321 for a ".rtf" file that is
    // not rich text, 7 (with a description that says why) for a ".rtf" file above MaxRichTextBytes.
    void loadFile(const QString& path);

    // Controls, named as the program's documentation names them.
    QToolBar* Toolbar1 = nullptr;
    QComboBox* cboFontsize = nullptr;
    QTextEdit* rtfText = nullptr;
    QMenu* mnufile = nullptr;
    QAction* mnusave = nullptr;
    QAction* mnuExit = nullptr;

    // A toolbar button by its key, or null.
    QAction* toolbarButton(const QString& key) const;

public Q_SLOTS:
    void Toolbar1ButtonClick(const QString& key);
    void openFile();
    void mnusaveClick();
    void printText();
    void cboFontsizeClick(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void createControls();
    void createToolbar();
    void layoutControls();
};
