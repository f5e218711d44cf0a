#pragma once

#include <QWidget>

// Says a text to a screen reader without moving the focus: an invisible notification that
// shows itself anew with each text, which screen readers speak as it appears.
class Announcer : public QWidget
{
    Q_OBJECT
public:
    explicit Announcer(QWidget *parent);

    // The latest text said.
    QString text() const { return m_text; }
    // Says `text` now (nothing when it is empty).
    void announce(const QString &text);

private:
    QString m_text;
};
