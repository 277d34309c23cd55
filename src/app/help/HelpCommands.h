#pragma once

#include "platform/FormHolder.h"

#include <QObject>

class frmAbout;
class QWidget;

// The commands of the main window's Help menu: the help file in the report viewer, the home page,
// the contact box and the About box.
class HelpCommands : public QObject {
    Q_OBJECT
public:
    explicit HelpCommands(QWidget* owner);
    ~HelpCommands() override;

    // Help: the report viewer with the program's help file.
    void showHelp();
    // The home page in the desktop's web browser; a message when there is none or it did not start.
    void StartBrowser();
    // Who wrote the program, its web site and the support address.
    void showContactInfo();
    // The About box, not modal.
    void showAbout();

    FormHolder<frmAbout>& about() { return m_about; }

private:
    QWidget* m_owner;
    FormHolder<frmAbout> m_about;
};
