#pragma once

#include <array>

// The short sung line of the demo render: rising and falling, legato enough for the
// glide to show. Plain data, so that renders inside and outside a host sing the same.
struct DemoPhraseNote
{
    double start;   // seconds
    double length;  // seconds
    int note;
    float velocity;
};

inline constexpr std::array<DemoPhraseNote, 6> demoPhraseNotes { {
    { 0.00, 0.55, 57, 0.80f }, { 0.50, 0.55, 60, 0.75f }, { 1.00, 0.55, 64, 0.85f },
    { 1.50, 1.00, 62, 0.80f }, { 2.50, 0.55, 60, 0.70f }, { 3.00, 1.20, 57, 0.80f },
} };
