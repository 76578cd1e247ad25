#include "widgets/SliderKnob.h"

namespace quillmoor
{
SliderKnob::SliderKnob() = default;
SliderKnob::~SliderKnob() = default;
}
