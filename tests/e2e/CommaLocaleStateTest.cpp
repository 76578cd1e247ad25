// The plug-in's state through the VST3 interface in a host process that set the global C++ locale
// to one with a decimal comma and grouped thousands (std::locale::global): JUCE formatted every
// number of the state through that locale ("0,3000000000000000", "7.500,0"), and a restore, which
// reads numbers in the C form, gave every parameter its default.
#include "tests/support/CommaLocale.h"
#include "tests/support/DirectHostKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The "value" texts of our parameters' PARAMs in a saved component state, in table order.
std::vector<std::string> valueTexts (const std::vector<char>& state)
{
    const std::string bytes (state.begin(), state.end());
    std::vector<std::string> texts;
    for (const auto& def : paramDefinitions)
    {
        const auto tag = std::string ("<PARAM id=\"") + def.id + "\" value=\"";
        const auto at = bytes.find (tag);
        const auto start = at + tag.size();
        texts.push_back (at == std::string::npos ? "(none)" : bytes.substr (start, bytes.find ('"', start) - start));
    }
    return texts;
}
}

TEST (CommaLocaleState, StateSavedUnderACommaLocaleRestoresEveryValueInAFreshInstance)
{
    const ScopedCommaLocale comma;
    ASSERT_EQ (ScopedCommaLocale::streamed (20000.5), "20.000,5") << "the locale is in force";

    DirectVst3Host first, second;
    direct::start (first);
    direct::start (second);

    // Every parameter of ours to a value of its own, away from the ends.
    Vst3ParameterChanges changes;
    for (int i = 0; i < numParams; ++i)
    {
        const auto id = first.findParameter (paramDefinitions[(size_t) i].id);
        ASSERT_TRUE (id.has_value()) << paramDefinitions[(size_t) i].id;
        changes.add (*id, 0.05 + 0.9 * ((i * 37) % 100) / 100.0, 0);
    }
    ASSERT_EQ (first.process (64, &changes), Steinberg::kResultOk);

    const auto state = first.getState();
    const auto texts = valueTexts (state);
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ (texts[i].find (','), std::string::npos) << paramDefinitions[i].id << " = " << texts[i];

    // What the first instance holds, as its controller shows it once given its state.
    first.setControllerState (state);
    std::vector<double> held;
    for (const auto& def : paramDefinitions)
        held.push_back (first.getParamNormalized (*first.findParameter (def.id)));

    ASSERT_EQ (second.setState (state), Steinberg::kResultOk);
    second.setControllerState (state);
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_NEAR (second.getParamNormalized (*second.findParameter (paramDefinitions[i].id)), held[i], 1.0e-6)
            << paramDefinitions[i].id << " saved as " << texts[i];
}
