#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

// The record navigator of a data-bound window: first, previous, a caption, next and last.
class RecordNavigator : public QWidget {
    Q_OBJECT
public:
    explicit RecordNavigator(QWidget* parent = nullptr);

    QString caption() const;
    void setCaption(const QString& caption);

    QToolButton* firstButton = nullptr;
    QToolButton* previousButton = nullptr;
    QToolButton* nextButton = nullptr;
    QToolButton* lastButton = nullptr;

Q_SIGNALS:
    void toFirst();
    void toPrevious();
    void toNext();
    void toLast();

private:
    QLabel* m_caption = nullptr;
};
