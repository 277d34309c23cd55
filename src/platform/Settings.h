#pragma once

#include <QString>

// The per-user settings store. Every value is text, addressed by section and key under the
// application name "Corvala"; section and key names are compared without regard to case.
namespace Settings {

QString filePath();

QString read(const QString& section, const QString& key, const QString& defaultValue = {});
void write(const QString& section, const QString& key, const QString& value);
// Numbers are stored as their decimal text.
void writeNumber(const QString& section, const QString& key, double value);

// Reads a number; a stored text that is not a number raises "Type mismatch" (13).
double readNumber(const QString& section, const QString& key, double defaultValue);
// Reads "Yes"/"No" values: true when the text equals "Yes" ignoring case.
bool readYes(const QString& section, const QString& key, const QString& defaultValue);

// Section names.
inline const QString ProgramSettings = QStringLiteral("Program Settings");
inline const QString DefaultSettings = QStringLiteral("Default Settings");
inline const QString TempDirSection = QStringLiteral("TempDir");

// One entry of the table of every key, with its default ("" where the table gives none or the
// default is computed by its reader).
struct Key {
    const QString& section;
    QString name;
    QString defaultValue;

    QString read() const { return Settings::read(section, name, defaultValue); }
    void write(const QString& value) const { Settings::write(section, name, value); }
};

namespace Keys {
inline const Key frmmaintop{ProgramSettings, QStringLiteral("frmmaintop"), QStringLiteral("1410")};
inline const Key frmmainheight{ProgramSettings, QStringLiteral("frmmainheight"), QStringLiteral("7755")};
inline const Key frmmainleft{ProgramSettings, QStringLiteral("frmmainleft"), QStringLiteral("1635")};
inline const Key frmmainwidth{ProgramSettings, QStringLiteral("frmmainwidth"), QStringLiteral("9930")};
inline const Key frmMainLVWidth{ProgramSettings, QStringLiteral("frmMainLVWidth"), {}}; // width / 3 - 50
inline const Key PromptForCatalog{ProgramSettings, QStringLiteral("PromptForCatalog"), QStringLiteral("Yes")};
inline const Key AhowReportDef{ProgramSettings, QStringLiteral("AhowReportDef"), QStringLiteral("Yes")};
// The main window's photo view fits photos to the window ("Yes"), or shows them at their own size.
inline const Key frmMainFitPhoto{ProgramSettings, QStringLiteral("frmMainFitPhoto"), QStringLiteral("No")};
inline const Key frmtranstop{ProgramSettings, QStringLiteral("frmtranstop"), QStringLiteral("1410")};
inline const Key frmtransheight{ProgramSettings, QStringLiteral("frmtransheight"), QStringLiteral("7755")};
inline const Key frmtransleft{ProgramSettings, QStringLiteral("frmtransleft"), QStringLiteral("1635")};
inline const Key frmtranswidth{ProgramSettings, QStringLiteral("frmtranswidth"), QStringLiteral("9930")};
inline const Key frmLVLOCWidth{ProgramSettings, QStringLiteral("frmLVLOCWidth"), {}}; // width / 2 - 50
inline const Key frmTransHotTrk{ProgramSettings, QStringLiteral("frmTransHotTrk"), QStringLiteral("0")};
inline const Key frmTransHov{ProgramSettings, QStringLiteral("frmTransHov"), QStringLiteral("1")};
inline const Key frmTransMulti{ProgramSettings, QStringLiteral("frmTransMulti"), QStringLiteral("1")};
inline const Key frmTransFR{ProgramSettings, QStringLiteral("frmTransFR"), QStringLiteral("1")};
inline const Key frmPCWid{ProgramSettings, QStringLiteral("frmPCWid"), QStringLiteral("4275")};
inline const Key frmPCTop{ProgramSettings, QStringLiteral("frmPCTop"), QStringLiteral("2550")};
inline const Key frmPCHei{ProgramSettings, QStringLiteral("frmPCHei"), QStringLiteral("4575")};
inline const Key frmPCLef{ProgramSettings, QStringLiteral("frmPCLef"), QStringLiteral("4425")};
inline const Key frmPCDefSearch{ProgramSettings, QStringLiteral("frmPCDefSearch"),
                                QStringLiteral("optExact")};
// How many connections a transfer of several files uses at once (1: one file after another).
inline const Key TransferConnections{ProgramSettings, QStringLiteral("TransferConnections"),
                                     QStringLiteral("4")};
// The main window shows the remote directory as thumbnails ("Yes") or as the list.
inline const Key frmMainThumbnails{ProgramSettings, QStringLiteral("frmMainThumbnails"),
                                   QStringLiteral("No")};
// The most the thumbnail cache keeps on disk, in megabytes.
inline const Key ThumbnailCacheMB{ProgramSettings, QStringLiteral("ThumbnailCacheMB"), QStringLiteral("200")};
// How many connections fetch thumbnails at once, beside the main window's own.
inline const Key ThumbnailConnections{ProgramSettings, QStringLiteral("ThumbnailConnections"),
                                      QStringLiteral("8")};
inline const Key DefServer{DefaultSettings, QStringLiteral("DefServer"), {}};
inline const Key DefLogin{DefaultSettings, QStringLiteral("DefLogin"), {}};
inline const Key DefPass{DefaultSettings, QStringLiteral("DefPass"), {}}; // protected form
inline const Key DefInitDir{DefaultSettings, QStringLiteral("DefInitDir"), {}};
inline const Key DefTimeOut{DefaultSettings, QStringLiteral("DefTimeOut"), QStringLiteral("10")};
inline const Key DefRemPort{DefaultSettings, QStringLiteral("DefRemPort"), QStringLiteral("21")};
inline const Key ConnectOnDefault{DefaultSettings, QStringLiteral("ConnectOnDefault"), {}};
inline const Key TempDir{TempDirSection, QStringLiteral("TempDir"), {}};
inline const Key MadeDir{TempDirSection, QStringLiteral("MadeDir"), {}};

// Configuration values: where users find the maker, and the system information tools tried in turn
// (names separated by ";", each looked up on PATH).
inline const Key HomePage{ProgramSettings, QStringLiteral("HomePage"),
                          QStringLiteral("https://www.corvala.invalid/")};
inline const Key WebSite{ProgramSettings, QStringLiteral("WebSite"), QStringLiteral("www.corvala.invalid")};
inline const Key SupportEmail{ProgramSettings, QStringLiteral("SupportEmail"),
                              QStringLiteral("support@corvala.invalid")};
inline const Key Author{ProgramSettings, QStringLiteral("Author"), QStringLiteral("Corvala Software")};
inline const Key SysInfoTools{ProgramSettings, QStringLiteral("SysInfoTools"),
                              QStringLiteral("hardinfo;kinfocenter;gnome-system-monitor;lshw-gtk")};
// How far one catalogue run walks a server at most: directories listed and listing lines looked at.
inline const Key CatalogMaxDirectories{ProgramSettings, QStringLiteral("CatalogMaxDirectories"),
                                       QStringLiteral("100000")};
inline const Key CatalogMaxEntries{ProgramSettings, QStringLiteral("CatalogMaxEntries"),
                                   QStringLiteral("1000000")};
} // namespace Keys

} // namespace Settings
