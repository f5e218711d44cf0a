#pragma once

#include <QString>

// Modal message boxes go through this seam so tests never wait on a real modal loop.
class Messages
{
public:
    virtual ~Messages() = default;
    // Shows `text` with an OK button and the program's title; returns when the user closes it.
    virtual void show(const QString &text) = 0;
};
