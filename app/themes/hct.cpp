/*
 * Converts between sRGB colours and hue, chroma and tone. The forward direction linearizes the
 * channels, takes them through XYZ to adapted cone responses and reads hue and chroma from those,
 * while tone comes from luminance alone. The reverse starts from the tone's luminance: a Newton
 * search looks for the exact colour, and if that does not fit in sRGB, a bisection over the
 * surface of the RGB cube finds the most chromatic colour of that hue and luminance. Both
 * directions share viewing conditions that are computed once, on first use, and stay constant.
 */
#include "themes/hct.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr double pi = std::numbers::pi;

// The middle row gives luminance and must match yFromLinrgb, or the solver and lstarFromColor
// would disagree with the CAM16 path about Y.
constexpr Mat3 srgbToXyz{{
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
}};
// CAM16's chromatic adaptation: XYZ to cone responses.
constexpr Mat3 xyzToCam16Rgb{{
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
}};
constexpr Vec3 whitePointD65{95.047, 100.0, 108.883};
constexpr Vec3 yFromLinrgb{0.2126, 0.7152, 0.0722};

Vec3 multiply(const Mat3& m, const Vec3& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

Mat3 multiply(const Mat3& a, const Mat3& b) {
    Mat3 result{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) result[i][j] += a[i][k] * b[k][j];
    return result;
}

// Adjugate over determinant. The matrix must not be singular, since det is a divisor throughout;
// the one caller passes a fixed, invertible matrix.
Mat3 inverse(const Mat3& m) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Mat3 r{};
    r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return r;
}

double signum(double x) { return x < 0 ? -1.0 : (x > 0 ? 1.0 : 0.0); }

// fmod keeps the sign of its first argument, so a negative angle needs the extra turn: -30 becomes
// 330, and 750 becomes 30.
double hctSanitizeDegrees(double degrees) {
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0) degrees += 360.0;
    return degrees;
}

// The four added turns make any angle above -8 pi positive before fmod: -pi/2 becomes 7.5 pi,
// which leaves 1.5 pi. Differences of two hues stay well within that range.
double sanitizeRadians(double angle) { return std::fmod(angle + pi * 8, pi * 2); }

// 0..255 channel to linear 0..100.
double linearized(int channel) {
    const double normalized = channel / 255.0;
    // Dark channels use the straight part of the sRGB curve: 10 / 255 = 0.0392 falls here and
    // gives about 0.30, while 11 / 255 = 0.0431 already takes the power branch.
    if (normalized <= 0.040449936) return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

// Linear 0..100 to a 0..255 value, not rounded.
double trueDelinearized(double component) {
    const double normalized = component / 100.0;
    // Slightly negative components take the linear branch too, so pow never sees a negative base.
    const double delinearized =
        normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return delinearized * 255.0;
}

int delinearized(double component) {
    return std::clamp(static_cast<int>(std::lround(trueDelinearized(component))), 0, 255);
}

QColor colorFromLinrgb(const Vec3& linrgb) {
    return QColor(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

double labF(double t) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (kappa * t + 16) / 116;
}

// The inverse of labF. Both switch at the same point, tested here on the cube: L* 8 gives ft = 24
// / 116 = 0.2069, whose cube is e, so tones above 8 use the cube and darker ones the straight
// line.
double labInvf(double ft) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double ft3 = ft * ft * ft;
    return ft3 > e ? ft3 : (116 * ft - 16) / kappa;
}

double lstarFromY(double y) { return labF(y / 100.0) * 116.0 - 16.0; }

QColor colorFromLstar(double lstar) {
    const int component = delinearized(hct_detail::yFromLstar(lstar));
    return QColor(component, component, component);
}

// The standard viewing conditions of the Material colour utilities.
struct ViewingConditions {
    double n, aw, nbb, ncb, c, nc, fl, fLRoot, z;
    Vec3 rgbD;

    static const ViewingConditions& standard() {
        static const ViewingConditions conditions = make();
        return conditions;
    }

private:
    static ViewingConditions make() {
        // L* 50 has a luminance of about 18.42, which makes this about 11.73.
        const double adaptingLuminance = (200.0 / pi) * hct_detail::yFromLstar(50.0) / 100.0;
        const double backgroundLstar = 50.0;
        const double surround = 2.0;
        const Vec3 rgbW = multiply(xyzToCam16Rgb, whitePointD65);
        // With surround 2.0, f is 1.0 and c comes out as 0.69.
        const double f = 0.8 + surround / 10.0;
        const double c = f >= 0.9 ? 0.59 + (0.69 - 0.59) * ((f - 0.9) * 10.0)
                                  : 0.525 + (0.59 - 0.525) * ((f - 0.8) * 10.0);
        // The degree of adaptation to the white point, about 0.845 here. At 1 the white's cone
        // responses would be scaled fully to 100; at 0 rgbD would be 1 and change nothing.
        double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
        d = std::clamp(d, 0.0, 1.0);
        const Vec3 rgbD{d * (100.0 / rgbW[0]) + 1.0 - d, d * (100.0 / rgbW[1]) + 1.0 - d,
                        d * (100.0 / rgbW[2]) + 1.0 - d};
        const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
        const double k4 = k * k * k * k;
        const double k4F = 1.0 - k4;
        const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
        const double n = hct_detail::yFromLstar(backgroundLstar) / whitePointD65[1];
        const double z = 1.48 + std::sqrt(n);
        const double nbb = 0.725 / std::pow(n, 0.2);
        Vec3 rgbA{};
        for (int i = 0; i < 3; ++i) {
            const double factor = std::pow(fl * rgbD[i] * rgbW[i] / 100.0, 0.42);
            rgbA[i] = 400.0 * factor / (factor + 27.13);
        }
        // The achromatic response of white, with the same weights as p2 and ac in
        // Cam16::fromColor, so that white comes out at J = 100.
        const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
        // Filled by position, so the values must follow the order of the fields. nbb also serves
        // as ncb, and f as nc.
        return ViewingConditions{n, aw, nbb, nbb, c, f, fl, std::pow(fl, 0.25), z, rgbD};
    }
};

// Compresses a response that already includes fl / 100. The result keeps the sign and approaches
// 400 without reaching it.
double chromaticAdaptation(double component) {
    const double af = std::pow(std::abs(component), 0.42);
    return signum(component) * 400.0 * af / (af + 27.13);
}

double inverseChromaticAdaptation(double adapted) {
    const double adaptedAbs = std::abs(adapted);
    // Above 400 the quotient turns negative; the floor at 0 keeps pow from returning NaN for a
    // negative base.
    const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
    return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

// Linear RGB (0..100) straight to the adapted, discounted cone responses that CAM16 feeds
// into its compression, and back; both follow from the viewing conditions.
struct SolverMatrices {
    Mat3 scaledDiscountFromLinrgb;
    Mat3 linrgbFromScaledDiscount;
    // Entry i lies between channel values i and i + 1; entry 0 is 0.5 / 255 / 12.92 * 100, about
    // 0.0152. There are 255 such borders for 256 values.
    std::array<double, 255> criticalPlanes;

    static const SolverMatrices& instance() {
        static const SolverMatrices matrices = [] {
            const ViewingConditions& vc = ViewingConditions::standard();
            Mat3 m = multiply(xyzToCam16Rgb, srgbToXyz);
            // Discounting and fl act on the cone responses, the matrix's output, so they scale
            // whole rows. With them folded in, one multiplication replaces the separate steps of
            // Cam16::fromColor.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) m[i][j] *= vc.rgbD[i] * vc.fl / 100.0;
            SolverMatrices result{m, inverse(m), {}};
            // The linear values at which a channel's rounded 8-bit value changes.
            for (int i = 0; i < 255; ++i) {
                const double normalized = (i + 0.5) / 255.0;
                result.criticalPlanes[static_cast<std::size_t>(i)] =
                    normalized <= 0.040449936 ? normalized / 12.92 * 100.0
                                              : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
            }
            return result;
        }();
        return matrices;
    }
};

// CAM16 hue in radians, from -pi to pi. Target hues run from 0 to 2 pi instead; the two may be
// mixed because areInCyclicOrder compares only differences reduced to one turn.
double hueOf(const Vec3& linrgb) {
    const Vec3 scaledDiscount = multiply(SolverMatrices::instance().scaledDiscountFromLinrgb, linrgb);
    const double rA = chromaticAdaptation(scaledDiscount[0]);
    const double gA = chromaticAdaptation(scaledDiscount[1]);
    const double bA = chromaticAdaptation(scaledDiscount[2]);
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    return std::atan2(b, a);
}

// True when, turning upwards from a, b comes before c. In degrees, 350, 10, 40 holds because 20 <
// 50. If a equals c it is false for every b, which is why bisectToSegment needs its uncut flag.
bool areInCyclicOrder(double a, double b, double c) {
    return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

Vec3 lerpPoint(const Vec3& source, double t, const Vec3& target) {
    return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
            source[2] + (target[2] - source[2]) * t};
}

// The point on the line through both ends whose given axis has the given value. The ends must
// differ on that axis, or t divides by zero.
Vec3 setCoordinate(const Vec3& source, double coordinate, const Vec3& target, int axis) {
    const double t = (coordinate - source[axis]) / (target[axis] - source[axis]);
    return lerpPoint(source, t, target);
}

bool isBounded(double x) { return 0.0 <= x && x <= 100.0; }

// The nth corner where the plane of luminance y meets an edge of the RGB cube, or none.
std::optional<Vec3> nthVertex(double y, int n) {
    const double kR = yFromLinrgb[0];
    const double kG = yFromLinrgb[1];
    const double kB = yFromLinrgb[2];
    // Within each group of four, n picks the corner (0 or 100) of the two fixed channels, and the
    // luminance equation yields the third. For y = 50, n = 0 needs red = 235 and gives none, while
    // n = 4 gives green = 69.9 with red and blue at 0.
    const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
    const double coordB = n % 2 == 0 ? 0.0 : 100.0;
    if (n < 4) {
        const double r = (y - coordA * kG - coordB * kB) / kR;
        if (isBounded(r)) return Vec3{r, coordA, coordB};
    } else if (n < 8) {
        const double g = (y - coordB * kR - coordA * kB) / kG;
        if (isBounded(g)) return Vec3{coordB, g, coordA};
    } else {
        const double b = (y - coordA * kR - coordB * kG) / kB;
        if (isBounded(b)) return Vec3{coordA, coordB, b};
    }
    return std::nullopt;
}

// Finds the two cube-edge points of luminance y whose hues enclose the target. The first point
// found serves as both ends, so the arc is the full circle; each later point inside the arc
// replaces one end and keeps the half with the target. The -1 points would come back only if no
// edge were met, which does not happen for y between 0 and 100.
std::pair<Vec3, Vec3> bisectToSegment(double y, double targetHue) {
    Vec3 left{-1, -1, -1};
    Vec3 right = left;
    double leftHue = 0.0;
    double rightHue = 0.0;
    bool initialized = false;
    bool uncut = true;
    for (int n = 0; n < 12; ++n) {
        const std::optional<Vec3> mid = nthVertex(y, n);
        if (!mid) continue;
        const double midHue = hueOf(*mid);
        if (!initialized) {
            left = right = *mid;
            leftHue = rightHue = midHue;
            initialized = true;
            continue;
        }
        if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = *mid;
                rightHue = midHue;
            } else {
                left = *mid;
                leftHue = midHue;
            }
        }
    }
    return {left, right};
}

// Indexes of the critical planes on either side of an unrounded channel value: 100.2 lies between
// plane 99 (at 99.5) and plane 100 (at 100.5). Near the ends they can be -1 or 255, which have no
// entry in the table.
int criticalPlaneBelow(double x) { return static_cast<int>(std::floor(x - 0.5)); }
int criticalPlaneAbove(double x) { return static_cast<int>(std::ceil(x - 0.5)); }

// The most chromatic in-gamut colour of the hue at luminance y, found on the cube's surface.
Vec3 bisectToLimit(double y, double targetHue) {
    auto [left, right] = bisectToSegment(y, targetHue);
    double leftHue = hueOf(left);
    const auto& planes = SolverMatrices::instance().criticalPlanes;
    for (int axis = 0; axis < 3; ++axis) {
        if (left[axis] == right[axis]) continue;
        int lPlane;
        int rPlane;
        // The planes are rounded outwards from the segment, so that it lies wholly between them
        // whichever way the channel runs.
        if (left[axis] < right[axis]) {
            lPlane = criticalPlaneBelow(trueDelinearized(left[axis]));
            rPlane = criticalPlaneAbove(trueDelinearized(right[axis]));
        } else {
            lPlane = criticalPlaneAbove(trueDelinearized(left[axis]));
            rPlane = criticalPlaneBelow(trueDelinearized(right[axis]));
        }
        // Eight halvings suffice: the widest span, from -1 to 255, is 256 planes and shrinks to 1.
        for (int i = 0; i < 8; ++i) {
            if (std::abs(rPlane - lPlane) <= 1) break;
            const int mPlane = static_cast<int>(std::floor((lPlane + rPlane) / 2.0));
            const double midPlaneCoordinate = planes[static_cast<std::size_t>(std::clamp(mPlane, 0, 254))];
            const Vec3 mid = setCoordinate(left, midPlaneCoordinate, right, axis);
            // Only leftHue has to follow the moving ends, as the order test starts at the left and
            // the target is known to lie before the right.
            const double midHue = hueOf(mid);
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rPlane = mPlane;
            } else {
                left = mid;
                leftHue = midHue;
                lPlane = mPlane;
            }
        }
    }
    // On each axis the ends now lie within one rounding step, so the midpoint is as precise as
    // 8-bit channels can show.
    return lerpPoint(left, 0.5, right);
}

// Newton's method on CAM16 lightness J until the colour has luminance y; none when the
// requested chroma does not fit in sRGB.
std::optional<QColor> findResultByJ(double hueRadians, double chroma, double y) {
    double j = std::sqrt(y) * 11.0;
    const ViewingConditions& vc = ViewingConditions::standard();
    const Mat3& toLinrgb = SolverMatrices::instance().linrgbFromScaledDiscount;
    // The reciprocal of the factor in Cam16::fromColor's alpha. This function undoes that
    // conversion, so a change to a formula there needs its counterpart here.
    const double tInnerCoeff = 1.0 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    for (int round = 0; round < 5; ++round) {
        const double jNormalized = j / 100.0;
        // Zero chroma or zero J would otherwise lead to 0 / 0 or a division by zero; either one
        // means a grey.
        const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
        const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
        const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
        const double p2 = ac / vc.nbb;
        const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const Vec3 linrgb = multiply(toLinrgb, Vec3{inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA),
                                                    inverseChromaticAdaptation(bA)});
        // A negative channel lies outside sRGB, so the search gives up and leaves the colour to
        // bisectToLimit.
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0) return std::nullopt;
        // The luminance reached with this J. For y = 25, j = 55 and fnj = 30, the step below moves
        // j to 55 - 5 * 55 / 60, about 50.4.
        const double fnj = yFromLinrgb[0] * linrgb[0] + yFromLinrgb[1] * linrgb[1] + yFromLinrgb[2] * linrgb[2];
        if (fnj <= 0) return std::nullopt;
        // The fifth round accepts the J reached even if it misses the tolerance, so the search
        // ends here at the latest.
        if (round == 4 || std::abs(fnj - y) < 0.002) {
            // The slack of 0.01 admits rounding errors on a full channel; colorFromLinrgb clamps
            // them to 255.
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01) return std::nullopt;
            return colorFromLinrgb(linrgb);
        }
        // fn(j) grows about as j squared, so 2 * fn(j) / j stands in for its derivative.
        j = j - (fnj - y) * j / (2 * fnj);
    }
    return std::nullopt;
}

}  // namespace

namespace hct_detail {

double yFromLstar(double lstar) { return 100.0 * labInvf((lstar + 16.0) / 116.0); }

double lstarFromColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    const double y = yFromLinrgb[0] * linearized(rgb.red()) + yFromLinrgb[1] * linearized(rgb.green()) +
                     yFromLinrgb[2] * linearized(rgb.blue());
    return lstarFromY(y);
}

QColor solveToColor(double hueDegrees, double chroma, double lstar) {
    // Without chroma the hue has no meaning, and at the ends of the tone range only black or white
    // is left, so a grey of that tone is the answer. This also keeps luminance zero away from the
    // solvers.
    if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999) return colorFromLstar(lstar);
    const double hueRadians = hctSanitizeDegrees(hueDegrees) / 180.0 * pi;
    const double y = yFromLstar(lstar);
    if (const std::optional<QColor> exact = findResultByJ(hueRadians, chroma, y)) return *exact;
    return colorFromLinrgb(bisectToLimit(y, hueRadians));
}

}  // namespace hct_detail

Cam16 Cam16::fromColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    const ViewingConditions& vc = ViewingConditions::standard();
    const Vec3 xyz = multiply(srgbToXyz, Vec3{linearized(rgb.red()), linearized(rgb.green()), linearized(rgb.blue())});
    const Vec3 cone = multiply(xyzToCam16Rgb, xyz);
    Vec3 adapted{};
    // The same compression as chromaticAdaptation, with rgbD and fl applied here instead of
    // through the solver's matrix.
    for (int i = 0; i < 3; ++i) {
        const double discounted = vc.rgbD[i] * cone[i];
        const double af = std::pow(vc.fl * std::abs(discounted) / 100.0, 0.42);
        adapted[i] = signum(discounted) * 400.0 * af / (af + 27.13);
    }
    const double rA = adapted[0];
    const double gA = adapted[1];
    const double bA = adapted[2];
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;
    const double hue = hctSanitizeDegrees(std::atan2(b, a) * 180.0 / pi);
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double huePrime = hue < 20.14 ? hue + 360 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * pi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    // The 0.305 keeps the divisor above zero for black, where u is 0. J is 0 there as well, so the
    // chroma below is 0.
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(1.64 - std::pow(0.29, vc.n), 0.73) * std::pow(t, 0.9);
    return Cam16{hue, alpha * std::sqrt(j / 100.0), j};
}

Hct Hct::fromColor(const QColor& color) {
    // Rebuilding the colour from its channels drops alpha, so the stored colour is opaque.
    const QColor rgb = QColor(color.red(), color.green(), color.blue());
    const Cam16 cam = Cam16::fromColor(rgb);
    return Hct(rgb, cam.hue, cam.chroma, hct_detail::lstarFromColor(rgb));
}

Hct Hct::from(double hue, double chroma, double tone) {
    // Hue, chroma and tone are measured again on the solved 8-bit colour, so they can differ from
    // the request: slightly through rounding, and in chroma by a lot when it had to be reduced.
    return fromColor(hct_detail::solveToColor(hue, chroma, tone));
}

// Keeps the colour's hue and chroma and drops its tone, so tone() need not return the original
// colour for any whole tone.
TonalPalette TonalPalette::fromColor(const QColor& color) {
    const Hct hct = Hct::fromColor(color);
    return TonalPalette(hct.hue(), hct.chroma());
}

// Solved anew on each call. The palette's full chroma is requested every time, so a reduction at
// one tone does not carry over to another.
QColor TonalPalette::tone(int tone) const { return hct_detail::solveToColor(hue_, chroma_, tone); }
