#pragma once

#include <QString>

// The state the local image viewer's parts share (window, viewport, images panel, search).
struct ViewerState {
    // Full path of the image in the viewport; empty whenever the viewport shows none.
    QString CurPicFile;
    // Set while the program itself changes a list or combo selection, so that the change handlers
    // skip the work meant for the user's own changes.
    bool InternalChange = false;
    bool StopSearch = false;
    // Makes the next images-panel build run even when directory and pattern are unchanged.
    bool ForceImagesList = false;
    QString LastImagesDir;
    QString LastImagesPattern;
    // Size of the shown image at its original size.
    int PicWidth = 0;
    int PicHeight = 0;
    double ScreenWidthPx = 0;
    double ScreenHeightPx = 0;
    int LargeAreaWidth = 0;
    int LargeAreaHeight = 0;
    // Index of the zoom entry last applied ("+0").
    int LastResizeIndex = 3;
    int FoundCount = 0;
};

// Sets a flag for one scope and restores its previous value after it.
class FlagScope {
public:
    explicit FlagScope(bool& flag, bool value = true) : m_flag(flag), m_previous(flag) { m_flag = value; }
    ~FlagScope() { m_flag = m_previous; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_previous;
};
