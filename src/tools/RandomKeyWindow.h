#pragma once

#include <QWidget>

class Windows;

// The Random Key Fill window `randomkeywin`. Destroyed when closed; hiding keeps its state.
class RandomKeyWindow : public QWidget
{
    Q_OBJECT
public:
    explicit RandomKeyWindow(Windows &windows);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Windows &m_windows;
};
