#pragma once

#include <QWidget>

class Windows;

// The Key Diagnostic window `diag`. Destroyed when closed.
class DiagWindow : public QWidget
{
    Q_OBJECT
public:
    explicit DiagWindow(Windows &windows);

private:
    Windows &m_windows;
};
