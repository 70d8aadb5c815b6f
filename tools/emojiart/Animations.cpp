#include "Animations.h"

#include <algorithm>
#include <cmath>

#include "Art.h"
#include "Svg.h"

namespace pellino::emojiart {
namespace {

std::string Stroke(const char* colour, double width) {
    return std::string("fill=\"none\" stroke=\"") + colour + "\" stroke-width=\"" + Num(width) + "\"";
}

std::string Filled(Svg& svg, const std::string& gradient, const char* outline, double width = 3) {
    return "fill=\"" + Fill(svg, gradient) + "\" stroke=\"" + outline + "\" stroke-width=\"" + Num(width) + "\"";
}

std::string Opacity(double o) {
    return "opacity=\"" + Num(std::clamp(o, 0.0, 1.0)) + "\"";
}

// A thumb up that bounces on the spot, sparkles twinkling around it.
std::string Like(double t) {
    Svg svg;
    const double lift = 11 * std::sin(Pi * t);                       // 0 at the start and end of the loop
    const double squash = 0.07 * std::pow(1 - std::sin(Pi * t), 6);  // flattens as it lands
    svg.Add(GroundShadow(svg, 64, 121, 30 - lift * 0.8, 0.3 - lift * 0.01));
    const std::string skin = Filled(svg, "face", ink::FaceOutline);
    std::string hand;
    // Sleeve cuff on the right.
    hand += Rect(86, 60, 20, 50, 6, Filled(svg, "blue", ink::BlueOutline));
    hand += Rect(89, 64, 5, 40, 2.5, "fill=\"#FFFFFF\" opacity=\"0.35\"");
    // Thumb, then the fist over its root, then the curled fingers in front.
    hand += Group("transform=\"" + Rotate(-8, 54, 64) + "\"",
                  Rect(42, 12, 24, 58, 12, skin) + Rect(47, 18, 6, 24, 3, "fill=\"#FFFFFF\" opacity=\"0.55\""));
    hand += Rect(40, 56, 50, 54, 13, skin);
    for (int i = 0; i < 4; ++i) hand += Rect(26, 56 + i * 13.5, 38, 13.5, 6.75, skin);
    hand += Ellipse(36, 61, 6, 2.5, "fill=\"#FFFFFF\" opacity=\"0.6\"");
    svg.Add(
        Group("transform=\"" + Translate(0, -lift) + " " + ScaleAbout(1 + squash, 1 - squash, 64, 112) + "\"", hand));
    // Three sparkles take turns to twinkle.
    const double spots[3][3] = {{20, 30, 0}, {108, 22, 0.33}, {112, 74, 0.66}};
    for (const auto& s : spots) {
        const double k = std::max(0.0, Wave(t, 1, s[2]));
        svg.Add(Sparkle(s[0], s[1], 9 * k, "#FFD23A", 1));
        svg.Add(Sparkle(s[0], s[1], 4.5 * k, "#FFFFFF", 1));
    }
    return svg.Text();
}

// A winking face blowing kisses: hearts leave the lips and float up.
std::string Kiss(double t) {
    Svg svg;
    svg.Add(GroundShadow(svg, 64, 121, 34));
    std::string face = FaceDisc(svg);
    face += HappyEye(47, 60, 8);
    face += Brow(40, 44, 54, 42, 2, 3.5);
    face += Blush(40, 82);
    face += Blush(90, 80);
    // The other eye stays open: a wink.
    face += OpenEye(81, 60, 5.5, 8);
    // Puckered lips, pushed forward on the beat.
    const double pucker = 1 + 0.12 * Wave(t);
    PathData lips;
    lips.M(64, 82).Q(77, 80, 72, 88).Q(70, 90, 66, 90.5).Q(74, 92, 72, 97).Q(69, 101, 62, 99);
    face += Group("transform=\"" + ScaleAbout(pucker, pucker, 68, 90) + "\"", Path(lips, Stroke(ink::Feature, 4.5)));
    svg.Add(Group("transform=\"" + Rotate(-4 + 3 * Wave(t), 64, 114) + "\"", face));
    // Two hearts half a loop apart.
    for (int i = 0; i < 2; ++i) {
        const double p = Frac(t + 0.2 + i * 0.5);  // both on show in frame 0, the still icon
        const double x = 82 + 26 * p + 4 * Wave(p, 1);
        const double y = 88 - 70 * p;
        const double s = 4 + 10 * Smooth(0, 0.4, p);
        svg.Add(Heart(svg, x, y, s, FadeInOut(p, 0.12, 0.3)));
    }
    return svg.Text();
}

// A red, shaking face with furrowed brows; steam puffs out of both sides.
std::string Angry(double t) {
    Svg svg;
    svg.Add(GroundShadow(svg, 64, 121, 34));
    // Steam behind the head: two puffs a side, half a loop apart.
    for (int side = -1; side <= 1; side += 2) {
        for (int i = 0; i < 2; ++i) {
            const double p = Frac(t + i * 0.5 + (side > 0 ? 0.25 : 0));
            const double x = 64 + side * (40 + 16 * p);
            const double y = 40 - 26 * p;
            svg.Add(Puff(x, y, 5 + 7 * p, FadeInOut(p, 0.1, 0.45), "#FFFFFF", "#959BBF"));
        }
    }
    const double shake = 1.6 * Wave(t, 3);
    std::string face = FaceDisc(svg, "angry", "#7A0A06");
    face += Brow(34, 44, 58, 56, -1, 6, "#4A0704");
    face += Brow(94, 44, 70, 56, -1, 6, "#4A0704");
    face += OpenEye(48, 66, 5, 6.5);
    face += OpenEye(80, 66, 5, 6.5);
    // Clenched teeth in a frowning mouth.
    PathData mouth;
    mouth.M(44, 98).Q(64, 80, 84, 98).Q(64, 90, 44, 98).Z();
    face += Path(mouth, "fill=\"#FFFFFF\" stroke=\"#4A0704\" stroke-width=\"4\"");
    // The vein mark throbs on the forehead.
    const double vein = 1 + 0.25 * std::max(0.0, Wave(t, 2));
    std::string mark;
    for (int q = 0; q < 4; ++q) {
        PathData d;
        d.M(2.5, 9).Q(2.5, 2.5, 9, 2.5);
        mark += Group("transform=\"rotate(" + std::to_string(q * 90) + ")\"", Path(d, Stroke("#9E0E08", 3.5)));
    }
    face += Group("transform=\"translate(64 36) " + ScaleAbout(vein * 0.85, vein * 0.85, 0, 0) + "\"", mark);
    svg.Add(Group("transform=\"" + Translate(shake, 0) + "\"", face));
    return svg.Text();
}

// One hand of a clapping pair, palm to the middle; mirrored for the right hand.
std::string ClapHand(Svg& svg, bool right, double angle) {
    const std::string skin = Filled(svg, "face", ink::FaceOutline);
    std::string h;
    h += Rect(43, 92, 19, 22, 5, Filled(svg, "red", ink::RedOutline));                         // sleeve
    h += Group("transform=\"" + Rotate(-28, 38, 78) + "\"", Rect(29, 60, 15, 32, 7.5, skin));  // thumb
    h += Rect(36, 22, 28, 74, 14, skin);
    h += Path(PathData().M(45, 30).L(45, 52), Stroke(ink::FaceOutline, 2.5));
    h += Path(PathData().M(54, 27).L(54, 52), Stroke(ink::FaceOutline, 2.5));
    h += Rect(39.5, 30, 4, 26, 2, "fill=\"#FFFFFF\" opacity=\"0.5\"");
    std::string transform = Rotate(-angle, 60, 112);
    if (right) transform = "translate(128 0) scale(-1 1) " + transform;
    return Group("transform=\"" + transform + "\"", h);
}

// Two hands clapping; spark lines burst where they meet.
std::string Claping(double t) {
    Svg svg;
    svg.Add(GroundShadow(svg, 64, 121, 34));
    const double open = 22 * (1 - std::cos(2 * Pi * t)) / 2;  // closed at the start of the loop
    // Sparks fly out from where the hands meet, in the first part of the loop.
    if (t < 0.42) {
        const double p = t / 0.42;
        const double o = 1 - Smooth(0.5, 1, p);
        for (int i = 0; i < 5; ++i) {
            const double a = (-162 + i * 36) * Pi / 180;
            const double r0 = 30 + 16 * p, r1 = r0 + 12 * (1 - 0.5 * p);
            PathData d;
            d.M(64 + std::cos(a) * r0, 40 + std::sin(a) * r0).L(64 + std::cos(a) * r1, 40 + std::sin(a) * r1);
            svg.Add(Faded(o, Path(d, Stroke("#F5B700", 5)) + Path(d, Stroke("#FFF4A8", 2))));
        }
        svg.Add(Sparkle(64, 14 - 6 * p, 7 * o, "#FFFFFF", o));
    }
    svg.Add(ClapHand(svg, false, open));
    svg.Add(ClapHand(svg, true, open));
    return svg.Text();
}

// A wailing face with tears running down both cheeks.
std::string Cry(double t) {
    Svg svg;
    svg.Add(GroundShadow(svg, 64, 121, 34));
    svg.Add(FaceDisc(svg));
    svg.Add(Brow(34, 50, 54, 42, -2, 4.5));
    svg.Add(Brow(94, 50, 74, 42, -2, 4.5));
    // Squeezed eyes.
    svg.Add(Path(PathData().M(38, 62).Q(47, 54, 56, 62), Stroke(ink::Feature, 4.5)));
    svg.Add(Path(PathData().M(72, 62).Q(81, 54, 90, 62), Stroke(ink::Feature, 4.5)));
    // Wailing mouth, quivering.
    const double ry = 10 + 1.5 * Wave(t, 2);
    PathData mouth;
    mouth.M(50, 98).Q(50, 98 - ry * 1.6, 64, 98 - ry * 1.6).Q(78, 98 - ry * 1.6, 78, 98).Q(64, 104, 50, 98).Z();
    svg.Add(Path(
        mouth, "fill=\"" + std::string(ink::MouthInside) + "\" stroke=\"" + ink::Feature + "\" stroke-width=\"3.5\""));
    svg.Add(Ellipse(64, 97, 8, 3.2, std::string("fill=\"") + ink::Tongue + "\""));
    // Streams from the eye corners down the cheeks, drops running down them.
    for (int side = -1; side <= 1; side += 2) {
        const double x0 = 64 + side * 22;
        PathData stream;
        stream.M(x0, 64).Q(x0 + side * 3, 86, x0 - side * 1, 112);
        svg.Add(Path(stream, Stroke("#1E8FE0", 9)));
        svg.Add(Path(stream, Stroke("#9ADCFF", 5.5)));
        for (int i = 0; i < 3; ++i) {
            const double p = Frac(t + i / 3.0 + (side > 0 ? 1 / 6.0 : 0));
            const double y = 66 + 56 * p;
            const double x = x0 + side * 3 * std::sin(Pi * std::min(1.0, p * 1.1)) - side * p;
            svg.Add(Drop(svg, x, y, 4.2, FadeInOut(p, 0.1, 0.15)));
        }
    }
    return svg.Text();
}

// One eighth note (single) or a pair of beamed notes, head centred on (x, y).
std::string Note(Svg& svg, double x, double y, bool pair, const std::string& gradient, const char* outline,
                 double opacity) {
    std::string n;
    const std::string fill = Filled(svg, gradient, outline, 2.2);
    if (pair) {
        n += Rect(x + 3.5, y - 20, 3.5, 20, 0, "fill=\"" + std::string(outline) + "\"");
        n += Rect(x + 16.5, y - 24, 3.5, 20, 0, "fill=\"" + std::string(outline) + "\"");
        n += Path(PathData().M(x + 3.5, y - 20).L(x + 20, y - 24).L(x + 20, y - 17.5).L(x + 3.5, y - 13.5).Z(),
                  "fill=\"" + std::string(outline) + "\"");
        n += Ellipse(x, y, 6, 4.6, fill + " transform=\"" + Rotate(-22, x, y) + "\"");
        n += Ellipse(x + 13, y - 4, 6, 4.6, fill + " transform=\"" + Rotate(-22, x + 13, y - 4) + "\"");
    } else {
        n += Rect(x + 3.5, y - 22, 3.5, 22, 0, "fill=\"" + std::string(outline) + "\"");
        n += Path(PathData().M(x + 5, y - 22).Q(x + 8, y - 14, x + 14, y - 12).Q(x + 10, y - 16, x + 7, y - 14),
                  Stroke(outline, 3.2));
        n += Ellipse(x, y, 6, 4.6, fill + " transform=\"" + Rotate(-22, x, y) + "\"");
    }
    return Faded(opacity, n);
}

// A singing face swaying to its tune; notes in the board's colours float up.
std::string Music(double t) {
    Svg svg;
    svg.Add(GroundShadow(svg, 64, 121, 34));
    std::string face = FaceDisc(svg);
    face += HappyEye(47, 60, 8);
    face += HappyEye(81, 60, 8);
    face += Blush(38, 80);
    face += Blush(90, 80);
    const double open = 8 + 2.5 * (0.5 + 0.5 * Wave(t, 2));
    face +=
        Ellipse(64, 92, 8.5, open,
                "fill=\"" + std::string(ink::MouthInside) + "\" stroke=\"" + ink::Feature + "\" stroke-width=\"3.5\"");
    face += Ellipse(64, 92 + open * 0.55, 5, 2.6, std::string("fill=\"") + ink::Tongue + "\"");
    svg.Add(Group("transform=\"" + Rotate(7 * Wave(t), 64, 114) + "\"", face));
    struct Float {
        double phase, x0, dx;
        bool pair;
        const char* gradient;
        const char* outline;
    };
    const Float notes[3] = {{0, 98, 10, false, "blue", ink::BlueOutline},
                            {1 / 3.0, 22, -8, true, "red", ink::RedOutline},
                            {2 / 3.0, 104, 6, true, "green", ink::GreenOutline}};
    for (const Float& f : notes) {
        const double p = Frac(t + 0.15 + f.phase);
        const double x = f.x0 + f.dx * p + 4 * Wave(p, 1, f.phase);
        const double y = 70 - 50 * p + 10;
        svg.Add(Note(svg, x - (f.pair ? 8 : 3), y, f.pair, f.gradient, f.outline, FadeInOut(p, 0.15, 0.3)));
    }
    return svg.Text();
}

// A big grin that winks, a sparkle flashing by the winking eye.
std::string Smile(double t) {
    Svg svg;
    const double bob = 1 + 0.03 * Wave(t);
    svg.Add(GroundShadow(svg, 64, 121, 34));
    std::string face = FaceDisc(svg);
    face += Brow(38, 44, 56, 42, 4, 4);
    face += Brow(72, 38, 90, 42, 4, 4);
    face += OpenEye(47, 58, 5.5, 8.5);
    // The right eye closes in the middle of the loop and opens again.
    const double wink = 1 - Smooth(0.15, 0.35, t) + Smooth(0.65, 0.85, t);
    if (wink < 0.3)
        face += HappyEye(81, 60, 8);
    else
        face += OpenEye(81, 58, 5.5, 8.5, wink);
    svg.Define("grin", "<clipPath id=\"grin\"><path d=\"M36 78 L92 78 Q92 110 64 110 Q36 110 36 78 Z\"/></clipPath>");
    std::string inside = Rect(30, 74, 68, 40, 0, std::string("fill=\"") + ink::MouthInside + "\"");
    inside += Rect(30, 74, 68, 11, 0, "fill=\"#FFFFFF\"");
    inside += Ellipse(64, 108, 16, 8, std::string("fill=\"") + ink::Tongue + "\"");
    face += Group("clip-path=\"url(#grin)\"", inside);
    face += Path("M36 78 L92 78 Q92 110 64 110 Q36 110 36 78 Z",
                 std::string("fill=\"none\" stroke=\"") + ink::Feature + "\" stroke-width=\"3.5\"");
    face += Blush(32, 76);
    face += Blush(96, 76);
    svg.Add(Group("transform=\"" + ScaleAbout(bob, bob, 64, 114) + "\"", face));
    const double flash = std::max(0.0, std::sin(Pi * Smooth(0.3, 0.7, t)));
    svg.Add(Sparkle(104, 34, 11 * flash, "#FFD23A"));
    svg.Add(Sparkle(104, 34, 5 * flash, "#FFFFFF"));
    return svg.Text();
}

// Wide eyes darting about, a hand over the mouth and a sweat drop sliding down.
std::string Oops(double t) {
    Svg svg;
    svg.Add(GroundShadow(svg, 64, 121, 34));
    svg.Add(FaceDisc(svg));
    svg.Add(Brow(36, 40, 56, 38, 6, 4));
    svg.Add(Brow(72, 38, 92, 40, 6, 4));
    const double look = 3 * Wave(t);
    for (double x : {47.0, 81.0}) {
        svg.Add(Circle(x, 60, 10, "fill=\"#FFFFFF\" stroke=\"" + std::string(ink::Feature) + "\" stroke-width=\"3\""));
        svg.Add(Circle(x + look, 61, 5, std::string("fill=\"") + ink::Feature + "\""));
        svg.Add(Circle(x + look - 1.6, 59.2, 1.6, "fill=\"#FFFFFF\""));
    }
    // The hand: fingers across the mouth, the palm and wrist going down to the right.
    const double pat = 1.5 * Wave(t, 2);
    const std::string skin = Filled(svg, "face", ink::FaceOutline);
    std::string hand;
    hand += Group("transform=\"" + Rotate(-35, 92, 104) + "\"", Rect(78, 90, 26, 42, 11, skin));
    hand += Rect(36, 77, 58, 34, 14, skin);
    for (int i = 1; i < 4; ++i) {
        const double y = 77 + i * 8.5;
        hand += Path(PathData().M(40, y).L(70 - i * 2, y), Stroke(ink::FaceOutline, 2.5));
    }
    hand += Rect(44, 80, 20, 3.5, 1.75, "fill=\"#FFFFFF\" opacity=\"0.6\"");
    svg.Add(Group("transform=\"" + Translate(0, pat) + "\"", hand));
    svg.Add(Blush(30, 76));
    // Sweat drop slides down the forehead and fades, a new one forms.
    const double slide = Frac(t + 0.4);  // frame 0 (also the still icon) shows the drop
    const double y = 28 + 18 * slide;
    svg.Add(Drop(svg, 100, y, 6 - 1.5 * slide, FadeInOut(slide, 0.15, 0.25)));
    return svg.Text();
}

// A cool face with half-shut eyes and a cigar; its tip glows and smoke drifts up.
std::string Smoking(double t) {
    Svg svg;
    svg.Add(GroundShadow(svg, 64, 121, 34));
    // Smoke behind everything else.
    for (int i = 0; i < 3; ++i) {
        const double p = Frac(t + i / 3.0);
        const double x = 112 - 16 * p + 3 * Wave(p, 1, i * 0.3);
        const double y = 76 - 64 * p;
        svg.Add(Puff(x, y, 4 + 9 * p, FadeInOut(p, 0.1, 0.5), "#F4F5FA", "#9196B4"));
    }
    svg.Add(FaceDisc(svg));
    svg.Add(Brow(36, 48, 56, 48, 3, 4));
    svg.Add(Brow(72, 48, 92, 48, 3, 4));
    for (double x : {47.0, 81.0}) {
        PathData lower;
        lower.M(x - 8, 60).L(x + 8, 60).Q(x + 8, 68, x, 68).Q(x - 8, 68, x - 8, 60).Z();
        svg.Add(Path(lower, std::string("fill=\"") + ink::Feature + "\""));
        svg.Add(Path(PathData().M(x - 10, 60).L(x + 10, 60), Stroke(ink::Feature, 4)));
    }
    svg.Add(Path(PathData().M(48, 92).Q(62, 98, 74, 90), Stroke(ink::Feature, 4.5)));
    // The cigar, from the corner of the mouth out to the right.
    std::string cigar;
    cigar += Rect(70, 84, 44, 11, 5.5, Filled(svg, "wood", "#3A220C", 2.5));
    cigar += Rect(76, 84, 8, 11, 0, Filled(svg, "red", ink::RedOutline, 1.5));
    cigar += Rect(78, 84, 4, 11, 0, "fill=\"#F5B700\"");
    cigar += Rect(106, 84, 8, 11, 3, "fill=\"#8E8E99\" stroke=\"#3A220C\" stroke-width=\"2\"");
    const double glow = 0.5 + 0.5 * Wave(t);
    cigar += Circle(115, 89.5, 5 + 2 * glow, "fill=\"#FF8A00\" " + Opacity(0.35 + 0.3 * glow));
    cigar += Circle(114, 89.5, 3.2, "fill=\"#FFD23A\"");
    cigar += Rect(82, 86, 22, 2.5, 1.25, "fill=\"#FFFFFF\" opacity=\"0.35\"");
    svg.Add(Group("transform=\"" + Rotate(-12, 72, 90) + "\"", cigar));
    return svg.Text();
}

// A cup of tea on its saucer with steam curling up.
std::string Tea(double t) {
    Svg svg;
    svg.Add(GroundShadow(svg, 62, 121, 42));
    svg.Define("steam",
               "<linearGradient id=\"steam\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"60\" x2=\"0\" "
               "y2=\"6\"><stop offset=\"0\" stop-color=\"#FFFFFF\" stop-opacity=\"0\"/><stop offset=\"0.25\" "
               "stop-color=\"#FFFFFF\" stop-opacity=\"0.95\"/><stop offset=\"1\" stop-color=\"#FFFFFF\" "
               "stop-opacity=\"0\"/></linearGradient>");
    svg.Define("steamEdge",
               "<linearGradient id=\"steamEdge\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"60\" "
               "x2=\"0\" y2=\"6\"><stop offset=\"0\" stop-color=\"#8E9AC0\" stop-opacity=\"0\"/><stop "
               "offset=\"0.25\" stop-color=\"#8E9AC0\" stop-opacity=\"0.9\"/><stop offset=\"1\" "
               "stop-color=\"#8E9AC0\" stop-opacity=\"0\"/></linearGradient>");
    for (int i = 0; i < 3; ++i) {
        const double base = 44 + i * 16;
        // A wave that widens as it rises; its phase moves with t, so the curls travel upwards.
        double px[7], py[7];
        for (int k = 0; k <= 6; ++k) {
            py[k] = 60 - k * 9;
            px[k] = base + (2 + 0.9 * k) * std::sin(2 * Pi * (k / 4.0 + t + i / 3.0));
        }
        // Smooth through the midpoints, the sampled points as control points.
        PathData d;
        d.M(px[0], py[0]);
        for (int k = 1; k < 6; ++k) d.Q(px[k], py[k], (px[k] + px[k + 1]) / 2, (py[k] + py[k + 1]) / 2);
        d.L(px[6], py[6]);
        svg.Add(Path(d, Stroke("url(#steamEdge)", 9)));
        svg.Add(Path(d, Stroke("url(#steam)", 5.5)));
    }
    // Saucer, cup body, handle, rim and tea.
    svg.Add(Ellipse(60, 110, 46, 10, Filled(svg, "blue", ink::BlueOutline)));
    svg.Add(Ellipse(60, 107, 30, 5, "fill=\"#0A66A0\" opacity=\"0.5\""));
    svg.Add(Path("M102 74 C116 74 116 98 98 98", Stroke(ink::RedOutline, 11)));
    svg.Add(Path("M102 74 C116 74 116 98 98 98", Stroke("#D42026", 6)));
    svg.Add(
        Path("M24 64 L96 64 C96 92 88 106 72 108 L48 108 C32 106 24 92 24 64 Z", Filled(svg, "red", ink::RedOutline)));
    svg.Add(Path("M30 76 L90 76 C89 80 88 83 87 86 L33 86 C32 83 31 80 30 76 Z", Filled(svg, "gold", "#A36F00", 1.5)));
    svg.Add(Path("M33 70 C33 86 38 96 46 101", Stroke("#FFFFFF", 4) + " opacity=\"0.45\""));
    svg.Add(
        Ellipse(60, 64, 36, 8, "fill=\"#FFFFFF\" stroke=\"" + std::string(ink::RedOutline) + "\" stroke-width=\"3\""));
    svg.Add(Ellipse(60, 64.5, 30, 5.2, "fill=\"#A4622B\""));
    svg.Add(Ellipse(52, 63.5, 9, 1.6, "fill=\"#FFFFFF\" opacity=\"0.35\""));
    return svg.Text();
}

}  // namespace

const std::vector<Animation>& Animations() {
    static const std::vector<Animation> all = {
        {"like", Like},   {"kiss", Kiss},   {"angry", Angry}, {"claping", Claping}, {"cry", Cry},
        {"music", Music}, {"smile", Smile}, {"oops", Oops},   {"smoking", Smoking}, {"tea", Tea},
    };
    return all;
}

}  // namespace pellino::emojiart
