#pragma once

#include <QWidget>

class QLabel;

// The About window `aboutd`. "CLOSE" hides it; its close box destroys it.
class AboutWindow : public QWidget
{
    Q_OBJECT
public:
    AboutWindow();

    // The address the Website label opens: the program's README, beside it or installed.
    static QString readmeUrl();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_websiteLabel;
    QLabel *m_closeLabel;
};
