#include "IntroVideo/IntroFlight.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace
{
constexpr double kDawn = 0.955;
constexpr double kNoon = 0.35;

// Catmull-Rom through p1 and p2 at u 0-1, with p0 and p3 their neighbours.
double Spline(double p0, double p1, double p2, double p3, double u)
{
    const double u2 = u * u;
    const double u3 = u2 * u;
    return 0.5 * (2.0 * p1 + (p2 - p0) * u + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * u2 +
                  (3.0 * p1 - p0 - 3.0 * p2 + p3) * u3);
}
} // namespace

IntroCameraPose GetIntroCameraPose(double seconds)
{
    constexpr size_t count = std::size(kIntroShots);
    const double t = std::clamp(seconds, kIntroShots[0].seconds, kIntroShots[count - 1].seconds);
    size_t segment = 0;
    while (segment + 2 < count && t >= kIntroShots[segment + 1].seconds)
    {
        ++segment;
    }
    const IntroShot& a = kIntroShots[segment];
    const IntroShot& b = kIntroShots[segment + 1];
    // The ends repeat their key, so the path starts and ends at rest.
    const IntroShot& before = kIntroShots[segment == 0 ? 0 : segment - 1];
    const IntroShot& after = kIntroShots[segment + 2 < count ? segment + 2 : count - 1];
    const double u = (t - a.seconds) / (b.seconds - a.seconds);
    auto at = [&](double IntroShot::*field) { return Spline(before.*field, a.*field, b.*field, after.*field, u); };
    IntroCameraPose pose;
    pose.focusX = at(&IntroShot::focusX);
    pose.focusZ = at(&IntroShot::focusZ);
    pose.yaw = at(&IntroShot::yawDegrees) * std::numbers::pi / 180.0;
    pose.distance = at(&IntroShot::distance);
    pose.pitch = at(&IntroShot::pitchDegrees) * std::numbers::pi / 180.0;
    return pose;
}

double GetIntroTimeOfDay(double seconds)
{
    const double u = std::clamp(seconds / kIntroSeconds, 0.0, 1.0);
    // The light moves quickest through the sunrise and settles towards noon.
    const double eased = 1.0 - (1.0 - u) * (1.0 - u);
    const double day = kDawn + (1.0 + kNoon - kDawn) * eased;
    return day >= 1.0 ? day - 1.0 : day;
}
