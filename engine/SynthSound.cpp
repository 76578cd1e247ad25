/*
 * The sound accepts every note and every channel number.
 */
#include "engine/SynthSound.h"

bool SynthSound::appliesToNote (int) { return true; }
bool SynthSound::appliesToChannel (int) { return true; }
