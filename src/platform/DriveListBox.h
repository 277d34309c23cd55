#pragma once

#include <QComboBox>

// The drive list: a drop-down of the local volumes (mount points), root volume first. The list is
// read again each time it drops down, so volumes mounted or removed meanwhile show.
class DriveListBox : public QComboBox {
    Q_OBJECT
public:
    // Starts on the volume of the current working directory.
    explicit DriveListBox(QWidget* parent = nullptr);

    // The mount point of the chosen drive.
    QString Drive() const;
    // Chooses the drive that holds `path`, listing it when it was not; Change when the choice moved.
    void setDrive(const QString& path);

    // The directory that choosing this drive opens: the current working directory when the drive
    // holds it, else the drive's mount point. Raises 68 "Device unavailable" when the drive is no
    // longer mounted there or cannot be read.
    QString currentDirectory() const;

    int ListCount() const { return count(); }
    // Mount point of entry `index` (from 0); raises 9 outside the list.
    QString List(int index) const;
    int ListIndex() const { return currentIndex(); }

    // Reads the volumes again, keeping the chosen drive.
    void Refresh();

    void showPopup() override;

Q_SIGNALS:
    // The chosen drive changed, by the user or by the program.
    void Change();

private:
    void fill(const QString& keepPath);

    bool m_filling = false;
};
