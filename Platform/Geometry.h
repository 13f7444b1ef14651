/*
 * Plain value types for sizes, rectangles and colours, each compared member by member with
 * defaulted equality.
 */
#pragma once

namespace platform {

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    Size size() const { return { width, height }; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

/// Components from 0 to 1.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    // Alpha defaults to 1, so a colour given only its three channels is opaque.
    double alpha = 1;
    static Color white() { return { 1, 1, 1, 1 }; }
    static Color black() { return { 0, 0, 0, 1 }; }
    static Color clear() { return { 0, 0, 0, 0 }; }
    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace platform
