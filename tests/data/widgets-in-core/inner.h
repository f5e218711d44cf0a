#pragma once

#include <QStringList>
#include <QWidget>
