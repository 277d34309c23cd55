/*
 * Builds the help texts of the viewer's four areas and the small "?" labels that show them. Each
 * text function passes sections of lines to helpText, which lays them out under a common heading.
 * A HelpLabel keeps a pointer to one such function and calls it on every left click released over
 * the label, showing the result in a message box over the label's window. makeHelpLabel is the
 * only way the label type leaves this file.
 */
#include "viewer/ViewerHelp.h"

#include "viewer/ImageLots.h"

#include "platform/Dialogs.h"
#include "platform/FormControls.h"

#include <QLabel>
#include <QMouseEvent>
#include <QStringList>
#include <initializer_list>

namespace {

using Section = std::initializer_list<QString>;

// "HELP:", a blank line, then each section's lines with a blank line after every section.
QString helpText(std::initializer_list<Section> sections) {
    // For example, sections {"a", "b"} and {"c"} give "HELP:\n\na\nb\n\nc\n\n".
    QString text = QStringLiteral("HELP:\n\n");
    for (const Section& section : sections) {
        for (const QString& line : section)
            text += line + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    return text;
}

// Shows the help text on a click with the left button.
class HelpLabel : public QLabel {
public:
    // The function is kept rather than its text, so the text is built again at every click.
    HelpLabel(QWidget* parent, QString (*text)()) : QLabel(QStringLiteral(" ?"), parent), m_text(text) {
        setToolTip(QStringLiteral("Help"));
        // Without auto fill the palette's Window colour would not be painted behind the label.
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, QColor(0x00, 0x00, 0x80));
        colours.setColor(QPalette::WindowText, Qt::yellow);
        setPalette(colours);
        QFont bold = font();
        bold.setBold(true);
        setFont(bold);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release must fall inside the label, so a press dragged off it shows nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            msgBox(m_text(), MsgButtons::Ok, MsgIcon::None, {}, window());
        // The base class still sees every release after the box closes.
        QLabel::mouseReleaseEvent(event);
    }

private:
    // Called at each click; takes no arguments and returns the text.
    QString (*m_text)();
};

} // namespace

QLabel* ViewerHelp::makeHelpLabel(QWidget* parent, const char* name, QString (*text)()) {
    // The new label is passed with its name to named, and named's result is returned.
    return named(new HelpLabel(parent, text), name);
}

// Help for the file and directory lists, in four sections.
QString ViewerHelp::fileList() {
    return helpText({
        {QStringLiteral("(1)  File patterns:"),
         QStringLiteral("      As and when you change a selection in File Pattern Box, or switch"),
         QStringLiteral("      between folders, all images of the selected pattern under the folde will be"),
         QStringLiteral("      displayed automatically in the List Panel (if that panel is set to Images In"),
         QStringLiteral("      Dir).  There is no limit to the No. of images to be displayed in a folder.")},
        {QStringLiteral("(2)  View image in original size:"),
         QStringLiteral(
             "      To view an image in its original size, click the file name in the File List Box,"),
         QStringLiteral(
             "      or an image in the List Panel if any.  Selection through the File List Box is"),
         QStringLiteral(
             "      automatically reflected in the List Panel as well, and vice versa.  (If the panel"),
         QStringLiteral("      is set to Search All Subdir, then click a displayed file spec there)")},
        {QStringLiteral("(3)  File functions:"),
         QStringLiteral("      At the File List Box, right click the mouse to bring up a popup menu.  (You"),
         QStringLiteral("      may also right click the mouse in the Viewport if there is an image in it)")},
        {QStringLiteral("(4)  Directory functions:"),
         QStringLiteral("      At the Dir List Box, right click the mouse to bring up a popup menu.")},
    });
}

// Help for the viewport: how an image gets there, zoom values, fitting and its menu.
QString ViewerHelp::viewport() {
    return helpText({
        {QStringLiteral("(1)  Usage of Viewport:"),
         QStringLiteral("      This Viewport is for viewing an image in its original size: (a) When the"),
         QStringLiteral("      panel is set to Images In Dir, click the file name in File List Box (or an"),
         QStringLiteral("      image in List Panel).  (b) If the panel is set to Search All Subdir, then"),
         QStringLiteral("      click a displayed file spec in List Panel.")},
        {QStringLiteral("(2)  Image resizing:"),
         QStringLiteral("      You may zoom in or zoom out the image until the maximum/mininum width"),
         QStringLiteral("      &/or height is reached.  Values in combo box are for percentage +/-,  e.g."),
         QStringLiteral("      0=Orig size, 100=Orig enlarged by 100%, -25=Orig shrunk by 25%")},
        {QStringLiteral("(3)  Image fit in:"),
         QStringLiteral("      Fit In button and Fit In Large button are available for large images")},
        {QStringLiteral("(4)  File functions:"),
         QStringLiteral("      If there is an image in the Viewport, right click the mouse there."),
         QStringLiteral("      (Otherwise use the functions in File List Box)")},
    });
}

// The lot and panel sizes come from ImageLots at call time, so the text follows those constants.
QString ViewerHelp::imagesPanel() {
    return helpText({
        {QStringLiteral("(1)  No. of images per Lot:"),
         QStringLiteral("      If there are many images, they will be divided into Lots.  Lot Nos. are"),
         QStringLiteral("      displayed in Lot Box for selection; each lot consists of a max of ") +
             QString::number(ImageLots::LotSize),
         QStringLiteral("      images.  Since there is no limit to the No. of images to be displayed"),
         QStringLiteral("      under a dir, there is no limit to the No. of Lots a dir may have.")},
        {QStringLiteral("(2)  No. of panels per Lot:"),
         QStringLiteral("      Eash lot is made of four continuous panels;  upto ") +
             QString::number(ImageLots::PanelSize) + QStringLiteral(" images in each"),
         QStringLiteral("      visible panel.  Use the vertical scroll bar to move along the panels,"),
         QStringLiteral("      or click a Panel Ref No. to reach that specific panel directly.")},
        {QStringLiteral("(3)  View image in original Size:"),
         QStringLiteral("      To view an image in its original size, click a displayed image in the"),
         QStringLiteral("      List Panel.  Alternatively, you may click its file name in File List Box."),
         QStringLiteral("      Selection through the List Panel is automatically reflected in the File"),
         QStringLiteral("      List Box as well, and vice versa, i.e. they are synchronized.")},
    });
}

// Help for the search panel: searching, viewing a found file and seeing its full spec.
QString ViewerHelp::searchPanel() {
    return helpText({
        {QStringLiteral("(1)  Search for a file pattern:"),
         QStringLiteral("      Supply a file pattern in the Search Pattern Box on the"),
         QStringLiteral("      List Panel (select or type), switch to the directory of"),
         QStringLiteral("      which all subdirectories are to be searched, then click"),
         QStringLiteral("      the Search button.")},
        {QStringLiteral("(2)  View image of a found file spec:"),
         QStringLiteral("      Click a displayed file spec in the List Panel.")},
        {QStringLiteral("(3)  View full file spec:"),
         QStringLiteral("      Double click a displayed file spec.")},
    });
}
