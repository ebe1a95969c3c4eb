// A small SVG canvas for drawings of the table: the guide's figures
// (docs/tools) and `sfhost draw` both draw through it.
//
// Primitives are given as model points (3-D, in the drawing's length unit)
// and kept in drawing-plane coordinates through the canvas's projection; they
// are fitted onto the page only when the text is written, so a drawing scales
// itself to its geometry. The output is deterministic text: fixed number
// formatting, no dates, no randomness, so a written drawing can be compared
// byte for byte with a fresh one.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace drawing {

using Vec = std::array<double, 3>;

inline Vec add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec scale(const Vec& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
inline Vec mid(const Vec& a, const Vec& b) { return scale(add(a, b), 0.5); }
double length(const Vec& a);

// A number as the SVG text writes it: two decimals, never "-0.00".
std::string num(double v);
// A dialog value in a caption: 150, not 150.00.
std::string brief(double v);
std::string vecText(const Vec& v);

// A point of the drawing plane; y runs up (the page's y runs down).
struct Pt {
    double x, y;
};
using Projection = Pt (*)(const Vec&);

// The views, named as a draughtsman names them (z up in every one):
Pt topView(const Vec& p);        // looking down: x to the right, y up the page
Pt frontView(const Vec& p);      // looking along +y: x to the right, z up
Pt sideView(const Vec& p);       // looking along -x: y to the right, z up
Pt sideViewXZ(const Vec& p);     // the guide's type figures: x to the right, z up
Pt isometricView(const Vec& p);  // from (+1, +1, +1): x down-right, y down-left, z up
Pt obliqueView(const Vec& p);    // y recedes up and to the right

// One drawing: its primitives under one projection, and a heading.
class Canvas {
public:
    Canvas(std::string heading, Projection project) : heading_(std::move(heading)), project_(project) {}

    // cls names the look (see the styles in svg_canvas.cpp); tag, when given,
    // is written as the element's class so that readers can find it.
    void line(const Vec& a, const Vec& b, const std::string& cls) { push(Kind::Line, {at(a), at(b)}, cls); }
    void arrow(const Vec& a, const Vec& b, const std::string& cls) { push(Kind::Line, {at(a), at(b)}, cls); }
    void polygon(const std::vector<Vec>& pts, const std::string& cls);
    // The convex outline of the points as this view sees them.
    void outline(const std::vector<Vec>& pts, const std::string& cls);
    void dot(const Vec& p, const std::string& cls, const std::string& tag = {})
    {
        push(Kind::Dot, {at(p)}, cls);
        items_.back().tag = tag;
    }
    // A circle in the drawing plane; the radius is in model units.
    void circle(const Vec& centre, double radius, const std::string& cls)
    {
        push(Kind::Circle, {at(centre), {radius, 0}}, cls);
    }
    // A label at a model point, shifted by (dx, dy) pixels.
    void label(const Vec& p, const std::string& text, double dx, double dy, const std::string& cls = "label",
               const std::string& tag = {});
    // A bar of the given model length under the drawing, labelled.
    void scaleBar(double modelLength, const std::string& text)
    {
        scaleBar_ = modelLength;
        scaleBarText_ = text;
    }

    const std::string& heading() const { return heading_; }

    // The box of the drawing-plane coordinates, and the drawing written into
    // a box of the page at a given scale (pixels per model unit), centred.
    struct Box {
        double x0, x1, y0, y1;
    };
    Box bounds() const;
    std::string render(double left, double top, double width, double height, double pixelsPerUnit) const;

private:
    enum class Kind { Line, Polygon, Dot, Circle, Text };
    struct Item {
        Kind kind;
        std::vector<Pt> pts;
        std::string cls;
        std::string text{};
        double dx = 0, dy = 0;
        std::string tag{};
    };

    void push(Kind kind, std::vector<Pt> pts, const std::string& cls) { items_.push_back({kind, std::move(pts), cls}); }
    Pt at(const Vec& p) const { return project_(p); }

    std::string heading_;
    Projection project_;
    std::vector<Item> items_;
    double scaleBar_ = 0;
    std::string scaleBarText_;
};

// A page: a title, drawings in a grid of `columns` at one common scale, and
// caption lines under them, each wrapped to the page width.
struct Sheet {
    std::string title;
    std::vector<Canvas> panels;
    std::vector<std::string> captions;
    int columns = 1;
    double width = 720;
    double panelHeight = 380;  // each drawing's height, heading included
};

std::string svg(const Sheet& sheet);

// A caption split into lines that fit `width` pixels at the caption font, by
// words (a word longer than a line stays whole).
std::vector<std::string> wrapCaption(const std::string& text, double width);

}  // namespace drawing
