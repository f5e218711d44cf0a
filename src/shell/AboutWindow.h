#pragma once

#include <QWidget>

class PressableLabel;

// The About window `aboutd`. "CLOSE" hides it; its close box destroys it.
class AboutWindow : public QWidget
{
    Q_OBJECT
public:
    AboutWindow();

    // The address the Website label opens: the program's README, beside it or installed.
    static QString readmeUrl();

private:
    PressableLabel *m_websiteLabel;
    PressableLabel *m_closeLabel;
};
