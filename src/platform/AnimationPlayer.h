#pragma once

#include "platform/AviClip.h"

#include <QTimer>
#include <QWidget>

// The animation control: plays an AVI clip (see AviClip) in a loop, centred in the widget.
class AnimationPlayer : public QWidget {
    Q_OBJECT
public:
    explicit AnimationPlayer(QWidget* parent = nullptr);

    // Loads a clip and shows its first frame. Raises 53 when the file is missing and 75 when it is
    // no clip the player can show; the player is then closed.
    void Open(const QString& file);
    // Plays the open clip from its first frame, over and over, until Stop or Close; nothing without
    // a clip.
    void Play();
    // Stops on the frame shown.
    void Stop();
    // Stops and lets the clip go; the widget shows its background.
    void Close();

    bool isOpen() const { return !m_clip.isEmpty(); }
    bool isPlaying() const { return m_timer.isActive(); }
    int frameCount() const { return int(m_clip.frames.size()); }
    int currentFrame() const { return m_frame; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void advance();

    AviClip m_clip;
    QTimer m_timer;
    int m_frame = 0;
};
