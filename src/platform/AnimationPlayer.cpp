#include "platform/AnimationPlayer.h"

#include <QPainter>
#include <algorithm>

namespace {
// Clips ask for any frame time; the screen is redrawn no faster than 100 times a second and a
// clip that asks for none (or an absurd one) runs at 10 frames a second.
int frameInterval(int microseconds) {
    if (microseconds <= 0 || microseconds > 10'000'000)
        return 100;
    return std::max(10, microseconds / 1000);
}
} // namespace

AnimationPlayer::AnimationPlayer(QWidget* parent) : QWidget(parent) {
    connect(&m_timer, &QTimer::timeout, this, &AnimationPlayer::advance);
}

void AnimationPlayer::Open(const QString& file) {
    Close();
    m_clip = AviClip::readFile(file);
    m_timer.setInterval(frameInterval(m_clip.frameMicroseconds));
    update();
}

void AnimationPlayer::Play() {
    if (!isOpen())
        return;
    m_frame = 0;
    m_timer.start();
    update();
}

void AnimationPlayer::Stop() {
    m_timer.stop();
}

void AnimationPlayer::Close() {
    m_timer.stop();
    m_clip = AviClip();
    m_frame = 0;
    update();
}

QSize AnimationPlayer::sizeHint() const {
    return isOpen() ? m_clip.size : QSize(64, 32);
}

void AnimationPlayer::paintEvent(QPaintEvent*) {
    if (!isOpen())
        return;
    QPainter painter(this);
    const QImage& frame = m_clip.frames.at(m_frame);
    painter.drawImage(QPoint((width() - frame.width()) / 2, (height() - frame.height()) / 2), frame);
}

void AnimationPlayer::advance() {
    m_frame = (m_frame + 1) % frameCount();
    update();
}
