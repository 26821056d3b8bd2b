#pragma once

// Templates measure in millimetres; prepared pages in pixels at 96 dpi.
namespace ReportUnits {
constexpr double kPxPerMm = 96.0 / 25.4;
constexpr double mmToPx(double mm)
{
    return mm * kPxPerMm;
}
constexpr double pxToMm(double px)
{
    return px / kPxPerMm;
}
} // namespace ReportUnits
