#include "tables/StudentDistribution.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// Above this many degrees of freedom the t quantile comes from the normal one
// through the Cornish-Fisher expansion (Abramowitz and Stegun 26.7.5): its
// terms past 1/ν^4 are below 1e-15 there even for tails of 1e-12, while the
// continued fraction below would need ever more steps (about √ν).
constexpr double kAsymptoticDegrees = 1e4;

// The sign is always positive here (arguments above 0); lgamma_r leaves the
// C library's global signgam alone, so threads may share the quantiles.
double LogGamma(double x)
{
    int sign = 0;
    return lgamma_r(x, &sign);
}

// The continued fraction of the incomplete beta function, by the modified
// Lentz method; converges fast for x < (a + 1) / (a + b + 2).
double BetaContinuedFraction(double a, double b, double x)
{
    constexpr double kTiny = 1e-300;
    constexpr int kMostSteps = 100000;
    const auto notZero = [](double value) { return std::fabs(value) < kTiny ? kTiny : value; };
    double c = 1;
    double d = 1 / notZero(1 - (a + b) * x / (a + 1));
    double fraction = d;
    for (int m = 1; m <= kMostSteps; ++m) {
        const double m2 = 2.0 * m;
        double term = m * (b - m) * x / ((a - 1 + m2) * (a + m2));
        d = 1 / notZero(1 + term * d);
        c = notZero(1 + term / c);
        fraction *= d * c;
        term = -(a + m) * (a + b + m) * x / ((a + m2) * (a + 1 + m2));
        d = 1 / notZero(1 + term * d);
        c = notZero(1 + term / c);
        const double step = d * c;
        fraction *= step;
        if (std::fabs(step - 1) <= kEpsilon)
            break;
    }
    return fraction;
}

// The regularised incomplete beta function I_x(a, b), with y = 1 - x given
// apart so that neither loses digits to the subtraction.
double RegularizedBeta(double a, double b, double x, double y)
{
    if (x <= 0)
        return 0;
    if (y <= 0)
        return 1;
    const double front = std::exp(LogGamma(a + b) - LogGamma(a) - LogGamma(b) + a * std::log(x) + b * std::log(y));
    if (x < (a + 1) / (a + b + 2))
        return front * BetaContinuedFraction(a, b, x) / a;
    return 1 - front * BetaContinuedFraction(b, a, y) / b;
}

// A distribution symmetric about 0, as its upper tail P(X > x) and density,
// for x >= 0.
struct Tail {
    virtual ~Tail() = default;
    virtual double Probability(double x) const = 0;
    virtual double Density(double x) const = 0;
};

struct NormalTail final : Tail {
    double Probability(double x) const override { return 0.5 * std::erfc(x / std::numbers::sqrt2); }
    double Density(double x) const override { return std::exp(-0.5 * x * x) / std::sqrt(2 * std::numbers::pi); }
};

struct StudentTail final : Tail {
    explicit StudentTail(double degrees)
        : Degrees(degrees),
          LogScale(LogGamma((degrees + 1) / 2) - LogGamma(degrees / 2) - 0.5 * std::log(degrees * std::numbers::pi))
    {}
    // P(T > t) = I_x(ν/2, 1/2) / 2 with x = ν / (ν + t²).
    double Probability(double t) const override
    {
        const double square = t * t;
        const double x = Degrees / (Degrees + square);
        const double y = square / (Degrees + square);
        return 0.5 * RegularizedBeta(Degrees / 2, 0.5, x, y);
    }
    double Density(double t) const override
    {
        return std::exp(LogScale - (Degrees + 1) / 2 * std::log1p(t * t / Degrees));
    }
    double Degrees;
    double LogScale;
};

// The x >= 0 where the tail falls to `upperTail`: Newton's method on the
// logarithm of the tail (which keeps far tails in scale), kept inside a
// bracket that narrows at every step and bisected where Newton would leave it.
double InvertTail(const Tail& tail, double upperTail)
{
    if (upperTail == 0.5)
        return 0;
    double low = 0;
    double high = 1;
    while (tail.Probability(high) > upperTail && high < 1e300) {
        low = high;
        high *= 2;
    }
    double x = high;
    for (int step = 0; step < 200; ++step) {
        const double probability = tail.Probability(x);
        if (probability == upperTail)
            return x;
        (probability > upperTail ? low : high) = x;
        double next = x + std::log(probability / upperTail) * probability / tail.Density(x);
        if (!(next > low && next < high))
            next = low > 0 && high > 2 * low ? std::sqrt(low * high) : (low + high) / 2;
        if (std::fabs(next - x) <= 4 * kEpsilon * next || high - low <= 4 * kEpsilon * high)
            return next;
        x = next;
    }
    return x;
}

bool IsTailProbability(double upperTail)
{
    return upperTail > 0 && upperTail <= 0.5;
}

} // namespace

double NormalUpperQuantile(double upperTail)
{
    if (!IsTailProbability(upperTail))
        return std::numeric_limits<double>::quiet_NaN();
    return InvertTail(NormalTail(), upperTail);
}

double StudentUpperQuantile(double upperTail, double degrees)
{
    if (!IsTailProbability(upperTail) || !(degrees > 0))
        return std::numeric_limits<double>::quiet_NaN();
    if (degrees <= kAsymptoticDegrees)
        return InvertTail(StudentTail(degrees), upperTail);
    const double z = NormalUpperQuantile(upperTail);
    const double z2 = z * z;
    const double g1 = (z2 + 1) * z / 4;
    const double g2 = ((5 * z2 + 16) * z2 + 3) * z / 96;
    const double g3 = (((3 * z2 + 19) * z2 + 17) * z2 - 15) * z / 384;
    const double g4 = ((((79 * z2 + 776) * z2 + 1482) * z2 - 1920) * z2 - 945) * z / 92160;
    const double v = 1 / degrees; // 0 for infinite degrees: the normal quantile itself
    return z + v * (g1 + v * (g2 + v * (g3 + v * g4)));
}

double StudentCoverageFactor(double degrees, double coverage)
{
    return StudentUpperQuantile((1 - coverage) / 2, degrees);
}
