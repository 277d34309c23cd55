/*
 * Builds the progress window of a catalogue run at a fixed size given in twips. An animation runs
 * across the top and a status label, filled by the run, sits beside "Processing:". The animation
 * is stopped when the window closes.
 */
#include "catalog/frmBusy.h"

#include "platform/AnimationPlayer.h"
#include "platform/CommandIcons.h"
#include "platform/Directories.h"
#include "platform/FormControls.h"
#include "platform/TextFit.h"

#include <QCloseEvent>

frmBusy::frmBusy(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmBusy"));
    setWindowTitle(QStringLiteral("Cataloging all photos"));
    setWindowIcon(commandIcon(CommandIcon::Busy));
    setFixedSize(Twips::toPixelsX(5160), Twips::toPixelsY(1560));
    ani = named(new AnimationPlayer(this), "ani");
    placeTwips(ani, 0, 0, 5160, 870);
    Label1 = named(new QLabel(QStringLiteral("Processing: "), this), "Label1");
    placeTwips(Label1, 120, 960, 1000, 285);
    lblCatStatus = named(new QLabel(this), "lblCatStatus");
    placeTwips(lblCatStatus, 1120, 960, 3900, 285);
    TextFit::fitWindow(this);
    // Failures here only cost the animation.
    try {
        ani->Open(Directories::resourceFile(QStringLiteral("Findfile.avi")));
        ani->Play();
    } catch (...) {
    }
}

void frmBusy::closeEvent(QCloseEvent* event) {
    // Stops the animation before the close goes on, so it does not keep playing behind a closed
    // window.
    ani->Stop();
    QWidget::closeEvent(event);
}
