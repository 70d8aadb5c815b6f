#pragma once
// Art: the parts the ten emoji share, in the game's style (glossy gradients,
// dark outlines of the body colour, a soft shadow on the ground): the face
// disc, eyes, hearts, puffs, tear drops and the loop helpers.
#include <string>

#include "Svg.h"

namespace pellino::emojiart {

constexpr double Pi = 3.14159265358979323846;

// Loop helpers: every motion is a function of the phase t in [0, 1) that
// returns to its start at t = 1, so the last frame leads into the first.
double Frac(double v);
double Wave(double t, double cycles = 1, double offset = 0);  // sin(2π(cycles·t + offset))
double Smooth(double a, double b, double v);                  // smoothstep from a to b
// 0 at p = 0, 1 between fadeIn and 1 - fadeOut, 0 again at p = 1.
double FadeInOut(double p, double fadeIn, double fadeOut);

// Content at an opacity: as it is when fully opaque, nothing when invisible.
std::string Faded(double opacity, const std::string& content);

// Colours of the game's palette.
namespace ink {
inline constexpr const char* Feature = "#5A3300";  // eyes, brows, mouth lines
inline constexpr const char* FaceOutline = "#A36F00";
inline constexpr const char* MouthInside = "#8C1D1D";
inline constexpr const char* Tongue = "#F2585C";
inline constexpr const char* Blush = "#FF6B6B";
inline constexpr const char* RedOutline = "#85090D";
inline constexpr const char* BlueOutline = "#06426A";
inline constexpr const char* GreenOutline = "#013F1F";
inline constexpr const char* Shadow = "#1B1840";
}  // namespace ink

// Gradient fills by name (defined on first use): "face" (yellow skin),
// "angry" (red face), "blue", "red", "green", "gold", "heart", "drop", "wood".
std::string Fill(Svg& svg, const std::string& name);

// The soft shadow on the ground under a figure.
std::string GroundShadow(Svg& svg, double cx, double cy, double rx, double opacity = 0.28);

// The face disc centred on FaceX, FaceY with its gloss; gradient "face" or "angry".
inline constexpr double FaceX = 64, FaceY = 70, FaceR = 44;
std::string FaceDisc(Svg& svg, const std::string& gradient = "face", const char* outline = ink::FaceOutline);

// An open eye (dark oval with a glint); openness 0..1 squashes it to a closed line.
std::string OpenEye(double cx, double cy, double rx, double ry, double openness = 1);
// A closed eye as a curve: smiling (bulging up, "^") or sad/squeezed.
std::string HappyEye(double cx, double cy, double w, double width = 4.5);
std::string Brow(double x1, double y1, double x2, double y2, double bend, double width = 4.5,
                 const char* colour = ink::Feature);
std::string Blush(double cx, double cy);

// A heart centred on (cx, cy) about 2·s wide.
std::string Heart(Svg& svg, double cx, double cy, double s, double opacity = 1);
// A tear drop with its tip up, centred on (cx, cy), radius r.
std::string Drop(Svg& svg, double cx, double cy, double r, double opacity = 1);
// A round puff of steam or smoke (three overlapping circles with one outline).
std::string Puff(double cx, double cy, double r, double opacity, const char* fill, const char* edge);
// A four-pointed twinkle star.
std::string Sparkle(double cx, double cy, double r, const char* fill = "#FFFFFF", double opacity = 1);

}  // namespace pellino::emojiart
