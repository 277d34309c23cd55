#pragma once

#include <QColor>
#include <QWidget>

// The connection indicator: an opaque rounded rectangle whose fill colour tells the state.
class ConnectionIndicator : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill = Qt::red;
};
