#pragma once

#include <QRect>

#include <cmath>

// Geometry is kept in twips as floating point and turned into pixels at the edge.
namespace Twips {

constexpr double kPerPixel = 15.0;

inline int toPixels(double twips)
{
    return static_cast<int>(std::lround(twips / kPerPixel));
}

inline double fromPixels(int pixels)
{
    return pixels * kPerPixel;
}

// A control's place and size, given in twips.
inline QRect toRect(double left, double top, double width, double height)
{
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

} // namespace Twips
