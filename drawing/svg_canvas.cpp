#include "svg_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace drawing {

namespace {

constexpr double kCos30 = 0.86602540378443864676;

// Arrow heads, one per colour (renderers differ on inheriting the stroke).
struct Marker {
    const char* id;
    const char* colour;
};
constexpr std::array<Marker, 6> kMarkers{{{"arrow-red", "#c8102e"},
                                          {"arrow-green", "#2c7a2c"},
                                          {"arrow-blue", "#1f4e9e"},
                                          {"arrow-grey", "#999"},
                                          {"arrow-brown", "#8c5a2b"},
                                          {"arrow-magenta", "#b0198c"}}};

// The look of each kind of element, as presentation attributes (which every
// SVG renderer honours, unlike style sheets).
std::string styleOf(const std::string& cls)
{
    static const std::array<std::pair<const char*, const char*>, 26> styles{{
        {"title", "font-family=\"sans-serif\" font-weight=\"bold\" fill=\"#222\""},
        {"heading", "font-family=\"sans-serif\" font-size=\"13\" font-weight=\"bold\" fill=\"#444\""},
        {"caption", "font-family=\"sans-serif\" font-size=\"12\" fill=\"#333\""},
        {"label", "font-family=\"sans-serif\" font-size=\"13\" fill=\"#222\""},
        {"small", "font-family=\"sans-serif\" font-size=\"11\" fill=\"#555\""},
        {"index", "font-family=\"sans-serif\" font-size=\"12\" font-weight=\"bold\" fill=\"#a35400\""},
        {"zero", "fill=\"none\" stroke=\"#aaa\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\""},
        {"zerofill", "fill=\"#f4f4f4\" stroke=\"#aaa\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\""},
        {"ground", "fill=\"none\" stroke=\"#777\" stroke-width=\"1.5\" stroke-dasharray=\"2 3\""},
        {"table", "stroke=\"#1f4e9e\" stroke-width=\"5\" stroke-linecap=\"round\""},
        {"tablefill", "fill=\"#dbe6f7\" fill-opacity=\"0.6\" stroke=\"#1f4e9e\" stroke-width=\"2\""},
        {"actuator", "stroke=\"#e07b00\" stroke-width=\"4\" stroke-linecap=\"round\""},
        {"rod", "stroke=\"#2c7a2c\" stroke-width=\"2.5\" stroke-linecap=\"round\""},
        {"crank", "stroke=\"#6a3d9a\" stroke-width=\"4\" stroke-linecap=\"round\""},
        {"rail", "stroke=\"#555\" stroke-width=\"1.2\" stroke-dasharray=\"10 3 2 3\""},
        {"plane", "stroke=\"#8c5a2b\" stroke-width=\"3\""},
        {"vector", "stroke=\"#8c5a2b\" stroke-width=\"1.5\" marker-end=\"url(#arrow-brown)\""},
        {"force", "stroke=\"#c8102e\" stroke-width=\"2\" marker-end=\"url(#arrow-red)\""},
        {"accel", "stroke=\"#b0198c\" stroke-width=\"2\" marker-end=\"url(#arrow-magenta)\""},
        {"axisx", "stroke=\"#c8102e\" stroke-width=\"2\" marker-end=\"url(#arrow-red)\""},
        {"axisy", "stroke=\"#2c7a2c\" stroke-width=\"2\" marker-end=\"url(#arrow-green)\""},
        {"axisz", "stroke=\"#1f4e9e\" stroke-width=\"2\" marker-end=\"url(#arrow-blue)\""},
        {"dialogaxis", "stroke=\"#999\" stroke-width=\"1.5\" marker-end=\"url(#arrow-grey)\""},
        {"pivot", "fill=\"#fff\" stroke=\"#222\" stroke-width=\"1.5\""},
        {"zeropivot", "fill=\"#fff\" stroke=\"#aaa\" stroke-width=\"1.2\""},
        {"scalebar", "stroke=\"#222\" stroke-width=\"2\""},
    }};
    for (const auto& [name, attributes] : styles)
        if (cls == name) return attributes;
    return "";
}

std::string escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

// An estimate of a character's advance in the caption font, in ems, close to
// the wide side of the common sans-serif faces (DejaVu Sans, Liberation Sans)
// so that a wrapped line never reaches the page edge.
double advance(unsigned char c)
{
    if (c >= 0x80) return 0.35;  // a UTF-8 byte: a character is two or three of them
    if (c == ' ' || c == ',' || c == '.' || c == ':' || c == ';' || c == '\'' || c == '|' || c == '!') return 0.34;
    if (c == 'i' || c == 'l' || c == 'j' || c == 't' || c == 'f' || c == 'r' || c == '(' || c == ')' || c == '[' ||
        c == ']' || c == '/' || c == '-')
        return 0.42;
    if (c == 'm' || c == 'w' || c == 'M' || c == 'W') return 0.98;
    if (c >= 'A' && c <= 'Z') return 0.76;
    return 0.64;
}

constexpr double kCaptionFont = 12;
constexpr double kCaptionLine = 18;
constexpr double kPageMargin = 20;

double textWidth(const std::string& text, double fontSize = kCaptionFont)
{
    double w = 0;
    for (char c : text) w += advance(static_cast<unsigned char>(c));
    return w * fontSize;
}

// The title's font size: 16, or smaller so that the title fits the width
// (bold type runs about a tenth wider than the estimate).
double titleSize(const std::string& title, double width)
{
    constexpr double preferred = 16;
    const double needed = 1.1 * textWidth(title, preferred);
    return needed > width ? std::floor(preferred * width / needed * 10) / 10 : preferred;
}

std::string elementClass(const std::string& tag) { return tag.empty() ? "" : " class=\"" + tag + "\""; }

}  // namespace

double length(const Vec& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

std::string num(double v)
{
    if (std::fabs(v) < 0.005) v = 0.0;  // no "-0.00"
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

std::string brief(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string vecText(const Vec& v) { return "(" + brief(v[0]) + ", " + brief(v[1]) + ", " + brief(v[2]) + ")"; }

Pt topView(const Vec& p) { return {p[0], p[1]}; }
Pt frontView(const Vec& p) { return {p[0], p[2]}; }
Pt sideView(const Vec& p) { return {p[1], p[2]}; }
Pt sideViewXZ(const Vec& p) { return {p[0], p[2]}; }
Pt isometricView(const Vec& p) { return {kCos30 * (p[0] - p[1]), p[2] - 0.5 * (p[0] + p[1])}; }
Pt obliqueView(const Vec& p) { return {p[0] + 0.55 * p[1], p[2] + 0.30 * p[1]}; }

void Canvas::polygon(const std::vector<Vec>& pts, const std::string& cls)
{
    std::vector<Pt> projected;
    for (const Vec& p : pts) projected.push_back(at(p));
    push(Kind::Polygon, std::move(projected), cls);
}

void Canvas::outline(const std::vector<Vec>& pts, const std::string& cls)
{
    // Andrew's monotone chain over the projected points.
    std::vector<Pt> p;
    for (const Vec& v : pts) p.push_back(at(v));
    std::sort(p.begin(), p.end(), [](const Pt& a, const Pt& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (p.size() < 3) {
        push(Kind::Polygon, std::move(p), cls);
        return;
    }
    auto cross = [](const Pt& o, const Pt& a, const Pt& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<Pt> hull(2 * p.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 1e-12) --k;
        hull[k++] = p[i];
    }
    for (std::size_t i = p.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], p[i]) <= 1e-12) --k;
        hull[k++] = p[i];
    }
    hull.resize(k > 1 ? k - 1 : k);
    push(Kind::Polygon, std::move(hull), cls);
}

void Canvas::label(const Vec& p, const std::string& text, double dx, double dy, const std::string& cls,
                   const std::string& tag)
{
    Item it{Kind::Text, {at(p)}, cls};
    it.text = text;
    it.dx = dx;
    it.dy = dy;
    it.tag = tag;
    items_.push_back(std::move(it));
}

Canvas::Box Canvas::bounds() const
{
    Box b{1e300, -1e300, 1e300, -1e300};
    auto grow = [&](double x, double y) {
        b.x0 = std::min(b.x0, x);
        b.x1 = std::max(b.x1, x);
        b.y0 = std::min(b.y0, y);
        b.y1 = std::max(b.y1, y);
    };
    for (const Item& it : items_) {
        if (it.kind == Kind::Circle) {
            const double r = it.pts[1].x;
            grow(it.pts[0].x - r, it.pts[0].y - r);
            grow(it.pts[0].x + r, it.pts[0].y + r);
        } else {
            for (const Pt& p : it.pts) grow(p.x, p.y);
        }
    }
    if (b.x0 > b.x1) b = {0, 0, 0, 0};
    return b;
}

std::string Canvas::render(double left, double top, double width, double height, double s) const
{
    const Box b = bounds();
    const double offX = left + (width - s * (b.x1 - b.x0)) / 2;
    const double offY = top + (height - s * (b.y1 - b.y0)) / 2;
    auto px = [&](const Pt& p) { return num(offX + (p.x - b.x0) * s); };
    auto py = [&](const Pt& p) { return num(offY + (b.y1 - p.y) * s); };  // page y runs down

    std::string out;
    for (const Item& it : items_) {
        switch (it.kind) {
            case Kind::Line:
                out += "<line " + styleOf(it.cls) + " x1=\"" + px(it.pts[0]) + "\" y1=\"" + py(it.pts[0]) + "\" x2=\"" +
                       px(it.pts[1]) + "\" y2=\"" + py(it.pts[1]) + "\"/>\n";
                break;
            case Kind::Polygon: {
                out += "<polygon " + styleOf(it.cls) + " points=\"";
                for (std::size_t k = 0; k < it.pts.size(); ++k)
                    out += (k ? " " : "") + px(it.pts[k]) + "," + py(it.pts[k]);
                out += "\"/>\n";
                break;
            }
            case Kind::Dot:
                out += "<circle" + elementClass(it.tag) + " " + styleOf(it.cls) + " cx=\"" + px(it.pts[0]) +
                       "\" cy=\"" + py(it.pts[0]) + "\" r=\"4.50\"/>\n";
                break;
            case Kind::Circle:
                out += "<circle " + styleOf(it.cls) + " cx=\"" + px(it.pts[0]) + "\" cy=\"" + py(it.pts[0]) +
                       "\" r=\"" + num(it.pts[1].x * s) + "\"/>\n";
                break;
            case Kind::Text:
                out += "<text" + elementClass(it.tag) + " " + styleOf(it.cls) + " x=\"" +
                       num(offX + (it.pts[0].x - b.x0) * s + it.dx) + "\" y=\"" +
                       num(offY + (b.y1 - it.pts[0].y) * s + it.dy) + "\">" + escape(it.text) + "</text>\n";
                break;
        }
    }
    if (scaleBar_ > 0) {
        // Under the drawing's left edge, with end ticks.
        const double x0 = offX, x1 = offX + scaleBar_ * s, y = top + height + 22;
        out += "<line class=\"scale-bar\" " + styleOf("scalebar") + " x1=\"" + num(x0) + "\" y1=\"" + num(y) +
               "\" x2=\"" + num(x1) + "\" y2=\"" + num(y) + "\"/>\n";
        for (double x : {x0, x1})
            out += "<line " + styleOf("scalebar") + " x1=\"" + num(x) + "\" y1=\"" + num(y - 5) + "\" x2=\"" + num(x) +
                   "\" y2=\"" + num(y + 5) + "\"/>\n";
        out += "<text class=\"scale-bar\" " + styleOf("small") + " x=\"" + num(x1 + 8) + "\" y=\"" + num(y + 4) +
               "\">" + escape(scaleBarText_) + "</text>\n";
    }
    return out;
}

std::vector<std::string> wrapCaption(const std::string& text, double width)
{
    std::vector<std::string> lines;
    std::string line;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find(' ', pos), text.size());
        const std::string word = text.substr(pos, end - pos);
        pos = end + 1;
        const std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && textWidth(longer) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

std::string svg(const Sheet& sheet)
{
    // Each cell holds a heading line (when the drawing has one) and the
    // drawing, inset so that labels beside the outermost points stay on the
    // page; the scale bar sits in the cell's bottom margin.
    const double top = 40, inset = sheet.columns > 1 ? 40 : 70, headingSpace = 20, bottomSpace = 50;
    const int columns = std::max(sheet.columns, 1);
    const int rows = (static_cast<int>(sheet.panels.size()) + columns - 1) / columns;
    const double cellWidth = sheet.width / columns;
    const double boxWidth = cellWidth - 2 * inset, boxHeight = sheet.panelHeight - headingSpace - bottomSpace;

    double s = 1e300;
    for (const Canvas& c : sheet.panels) {
        const Canvas::Box b = c.bounds();
        s = std::min({s, boxWidth / std::max(b.x1 - b.x0, 1e-9), boxHeight / std::max(b.y1 - b.y0, 1e-9)});
    }

    std::vector<std::string> captionLines;
    for (const std::string& c : sheet.captions)
        for (std::string& line : wrapCaption(c, sheet.width - 2 * kPageMargin)) captionLines.push_back(std::move(line));

    const double captionTop = top + rows * sheet.panelHeight;
    const double height = captionTop + kCaptionLine * static_cast<double>(captionLines.size()) + 10;
    const std::string w = num(sheet.width), h = num(height);
    std::string out;
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w +
           " " + h + "\">\n";
    out += "<!-- Generated from the kinematics core (drawing/); do not edit. -->\n";
    out += "<defs>\n";
    for (const Marker& mk : kMarkers)
        out += std::string("<marker id=\"") + mk.id +
               "\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" markerWidth=\"7\" markerHeight=\"7\" "
               "orient=\"auto\"><path d=\"M0,0 L10,5 L0,10 z\" fill=\"" +
               mk.colour + "\"/></marker>\n";
    out += "</defs>\n";
    out += "<rect x=\"0\" y=\"0\" width=\"" + w + "\" height=\"" + h + "\" fill=\"#fff\"/>\n";
    out += "<text " + styleOf("title") + " font-size=\"" +
           brief(titleSize(sheet.title, sheet.width - 2 * kPageMargin)) + "\" x=\"" + num(kPageMargin) +
           "\" y=\"26\">" + escape(sheet.title) + "</text>\n";
    for (std::size_t k = 0; k < sheet.panels.size(); ++k) {
        const Canvas& c = sheet.panels[k];
        const double left = cellWidth * static_cast<double>(static_cast<int>(k) % columns);
        const double cellTop = top + sheet.panelHeight * static_cast<double>(static_cast<int>(k) / columns);
        out += "<g>\n";
        if (!c.heading().empty())
            out += "<text " + styleOf("heading") + " x=\"" + num(left + kPageMargin) + "\" y=\"" + num(cellTop + 14) +
                   "\">" + escape(c.heading()) + "</text>\n";
        out += c.render(left + inset, cellTop + headingSpace, boxWidth, boxHeight, s);
        out += "</g>\n";
    }
    double y = captionTop;
    for (const std::string& line : captionLines) {
        out += "<text " + styleOf("caption") + " x=\"" + num(kPageMargin) + "\" y=\"" + num(y) + "\">" + escape(line) +
               "</text>\n";
        y += kCaptionLine;
    }
    out += "</svg>\n";
    return out;
}

}  // namespace drawing
