#pragma once

#include <QPixmap>

// The program's picture: a small key grid with a quill across it, drawn at any size.
QPixmap programPicture(int width, int height);
